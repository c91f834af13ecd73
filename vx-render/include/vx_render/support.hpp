#pragma once
// Small pieces the render driver, its output check and the encoder choice
// share: progress scaling, a system tool's exit status, the frame-rate text,
// the records ffprobe's stream report is read into, the rotation in stream
// side data and the timestamp tests of the output check.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/rational.hpp"

namespace vx_render::video {

// The render's progress for an ffmpeg position: the fraction of `total` in
// [0, 1] times 0.9 (the last tenth is the check and the rename); none for a
// report without a position.
std::optional<float> render_progress(std::optional<std::int64_t> position, double total);

// Whether a system program could be started and exited with status 0.
bool tool_succeeded(const std::vector<std::string>& argv);

// "num/den", or "30" for an unknown rate.
std::string frame_rate_text(const std::optional<vx_core::rational::Rational>& rate);

// The range the driver assumes when the source names none.
inline constexpr std::string_view kDefaultRange = "tv";

// One stream of ffprobe's JSON report; keys as ffprobe writes them.
struct PStream {
  std::optional<std::string> codec_type;
  std::optional<std::string> codec_name;
  std::optional<std::string> nb_read_packets;
  std::optional<std::int64_t> duration_ts;
  std::optional<std::string> time_base;
  std::optional<std::string> sample_rate;
  std::optional<std::string> color_primaries;
  std::optional<std::string> color_transfer;
  std::optional<std::string> color_space;
  std::optional<std::string> color_range;
  std::optional<std::string> pix_fmt;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<vx_core::json::Value> side_data_list;
  friend bool operator==(const PStream&, const PStream&) = default;
};

struct Probe {
  std::vector<PStream> streams;
  friend bool operator==(const Probe&, const Probe&) = default;
};

// The "rotation" of the first side-data entry whose rotation is a whole
// number in signed 64-bit range.
std::optional<std::int64_t> side_data_rotation(const vx_core::json::Value& side_data_list);

// (PTS, DTS) pairs of video packets in file order. Fewer than two pass.
bool dts_strictly_increasing(const std::vector<std::pair<std::int64_t, std::int64_t>>& packets);
bool pts_all_distinct(const std::vector<std::pair<std::int64_t, std::int64_t>>& packets);

}  // namespace vx_render::video
