#pragma once
// The vision helper in person mode: frames of width × height BGRA pixels go
// to its standard input, and for each it answers, in order, a 32-byte header
// (the face box and a second box, eight little-endian floats) and one grey
// mask byte per pixel, 255 where the person is.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_vision/helper.hpp"

namespace vx_vision::cutout {

// Fractions of the frame, origin at the top left.
struct UnitRect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

struct CutoutFrame {
  std::vector<std::uint8_t> mask;
  std::optional<UnitRect> face;
  std::optional<UnitRect> second_box;
};

// Receives the masks in frame order, on the run's reader thread; an error
// text stops the run.
using MaskSink = std::function<std::expected<void, std::string>(std::uint64_t, CutoutFrame)>;

// One helper started in person mode with its quality word, holding a slot
// of the helper pool until it is finished.
class PersonRun {
 public:
  static std::expected<std::unique_ptr<PersonRun>, VisionError> start(
      std::uint64_t width, std::uint64_t height, std::string_view quality,
      const std::function<bool()>& cancelled, MaskSink sink);
  // The same helper in cut-out mode ("--cutout", width, height), whose masks
  // are the speaker cut out for laying text behind.
  static std::expected<std::unique_ptr<PersonRun>, VisionError> start_cutout(
      std::uint64_t width, std::uint64_t height, const std::function<bool()>& cancelled,
      MaskSink sink);
  ~PersonRun();
  PersonRun(const PersonRun&) = delete;
  PersonRun& operator=(const PersonRun&) = delete;

  // Hands over one frame of exactly width × height × 4 bytes.
  std::expected<void, VisionError> send(std::string_view frame);
  // Ends the input, waits for every mask and the helper; the number of
  // masks delivered.
  std::expected<std::uint64_t, VisionError> finish();

  struct State;

 private:
  static std::expected<std::unique_ptr<PersonRun>, VisionError> start_mode(
      std::vector<std::string> mode, std::uint64_t width, std::uint64_t height,
      const std::function<bool()>& cancelled, MaskSink sink);
  explicit PersonRun(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vx_vision::cutout
