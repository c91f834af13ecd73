// The import preview's quick probe of clips, run by the real ffprobe on
// generated clips, and the safe names of combined videos and archives.

#include <gtest/gtest.h>

#include <fstream>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_app/media/import.hpp"

namespace import_probe_test {

namespace fs = std::filesystem;
namespace imp = vx_app::import;
namespace fx = vx_acoustic::testing;
using vx_app::testing::TempDir;

void make(const fs::path& out, std::initializer_list<std::string> inputs_and_options) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), inputs_and_options);
  argv.push_back(out.string());
  fx::must_run(argv);
}

TEST(ImportProbe, SizeRateAndTurnOfRealClips) {
  TempDir dir;
  auto tools = vx_media::sidecar::Sidecar::locate();
  ASSERT_TRUE(tools) << tools.error().message();
  const fs::path wide = dir / "wide.mp4";
  make(wide, {"-f", "lavfi", "-i", "testsrc=s=320x180:r=30000/1001:d=2", "-c:v", "libx264",
              "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  const fs::path portrait = dir / "portrait.mp4";
  make(portrait, {"-i", wide.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  const fs::path voice = dir / "voice.m4a";
  make(voice, {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"});
  const fs::path text = dir / "notes.mov";
  std::ofstream(text) << "not a video";

  auto w = imp::probe_clip(*tools, wide);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->width, 320u);
  EXPECT_EQ(w->height, 180u);
  ASSERT_TRUE(w->fps);
  EXPECT_NEAR(*w->fps, 29.97, 0.01);
  EXPECT_NEAR(w->duration, 2.0, 0.1);

  auto p = imp::probe_clip(*tools, portrait);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 180u);
  EXPECT_EQ(p->height, 320u);

  EXPECT_FALSE(imp::probe_clip(*tools, voice));  // no video stream
  EXPECT_FALSE(imp::probe_clip(*tools, text));
  EXPECT_FALSE(imp::probe_clip(*tools, dir / "missing.mp4"));
}

TEST(ImportProbe, ReadsTheStreamPart) {
  struct Case {
    const char* json;
    std::optional<imp::ClipProbe> want;
  } cases[] = {
      {R"({"streams":[{"width":1920,"height":1080,"avg_frame_rate":"30/1",
           "side_data_list":[{"rotation":-90}]}],"format":{"duration":"12.5"}})",
       imp::ClipProbe{12.5, 1080, 1920, 30.0}},
      {R"({"streams":[{"width":1920,"height":1080,"side_data_list":[{"x":1},{"rotation":1.5},
           {"rotation":180},{"rotation":90}]}]})",
       imp::ClipProbe{0.0, 1920, 1080, std::nullopt}},
      {R"({"streams":[{"width":640,"height":480,"avg_frame_rate":"0/0"}],
           "format":{"duration":"N/A"}})",
       imp::ClipProbe{0.0, 640, 480, std::nullopt}},
      {R"({"streams":[{"width":640,"height":480,"side_data_list":[{"rotation":270}]}]})",
       imp::ClipProbe{0.0, 480, 640, std::nullopt}},
      {R"({"streams":[]})", std::nullopt},
      {R"({"format":{}})", std::nullopt},
      {R"({"streams":[{"width":-1,"height":480}]})", std::nullopt},
      {R"({"streams":[{"width":4294967296,"height":480}]})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(imp::read_clip_probe(c.json), c.want) << c.json;

  EXPECT_NEAR(*imp::parse_rate("30000/1001"), 29.97, 0.001);
  for (std::string_view bad : {"0/0", "25", "30/0", "-30/1", "a/b", "30/1x"})
    EXPECT_FALSE(imp::parse_rate(bad)) << bad;
}

TEST(ImportProbe, SafeNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"  ..My: clip/2024?.. ", "My_ clip_2024_"},
      {"....", "clip"},
      {"", "clip"},
      {"Été à Paris", "Été à Paris"},
      {"日本語 (2)", "日本語 (2)"},
      {"a\xff"
       "b",
       "a_b"},
      {std::string(200, 'x'), std::string(80, 'x')},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(imp::safe_name(in), want) << in;
  // Characters, not bytes.
  std::string accented;
  for (int k = 0; k < 100; ++k) accented += "é";
  std::string eighty;
  for (int k = 0; k < 80; ++k) eighty += "é";
  EXPECT_EQ(imp::safe_name(accented), eighty);
}

}  // namespace import_probe_test
