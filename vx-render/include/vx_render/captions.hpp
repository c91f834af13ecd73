#pragma once
// Captions burned into a render: ASS files drawn by libass through ffmpeg's
// subtitles filter, either in place or as a box cut out of a two-background
// rendering and placed elsewhere, with small pictures shown at their times
// and captions that may stand behind the speaker.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_render/look.hpp"

namespace vx_render::video {

struct CaptionImage {
  std::filesystem::path path;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t size = 0;  // side length; below 3 counts as 2
  double start = 0;
  double end = 0;
};

enum class CaptionPlacement : std::uint8_t { Box = 0, NotDrawn = 1, InPlace = 2 };

struct Subtitles {
  std::filesystem::path ass;
  std::filesystem::path fonts;
  std::vector<CaptionImage> pictures;
  std::optional<std::filesystem::path> behind_ass;
  std::filesystem::path matte;  // white on the person
  std::uint64_t duration_ms = 0;
  double crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
  double centre_x = 0, centre_y = 0;
  double scale = 1;
  double rotation = 0;  // degrees
  CaptionPlacement placement = CaptionPlacement::InPlace;
  std::optional<Look> look;  // drawn before the captions

  // Continues a stream: starts with "," or a label.
  std::string chain() const;
  // Every file the chain opens by name, for the runner's checks.
  std::vector<std::filesystem::path> files() const;
  // A whole ffmpeg run that draws the captions alone over a width x height
  // frame for `duration` seconds and writes the box (x, y, box_width,
  // box_height) of every frame to standard output as raw RGBA.
  std::vector<std::string> strip_args(std::uint32_t width, std::uint32_t height,
                                      std::int64_t rate_num, std::int64_t rate_den, double x,
                                      double y, double box_width, double box_height,
                                      double duration) const;
};

std::string subtitles_filter(const Subtitles& s, const std::string& prefix);
std::string behind_captions(const Subtitles& s, const std::string& tail);
std::string caption_pictures(const std::string& head, const std::vector<CaptionImage>& pictures,
                             const std::string& tag);
std::string caption_strip(const Subtitles& s, const std::string& prefix);

}  // namespace vx_render::video
