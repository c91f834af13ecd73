#include <algorithm>
#include <array>

#include "text.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::sidecar {
namespace {

constexpr std::array<std::string_view, 7> kIgnoredKeys = {
    "fps", "bitrate", "out_time", "total_size", "dup_frames", "drop_frames", "stream_0_0_q"};

bool ignored_key(std::string_view key) {
  for (auto k : kIgnoredKeys)
    if (key == k) return true;
  return key.size() > 6 && key.starts_with("stream_");
}

}  // namespace

ProgressParser::Fed ProgressParser::feed(std::string_view line) {
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return NotProgress{line};
  auto key = text::trim(line.substr(0, eq));
  auto value = text::trim(line.substr(eq + 1));
  if (key == "frame") {
    block_.frame = text::parse_u64(value);
  } else if (key == "speed") {
    block_.speed = std::string(value);
  } else if (key == "out_time_us" || key == "out_time_ms") {
    if (auto v = text::parse_i64(value)) block_.out_time_us = *v;
  } else if (key == "progress") {
    block_.end = value == "end";
    return std::exchange(block_, Progress{});
  } else if (!ignored_key(key)) {
    return NotProgress{line};
  }
  return Taken{};
}

std::function<void(const Progress&)> time_progress(std::function<void(float)> fraction,
                                                   double seconds) {
  return [fraction = std::move(fraction), seconds](const Progress& p) {
    if (!p.out_time_us || !fraction) return;
    const double f = static_cast<double>(*p.out_time_us) / 1e6 / std::max(seconds, 0.001);
    fraction(static_cast<float>(std::clamp(f, 0.0, 1.0)));
  };
}

}  // namespace vx_media::sidecar
