// Join lists for the concat demuxer: the exact text, the names a list
// cannot carry, and hostile names joined by the real ffmpeg.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_fixture.hpp"
#include "vx_media/concat.hpp"

namespace concat_test {

namespace fs = std::filesystem;
using namespace vx_media::concat;
using vx_media::testing::TempDir;

TEST(ConcatWriter, QuotesEveryByteAndWritesTheTimesInOrder) {
  EXPECT_EQ(quote("/a/it's 'x'.mp4"), "'/a/it'\\''s '\\''x'\\''.mp4'");
  // Bytes that are not UTF-8 name the file as they are, not as shown.
  EXPECT_EQ(quote("/a/\xff\t\\b.mp4"), "'/a/\xff\t\\b.mp4'");

  const std::vector<Entry> entries = {{"/s/a.mp4", "2.500000", "1.000000", std::nullopt},
                                      {"/s/b.mp4", std::nullopt, std::nullopt, "0.040000"}};
  auto text = list(entries);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "ffconcat version 1.0\nfile '/s/a.mp4'\ninpoint 1.000000\noutpoint 2.500000\n"
            "file '/s/b.mp4'\nduration 0.040000\n");
  EXPECT_EQ(*list({}), "ffconcat version 1.0\n");
}

TEST(ConcatWriter, RefusesLineBreaksAndRelativeNames) {
  struct Case {
    std::string path;
    Refused::Why why;
  };
  const std::vector<Case> cases = {
      {"/s/a'\nfile '/etc/passwd", Refused::Why::line_break},
      {"/s/a\rb.mp4", Refused::Why::line_break},
      {std::string("/s/a\0b.mp4", 10), Refused::Why::line_break},
      {"relative\n.mp4", Refused::Why::line_break},
      {"relative.mp4", Refused::Why::relative},
      {"concat:/s/a.mp4|/s/b.mp4", Refused::Why::relative},
      {"http://host/x.mp4", Refused::Why::relative},
  };
  for (const auto& c : cases) {
    const std::vector<Entry> entries = {{"/s/ok.mp4", std::nullopt}, {c.path, std::nullopt}};
    auto refused = list(entries);
    ASSERT_FALSE(refused) << c.path;
    EXPECT_EQ(refused.error().entry, 1u) << c.path;
    EXPECT_EQ(refused.error().why, c.why) << c.path;
  }
}

TEST(ConcatWriter, TheRealFfmpegJoinsFilesWithHostileNames) {
  TempDir dir;
  const fs::path clip = vx_media::testing::make_media(
      dir / "clip.mkv",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25:duration=0.4", "-c:v", "ffv1"});
  const std::vector<std::string> names = {
      "it's 'quoted'.mkv",      "tab\tand\\backslash.mkv",
      "\xff\xfe not utf-8.mkv", "concat:looks like a protocol.mkv",
      "# like a comment.mkv",   "  spaced  .mkv"};
  std::vector<Entry> entries;
  for (const auto& name : names) {
    fs::copy_file(clip, dir / name);
    entries.push_back({dir / name, std::nullopt});
  }
  auto text = list(entries);
  ASSERT_TRUE(text);
  vx_media::testing::write_file(dir / "list.txt", *text);
  const fs::path joined = vx_media::testing::make_media(
      dir / "joined.mkv",
      {"-f", "concat", "-safe", "0", "-i", (dir / "list.txt").string(), "-c", "copy"});
  ASSERT_FALSE(HasFailure());

  vx_media::sidecar::RunOptions options;
  options.stage = "probing";
  auto probed = vx_media::testing::system_tools().run(
      vx_media::sidecar::Tool::Ffprobe,
      {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
       "stream=nb_read_packets", "-of", "csv=p=0", joined.string()},
      options);
  ASSERT_TRUE(probed) << probed.error().message();
  EXPECT_EQ(probed->stdout_bytes, std::to_string(10 * names.size()) + "\n");
}

}  // namespace concat_test
