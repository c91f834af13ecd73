#pragma once
// What probing found about one media file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::media {

using rational::Rational;
using time::SampleRate;
using time::TimeBase;

enum class Hdr { Sdr, Hlg, Pq, DolbyVision };

struct ColorInfo {
  std::optional<std::string> primaries;
  std::optional<std::string> transfer;
  std::optional<std::string> matrix;
  std::optional<std::string> range;
  friend bool operator==(const ColorInfo&, const ColorInfo&) = default;
};

struct FrameIndexRef {
  std::filesystem::path path;
  std::uint64_t frames = 0;
  std::uint64_t keyframes = 0;
  friend bool operator==(const FrameIndexRef&, const FrameIndexRef&) = default;
};

struct VideoInfo {
  std::uint32_t index = 0;
  std::string codec;
  std::optional<std::string> profile;
  std::optional<std::int32_t> level;
  std::optional<std::string> pix_fmt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TimeBase time_base;
  std::optional<Rational> avg_frame_rate;
  std::optional<Rational> r_frame_rate;
  bool is_vfr = false;
  std::int64_t start_pts = 0;
  std::optional<std::int64_t> duration_ts;
  std::optional<std::uint64_t> nb_frames;
  std::int32_t rotation_deg = 0;
  ColorInfo color;
  Hdr hdr = Hdr::Sdr;
  std::optional<std::uint64_t> bit_rate;
  std::optional<FrameIndexRef> frame_pts_index;
  friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};

struct AudioInfo {
  std::uint32_t index = 0;
  std::string codec;
  SampleRate sample_rate;
  std::uint32_t channels = 0;
  std::optional<std::string> layout;
  std::int64_t start_pts = 0;
  TimeBase time_base;
  std::optional<std::int64_t> duration_ts;
  std::optional<std::int64_t> decoded_samples;
  std::optional<std::int64_t> priming_samples;
  friend bool operator==(const AudioInfo&, const AudioInfo&) = default;
};

struct MediaInfo {
  std::filesystem::path path;
  std::string blake3;
  std::uint64_t size = 0;
  std::string container;
  std::optional<std::int64_t> duration_pts;
  TimeBase duration_time_base;
  std::optional<VideoInfo> video;
  std::vector<AudioInfo> audio;
  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

}  // namespace vx_core::schema::media
