#pragma once
// The analysis stage's records: the bundle a job's analysis leaves for the
// later stages, the pipeline's error, and the extract report (which audio
// stream was decoded and how many samples came out; it also marks the
// extraction as done).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_jobs/cache.hpp"

namespace vx_jobs::analyze {

// What a job's analysis gives the later stages; made by the analysis or
// reloaded from the job folder.
struct Analysis {
  vx_core::schema::media::MediaInfo media;  // with the source path and its BLAKE3
  vx_core::schema::speech::SpeechTrack speech;
  cache::JobDir job;
  std::vector<std::string> warnings;
};

// The job pipeline's error, shown as "[stage] path: ..."; the worker stores
// its text as the job's error.
class JobError {
 public:
  // "[stage] path: text"
  struct Message {
    std::string stage;
    std::filesystem::path path;
    std::string text;
  };
  // "[stage] path: what: error", the error in the system's words.
  struct Cause {
    std::string stage;
    std::filesystem::path path;
    std::string what;
    std::string error;
  };
  using Kind = std::variant<Message, Cause>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> JobError(V&& v) : kind_(std::forward<V>(v)) {}

  const Kind& kind() const { return kind_; }
  std::string message() const;

 private:
  Kind kind_;
};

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
