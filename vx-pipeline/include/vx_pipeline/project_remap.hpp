#pragma once
// Carrying the user's work over when a recording is added to a project: the
// new combined video is a new job, and every time at or after the insertion
// point and every word number at or after the first inserted word moves on
// the way. The review files are handled as JSON values, so only the members
// named here are touched and any version of a file passes through.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/cache.hpp"

namespace vx_jobs::layers {
struct Layers;
}

namespace vx_jobs::project {

struct Remap {
  std::int64_t at = 0;           // the insertion point, in samples
  std::int64_t length = 0;       // the inserted length, in samples
  std::uint32_t first_word = 0;  // the old words that start before `at`
  std::uint32_t words = 0;       // the inserted words

  std::uint32_t word(std::uint32_t n) const;
  std::int64_t start(std::int64_t t) const;
  std::int64_t end(std::int64_t t) const;
  // "pop:12" and its kin with the word shifted; any other key unchanged.
  std::string key(std::string_view key) const;
  // One span, or two when the insertion falls inside it.
  std::vector<std::pair<std::int64_t, std::int64_t>> span(std::int64_t start,
                                                          std::int64_t end) const;

  // The same shifts on JSON values; a value of another kind stays.
  void word(vx_core::json::Value& v) const;
  void start(vx_core::json::Value& v) const;
  void end(vx_core::json::Value& v) const;
};

// The steps the rules share. Word-number keys of an object ("12", "+12")
// below the threshold stay, the others move by the shift; other keys and
// every value stay. In key order.
std::vector<std::pair<std::string, vx_core::json::Value>> remap_keys(
    const vx_core::json::Object& object, std::uint32_t threshold, std::uint32_t shift);
// The integers of a list of positions moved like a cut's start, except that
// one exactly at the threshold stays and gains its moved twin, so an edge
// pinned at the insertion point holds on both sides of the inserted piece.
// What is not an integer is dropped.
std::vector<std::int64_t> remap_positions(const vx_core::json::Array& array, std::int64_t threshold,
                                          std::int64_t shift);
vx_core::json::Array json_integers(std::span<const std::int64_t> values);

// The rules of the single files, each on the value of one state.
void remap_edits(vx_core::json::Value& edits, const Remap& remap);
void remap_sounds(vx_core::json::Value& sounds, const Remap& remap);
void remap_motion(vx_core::json::Value& motion, const Remap& remap);
void remap_caption_fixes(vx_core::json::Value& captions, const Remap& remap);
void remap_slides(vx_core::json::Value& slides, const Remap& remap);
// The layers document: anchors and clip spans move with the source, merged
// clips' sound keys and caption lines with the words; output positions stay.
void remap_layers(layers::Layers& document, const Remap& remap);

std::expected<void, analyze::JobError> remap_job_files(const cache::JobDir& old_job,
                                                       const cache::JobDir& new_job,
                                                       const Remap& remap);
std::expected<void, analyze::JobError> copy_cached_answers(const cache::JobDir& old_job,
                                                           const cache::JobDir& new_job,
                                                           const Remap& remap);

}  // namespace vx_jobs::project
