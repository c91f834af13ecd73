#pragma once
// The records that ffprobe's "-show_format -show_streams" JSON is read into.
// Only these keys are read; every other key at every level is skipped.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx_media::probe {

// A JSON number as written: a non-negative integer, a negative integer or a
// floating value.
struct RawNumber {
  enum class Kind { PosInt, NegInt, Float };
  Kind kind = Kind::PosInt;
  std::uint64_t pos = 0;
  std::int64_t neg = 0;
  double real = 0;
};

struct RawDisposition {
  std::uint8_t attached_pic = 0;
};

struct RawSideData {
  std::optional<std::string> side_data_type;
  std::optional<RawNumber> rotation;
};

struct RawTags {
  std::optional<std::string> rotate;
  std::optional<std::string> duration;  // the "DURATION" key
};

struct RawStream {
  std::uint32_t index = 0;
  std::optional<std::string> codec_name;
  std::optional<std::string> codec_type;
  std::optional<std::string> profile;
  std::optional<std::int32_t> level;
  std::optional<std::string> pix_fmt;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> time_base;
  std::optional<std::string> avg_frame_rate;
  std::optional<std::string> r_frame_rate;
  std::optional<std::int64_t> start_pts;
  std::optional<std::int64_t> duration_ts;
  std::optional<std::string> nb_frames;
  std::optional<std::string> color_primaries;
  std::optional<std::string> color_transfer;
  std::optional<std::string> color_space;
  std::optional<std::string> color_range;
  std::optional<std::string> bit_rate;
  std::optional<std::string> sample_rate;
  std::optional<std::uint32_t> channels;
  std::optional<std::string> channel_layout;
  std::optional<RawDisposition> disposition;
  std::vector<RawSideData> side_data_list;
  std::optional<RawTags> tags;
};

struct RawFormat {
  std::string format_name;
  std::optional<std::string> duration;
};

struct RawProbe {
  std::vector<RawStream> streams;
  std::optional<RawFormat> format;
};

// ffprobe's JSON text into the records, or the JSON reader's message.
std::expected<RawProbe, std::string> read_raw_probe(std::string_view json);

}  // namespace vx_media::probe
