#pragma once
// What ffprobe finds in a written file: every stream with its codec, its
// frames counted by decoding, its duration and, for pictures, its size.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_media/sidecar.hpp"

namespace probed_streams {

struct Stream {
  std::string type;
  std::string codec;
  std::int64_t frames = 0;
  double seconds = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

inline double number_in(const vx_core::json::Value& stream, std::string_view key) {
  const auto* v = stream.find(key);
  return v && v->is_string() ? std::stod(v->as_string()) : -1;
}

inline std::int64_t whole_in(const vx_core::json::Value& stream, std::string_view key) {
  const auto* v = stream.find(key);
  return v && v->kind() == vx_core::json::Value::Kind::PosInt
             ? static_cast<std::int64_t>(v->as_pos_int())
             : 0;
}

inline std::vector<Stream> probe(const vx_media::sidecar::Sidecar& tools,
                                 const std::filesystem::path& file) {
  auto out = tools.run(vx_media::sidecar::Tool::Ffprobe,
                       {"-v", "error", "-count_frames", "-show_entries",
                        "stream=codec_type,codec_name,nb_read_frames,duration,width,height", "-of",
                        "json", file.string()},
                       {});
  EXPECT_TRUE(out) << out.error().message();
  std::vector<Stream> streams;
  if (!out) return streams;
  auto doc = vx_core::json::parse(out->stdout_bytes);
  EXPECT_TRUE(doc);
  if (!doc) return streams;
  for (const auto& s : doc->find("streams")->as_array())
    streams.push_back({s.find("codec_type")->as_string(), s.find("codec_name")->as_string(),
                       static_cast<std::int64_t>(number_in(s, "nb_read_frames")),
                       number_in(s, "duration"), whole_in(s, "width"), whole_in(s, "height")});
  return streams;
}

}  // namespace probed_streams
