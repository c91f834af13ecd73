#pragma once
// Caption frames: the record of which pictures were drawn for one caption
// segment, so that a segment drawn before is not drawn again, and the pruning
// of the picture folder.
//
// Layout of one caption-frames folder: "segs/<segment key>.json" (a `Drawn`)
// and "pics/<picture file>".

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_jobs::caption_frames {

struct Drawn {
  // One entry per frame of the segment: its picture's file name in "pics",
  // or none when the frame has no picture.
  std::vector<std::optional<std::string>> pics;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// The pictures of a segment drawn before, or none when the segment must be
// drawn (again): no record, a record that does not read, or one naming a
// picture that is gone. A key or picture name that could leave its folder
// counts as not drawn.
std::optional<Drawn> load_drawn(const std::filesystem::path& frames_dir, std::string_view key);

// Writes the record compactly, atomically, creating "segs" when missing.
std::expected<void, vx_core::files::FileError> save_drawn(const std::filesystem::path& frames_dir,
                                                          std::string_view key, const Drawn& drawn);

inline constexpr std::size_t kPicsKept = 6000;
// When "pics" holds more than `keep` files, deletes all but the `keep`
// newest by modification time. Files whose time cannot be read stay, and a
// deletion that fails is passed over. Returns the number deleted.
std::size_t prune_pics(const std::filesystem::path& frames_dir, std::size_t keep = kPicsKept);

}  // namespace vx_jobs::caption_frames
