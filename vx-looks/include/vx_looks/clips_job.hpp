#pragma once
// A short clip's own job: its key and folder beside the long video's, whose
// analysis stages it links to instead of analysing again; its record file;
// and its retake result, kept over the long video's whole word list with
// every word outside the clip marked so.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_looks/clips.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::clips::job {

using analyze::JobError;

// "{long key}-clip{index}".
std::string clip_key(std::string_view long_key, std::int64_t index);

struct ClipKey {
  std::string long_key;
  std::int64_t index = 0;
  friend bool operator==(const ClipKey&, const ClipKey&) = default;
};
// A clip key read back, accepted only in the shape `clip_key` makes from a
// job key (64 lower-case hexadecimal digits) and an index from 0, so a
// name found on disk can never lead outside the jobs folder.
std::optional<ClipKey> parse_clip_key(std::string_view text);
bool is_job_key(std::string_view text);

// The stages a clip links to, in order.
inline constexpr std::string_view kLinkedStages[] = {"probe", "extract", "acoustic", "transcribe",
                                                     "visual"};

// Creates cache root / "jobs" / clip key and links the long video's stage
// folders into it; what already exists at a link's place is left alone.
std::expected<std::filesystem::path, JobError> prepare_dir(const std::filesystem::path& cache_root,
                                                           std::string_view long_key,
                                                           std::string_view clip_key);

// The record file: the clip job's user stage "clip" / "clip.json".
std::filesystem::path record_path(const std::filesystem::path& clip_folder);
std::optional<ClipRecord> load_record(const std::filesystem::path& clip_folder);
std::expected<void, JobError> save_record(const std::filesystem::path& clip_folder,
                                          const ClipRecord& record);

// Every word number of the result moved up by `first` (0 when it does not
// fit 32 bits): ranges of all three lists, suggested spans, take attempts
// and the visual words.
vx_retake::RetakeResult shift(vx_retake::RetakeResult result, std::uint64_t first);

// Sets the words' levels against the main speaker (the pipeline's own).
using SetLevels = std::function<void(const analyze::Analysis&, std::span<vx_retake::WordView>)>;

// Retake detection on the clip's window first..last of the long video's
// words, with the short answer budget; the result in the long video's word
// numbers. No client: the rules alone.
vx_retake::RetakeResult cut_window(const analyze::Analysis& long_job,
                                   const vx_core::profile::RetakeParams& params,
                                   const transcribe::TranscriptFile& transcript,
                                   std::uint32_t first, std::uint32_t last,
                                   const vx_retake::client::AiContext* client,
                                   const std::filesystem::path& detection_folder,
                                   const SetLevels& set_levels = {});

// The labels of the long video's words as ranges: every word outside the
// window first..last is outside the clip; inside it, the ranges' labels,
// and words tightened away that were content become `tighten`.
std::vector<vx_retake::Range> compose(std::size_t word_count, std::uint32_t first,
                                      std::uint32_t last, std::span<const vx_retake::Range> ranges,
                                      std::span<const std::size_t> tightened);

// BLAKE3 of "clips-v1" and the ranges' compact JSON.
std::string ranges_hash(std::span<const vx_retake::Range> ranges);

// Writes clip folder / "retake" / "result.json".
std::expected<void, JobError> write_result(const std::filesystem::path& clip_folder,
                                           const vx_core::profile::RetakeParams& params,
                                           vx_retake::RetakeResult result,
                                           std::vector<vx_retake::Range> ranges,
                                           std::size_t word_count, std::uint32_t first,
                                           std::uint32_t last);

}  // namespace vx_jobs::clips::job
