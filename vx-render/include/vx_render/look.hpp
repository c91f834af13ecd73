#pragma once
// Looks: the speaker cut out with a matte and set before a drawn background,
// tinted, ringed in colour, with picture cards of the same video in drawn
// shapes and a foreground plate on top, each switched on for its stretches.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx_render::video {

using LookSpans = std::vector<std::pair<double, double>>;  // seconds

struct LookCard {
  std::filesystem::path mask;  // grayscale shape picture
  double start = 0;
  double end = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double rotation = 0;  // degrees
};

struct LookRing {
  LookSpans spans;
  double width = 0;
  std::array<std::uint8_t, 3> colour{};
};

struct Look {
  std::filesystem::path back;
  std::filesystem::path front;
  std::vector<LookCard> cards;
  LookSpans blur_spans;
  LookSpans hide_spans;
  LookSpans spans;  // empty: always
  std::vector<Look> stack;
  std::optional<std::filesystem::path> person_mask;
  std::optional<LookRing> ring;
  std::array<double, 3> tint{1, 1, 1};
  double blur_sigma = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool full_range_plates = false;

  // This look and its stack; continues a stream and ends without a label.
  std::string chain() const;
  // Every file the chain opens by name.
  std::vector<std::filesystem::path> files() const;
};

std::string look_part(const Look& look, std::size_t index);

}  // namespace vx_render::video
