#pragma once
// What the review reads back from a job folder: the analysis bundle, and raw
// stretches of the mono analysis audio and whole acoustic arrays as byte
// bodies for the interface. Nothing here writes; the pipeline writes these
// files by renaming finished ones into place, so a read never sees half a
// file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/analysis.hpp"
#include "vx_jobs/cache.hpp"

namespace vx_jobs::review {

// The analysis of a job from its folder alone: media information and speech
// track (both required), the analysis warnings (empty when they do not read).
std::expected<analyze::Analysis, analyze::JobError> load_cached(const cache::JobDir& job);

// The fields of an array file's 40-byte header that the review uses.
struct Header {
  std::uint64_t count = 0;  // values per channel
  std::uint32_t channels = 0;
  std::int64_t period_num = 0;
  std::uint64_t period_den = 0;
  friend bool operator==(const Header&, const Header&) = default;
};

// Reads the header without examining its tag.
std::expected<Header, analyze::JobError> read_header(const std::filesystem::path& file);

// Little-endian 32-bit float samples [start, end) of the mono analysis audio,
// clamped to the array and to 120 seconds from start.
std::expected<std::string, analyze::JobError> pcm_bytes(const cache::JobDir& job,
                                                        std::uint64_t start, std::uint64_t end);

// The whole acoustic array file of that name, header included. The names are
// "hf", "rms", "vad", "flux", "peaks", "vad_gate" and "flatness", exactly.
std::expected<std::string, analyze::JobError> array_bytes(const cache::JobDir& job,
                                                          std::string_view name);

// Pieces of the review session.
std::vector<std::reference_wrapper<const vx_core::schema::speech::Region>> speech_regions(
    std::span<const vx_core::schema::speech::Region> regions);
std::vector<std::pair<std::int64_t, std::int64_t>> keep_pairs(
    std::span<const vx_core::schema::plan::Keep> keeps);
// The session's "words": text, start, end, heard (how many recognisers),
// filler, unrefined and aligned ([start, end] or null).
vx_core::json::Value words_json(std::span<const vx_core::schema::transcript::Word> words);
// Four little-endian bytes of a 32-bit float per sample.
std::string samples_to_bytes(std::span<const float> samples);

}  // namespace vx_jobs::review
