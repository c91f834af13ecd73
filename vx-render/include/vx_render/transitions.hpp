#pragma once
// The transitions drawn at a join between two clips. "zoom", "zoom_in" and
// "zoom_out" are three kinds, as are "slide" and "push". A transition does
// not shorten the edit: it replaces the last frames before the join and the
// first frames after it, frame for frame. Each kind is a curve of per-frame
// parameters and a filter text that draws one frame from them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vx_render::transitions {

enum class Kind : std::uint8_t {
  Whip,
  Zoom,
  Flash,
  Glitch,
  Blur,
  Circle,
  Blob,
  Tiles,
  Torn,
  Leak,
  Push,
  Slide,
  ZoomIn,
  ZoomOut,
  Spin,
  Dissolve,
  Dip,
  Split,
  Iris,
  Clock,
  Ink,
  Pixelate,
  Page,
  Wipe,
  Shake
};

// One transition at a join of the edit, as the render draws it: the join's
// index, its look, the frames it takes from the pieces before and after the
// join, and the colour of the looks that show one (red, green, blue).
struct Transition {
  std::uint64_t join = 0;
  Kind kind = Kind::Whip;
  std::uint32_t frames_a = 0;
  std::uint32_t frames_b = 0;
  std::array<std::uint8_t, 3> color = kDefaultColor;
  static constexpr std::array<std::uint8_t, 3> kDefaultColor = {30, 63, 140};
  friend bool operator==(const Transition&, const Transition&) = default;
};

// The parameters of one drawn frame; a kind reads only its own fields and
// leaves the others 0.
struct Step {
  double t = 0;         // eased progress over the whole transition
  double softness = 0;  // blur, a share of the frame width
  double scale = 0;
  double spread = 0;  // zoom: radial blur strength; pixelate: block size
  double angle = 0;   // degrees
  double white = 0;   // flash
  double shift = 0;   // glitch, from here to `saturation`
  double smear = 0;
  double stretch = 0;
  double opacity = 0;
  double wash = 0;
  double saturation = 0;
  double mask = 0;  // progress of a colour mask
  double dx = 0;    // shake offsets, shares of the frame
  double dy = 0;
  std::array<std::uint8_t, 3> color{};
  bool second = false;  // drawn over the incoming picture
  friend bool operator==(const Step&, const Step&) = default;
};

// Whether every frame of the kind is drawn from an A and a B picture.
bool two_picture(Kind kind);
// Kinds that flash: the photosensitivity limit counts them.
bool flashing(Kind kind);

// The steps of side A (`a` of them) and side B (`b`), in display order.
std::pair<std::vector<Step>, std::vector<Step>> frames(Kind kind, std::uint32_t a, std::uint32_t b);
// The blur falling away over side B, and the glitch growing over side A.
std::vector<Step> blur_out_frames(std::uint32_t n);
std::vector<Step> glitch_in_frames(std::uint32_t n);

// Filter text drawing one w×h frame into "[{label}_o]", from "[{label}]" or,
// for a two-picture kind, "[{label}L]" (A) and "[{label}R]" (B). Every pad
// it names starts with the label.
std::string chain(Kind kind, const Step& step, std::int64_t w, std::int64_t h,
                  const std::string& label);

// "{folder}/{prefix}_{i:03}.png" for i in [lo, hi).
std::vector<std::filesystem::path> frame_picture_paths(const std::filesystem::path& folder,
                                                       const std::string& prefix, std::uint32_t lo,
                                                       std::uint32_t hi);

}  // namespace vx_render::transitions
