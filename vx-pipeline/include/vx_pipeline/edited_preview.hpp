#pragma once
// Edited previews: the description kept beside each finished preview video
// (the same name with "json" for "mp4"), which says what the preview was made
// from so that a later preview can be spliced from its segments.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_render/transitions.hpp"

namespace vx_jobs::edited_preview {

struct Made {
  std::string base;  // the preview's base key; reused only when equal byte for byte
  std::vector<vx_render::transitions::Transition> transitions;
  std::vector<std::string> segments;  // names in "segments", without ".mp4" or ".json"
  friend bool operator==(const Made&, const Made&) = default;
};

// The description of `video`, when the video is there and its description
// reads; a preview without one is not reused.
std::optional<Made> load_made(const std::filesystem::path& video);
// Writes the description beside `video`, compactly and atomically.
std::expected<void, vx_core::files::FileError> save_made(const std::filesystem::path& video,
                                                         const Made& made);

// Whether the source is HDR, so that its previews are tone-mapped.
bool hdr_source(const analyze::Analysis& job);

// Keys of 16 lower-case hex digits. `key` covers what the plan keeps and
// how it joins and sounds, the source's colour handling and the profile's
// audio section; `base_key` adds the portrait part (the portrait module's
// text for the job, empty without the effect); `key_for` adds the
// transitions at the joins and names the preview file.
std::string key(const vx_core::schema::plan::EditPlan& plan,
                const vx_core::profile::Profile& profile, const analyze::Analysis& job);
std::string base_key(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                     const vx_core::profile::Profile& profile, std::string_view portrait_part);
std::string key_for(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                    const vx_core::profile::Profile& profile, std::string_view portrait_part);

// The job's transitions placed on this plan's joins as the preview draws
// them; none without saved transitions, video or a readable frame index.
std::vector<vx_render::transitions::Transition> transitions(
    const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan);

// "preview/edited_{key}.mp4" in the job folder.
std::filesystem::path path(const analyze::Analysis& job, std::string_view key);

// Tidies the preview folder after `keep` was made: left-over work and
// partial files go, at most three previews stay (`keep` and the two newest
// others), segments no remaining preview uses go, and descriptions without
// their preview go. Errors are ignored.
void prune(const std::filesystem::path& preview_folder, const std::filesystem::path& keep);

}  // namespace vx_jobs::edited_preview
