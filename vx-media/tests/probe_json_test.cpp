#include <gtest/gtest.h>

#include "vx_media/probe.hpp"

namespace probe_json_test {

using vx_media::probe::parse_ffprobe_json;

// The message of a failed reading, or "ok".
std::string read(std::string_view json) {
  auto m = parse_ffprobe_json(json, "/v.mov", 10, "digest");
  return m ? "ok" : m.error().message();
}

constexpr std::string_view kJsonError = "[probing] /v.mov: could not parse ffprobe JSON: ";

TEST(FfprobeJson, ReadsOnlyTheKeysItKnows) {
  auto m = parse_ffprobe_json(R"({
    "programs": [],
    "streams": [
      {"index": 0, "codec_type": "video", "codec_name": "h264", "level": -99, "width": 64,
       "height": 48, "time_base": "1/15360", "avg_frame_rate": "25/1", "r_frame_rate": "25/1",
       "duration_ts": 15360, "nb_frames": "25", "unknown": {"deep": [1, 2, {"x": null}]},
       "disposition": {"default": 1, "attached_pic": 0},
       "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90.0}],
       "tags": {"rotate": "90", "duration": "ignored"}},
      {"index": 1, "codec_type": "audio", "codec_name": "opus", "sample_rate": "48000",
       "channels": 1, "time_base": "1/1000", "start_pts": null,
       "tags": {"DURATION": "00:00:01.008000000", "duration": "00:00:09"}}
    ],
    "format": {"format_name": "matroska,webm", "duration": "1.008000", "size": "1234"}
  })"
                              "\n",
                              "/v.mkv", 10, "digest");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->container, "matroska,webm");
  EXPECT_EQ(m->duration_pts, 1008000);
  ASSERT_TRUE(m->video);
  EXPECT_FALSE(m->video->level);
  EXPECT_EQ(m->video->rotation_deg, 90);  // the floating side-data rotation is passed over
  EXPECT_EQ(m->video->nb_frames, 25u);
  ASSERT_EQ(m->audio.size(), 1u);
  EXPECT_EQ(m->audio[0].duration_ts, 1008);
  EXPECT_EQ(m->audio[0].start_pts, 0);
}

TEST(FfprobeJson, StrictAboutTheKeysItReads) {
  struct Case {
    std::string_view json;
    std::string_view contains;  // in the reader's message
  } cases[] = {
      {R"({"streams": [{"width": -1}], "format": {"format_name": "x"}})",
       "integer `-1`, expected u32"},
      {R"({"streams": [{"width": 1920.0}], "format": {"format_name": "x"}})", "floating point"},
      {R"({"streams": [{"sample_rate": 48000}], "format": {"format_name": "x"}})",
       "expected a string"},
      {R"({"streams": [{"index": null}], "format": {"format_name": "x"}})", "null, expected u32"},
      {R"({"streams": [{"side_data_list": [{"rotation": "90"}]}], "format": {"format_name": "x"}})",
       "invalid type: string \"90\", expected a number"},
      {R"({"streams": null, "format": {"format_name": "x"}})", "expected a sequence"},
      {R"({"streams": ["video"]})", "struct RawStream"},
      {R"({"format": {}})", "format_name"},
      {R"({"format": {"format_name": "x"}, "format": {"format_name": "y"}})", "format"},
      {R"({"format": {"format_name": "x"}} {})", "trailing"},
  };
  for (const auto& c : cases) {
    auto message = read(c.json);
    EXPECT_TRUE(message.starts_with(kJsonError)) << c.json << " -> " << message;
    EXPECT_NE(message.find(c.contains), std::string::npos) << c.json << " -> " << message;
  }
}

TEST(FfprobeJson, MissingSectionsAreReportedByProbing) {
  EXPECT_EQ(read(R"({"streams": [], "format": {"format_name": "x"}})"),
            "[probing] /v.mov: could not parse streams: no audio or video stream found");
  EXPECT_EQ(read(R"({"streams": [{"index": 0}]})"),
            "[probing] /v.mov: could not parse ffprobe JSON: no `format` section; is this a "
            "media file?");
  EXPECT_EQ(read(R"({"format": null})"),
            "[probing] /v.mov: could not parse ffprobe JSON: no `format` section; is this a "
            "media file?");
}

}  // namespace probe_json_test
