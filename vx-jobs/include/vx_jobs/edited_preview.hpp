#pragma once
// Edited previews: the description kept beside each finished preview video
// (the same name with "json" for "mp4"), which says what the preview was made
// from so that a later preview can be spliced from its segments.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/files.hpp"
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

}  // namespace vx_jobs::edited_preview
