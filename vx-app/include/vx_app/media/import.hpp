#pragma once
// Helpers of the import preview: unpacking a dropped zip archive's media
// files into a folder of their own, the quick probe of a clip's picture, and
// the safe file names of combined videos and unpacked archives.
//
// Unpacking never writes outside the destination, never makes a link, and
// refuses an archive whose declared sizes would not fit the disk.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_app/media/scan.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_app::import {

struct Extracted {
  std::vector<std::filesystem::path> files;  // in the destination, in natural order
  std::vector<scan::Skipped> skipped;
};

// The bytes free for a new file in the folder; none when unknown.
using FreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
std::optional<std::uint64_t> disk_free(const std::filesystem::path& folder);

// Unpacks into `destination` + ".part" and swaps that in for `destination`
// at the end; on a failure the destination is left as it was.
std::expected<Extracted, std::string> extract_zip(const std::filesystem::path& archive,
                                                  const std::filesystem::path& destination,
                                                  const FreeSpace& free_space = disk_free);

// A system or metadata entry: some "/"-separated part is "__MACOSX",
// "desktop.ini" or "Thumbs.db", or begins with ".".
bool junk(std::string_view name);

// The entry's path below the destination: none when it is absolute, names
// a drive, or climbs out with "..".
std::optional<std::filesystem::path> enclosed_name(std::string_view name);

struct ClipProbe {
  double duration = 0;      // seconds; 0 when the container has none
  std::uint32_t width = 0;  // as shown: a quarter turn swaps the sides
  std::uint32_t height = 0;
  std::optional<double> fps;
  friend bool operator==(const ClipProbe&, const ClipProbe&) = default;
};

// None on any failure: the preview lists such a file apart.
std::optional<ClipProbe> probe_clip(const vx_media::sidecar::Sidecar& tools,
                                    const std::filesystem::path& file);
// The stream part of ffprobe's JSON read as a probe.
std::optional<ClipProbe> read_clip_probe(std::string_view ffprobe_json);
// "num/den" as num ÷ den when both are above 0.
std::optional<double> parse_rate(std::string_view text);
// Letters, digits (any script), space, "-", "_", "(", ")" and "."; others
// become "_"; trimmed of white space and dots; "clip" when nothing is left;
// at most 80 characters.
std::string safe_name(std::string_view text);

}  // namespace vx_app::import
