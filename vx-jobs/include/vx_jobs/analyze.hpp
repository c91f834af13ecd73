#pragma once
// The extract report: which audio stream the analysis stage decoded and how
// many samples came out; it also marks the extraction as done.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vx_jobs::analyze {

struct ExtractReport {
  std::uint32_t audio_index = 0;
  std::uint32_t source_rate = 0;
  std::uint32_t channels = 0;
  std::int64_t decoded_samples = 0;              // per channel, at `source_rate`
  std::optional<std::int64_t> declared_samples;  // none: no declared audio duration
  std::uint64_t analysis_samples = 0;            // of the 16 kHz analysis audio
  std::optional<std::int64_t> priming_samples;   // encoder priming, when known
  friend bool operator==(const ExtractReport&, const ExtractReport&) = default;
};

// "extract/extract.json" under a job's work folder.
std::filesystem::path extract_report_path(const std::filesystem::path& job_folder);

}  // namespace vx_jobs::analyze
