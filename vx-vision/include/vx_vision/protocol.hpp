#pragma once
// What the vision helper prints when it analyses the frames of a video: one
// JSON object a line, tagged by "type" ("info", "frame" or "done").

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx_vision {

struct Info {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t orientation = 0;
  std::uint32_t hz = 0;  // the samples per second really taken
  std::string vision;
  friend bool operator==(const Info&, const Info&) = default;
};

// Fractions of the picture, origin at the bottom left, with a confidence.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0, c = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Face {
  Rect box;
  std::optional<double> yaw;  // radians
  std::optional<double> pitch;
  friend bool operator==(const Face&, const Face&) = default;
};

struct Animal {
  std::string label;
  Rect box;
  friend bool operator==(const Animal&, const Animal&) = default;
};

struct ClassLabel {
  std::string label;
  double c = 0;
  friend bool operator==(const ClassLabel&, const ClassLabel&) = default;
};

struct Frame {
  std::array<std::int64_t, 2> pts{};  // value, time scale
  std::vector<Face> faces;
  std::vector<Rect> humans;
  std::vector<Animal> animals;
  std::vector<Rect> hands;
  std::vector<ClassLabel> classes;
  std::optional<std::array<double, 2>> gaze;
  std::vector<std::uint8_t> thumb;  // 32 × 18 brightness cells, row by row
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct Done {
  std::uint32_t frames = 0;
  friend bool operator==(const Done&, const Done&) = default;
};

using Line = std::variant<Info, Frame, Done>;

// One line of the helper's output; the error is the JSON reader's message.
std::expected<Line, std::string> parse_line(std::string_view text);

}  // namespace vx_vision
