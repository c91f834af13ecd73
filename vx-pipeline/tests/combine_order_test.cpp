// Recording times, the order recordings are combined in, and the copy-mode
// join: its choice and its clip list run through the real ffmpeg.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

#include "record_support.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_media/sidecar.hpp"

namespace combine_order_test {

namespace fs = std::filesystem;
namespace cb = vx_jobs::combine;
namespace fx = vx_acoustic::testing;

void make_clip(const fs::path& out, std::vector<std::string> options) {
  std::vector<std::string> argv{"ffmpeg",
                                "-nostdin",
                                "-v",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=s=64x48:r=25:d=1",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=f=440:d=1",
                                "-c:v",
                                "libx264",
                                "-preset",
                                "ultrafast",
                                "-pix_fmt",
                                "yuv420p",
                                "-c:a",
                                "aac",
                                "-shortest"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(out.string());
  fx::must_run(argv);
}

TEST(CombineOrder, RecordingTimeTexts) {
  const std::vector<std::pair<std::string, double>> accepted = {
      {"2024-05-06T12:34:56Z", 1714998896.0},
      {"2024-05-06 12:34:56", 1714998896.0},
      {"2024-05-06T12:34:56.5+02:00", 1714991696.5},
      {"2024-05-06T12:34-0700", 1715024040.0},
      {"2024-05-06T12:34:56+0530", 1714979096.0},
      {" 1970-01-01T00:00:00Z ", 0.0},
      {"1969-12-31T23:59:59Z", -1.0},
  };
  for (const auto& [text, seconds] : accepted) EXPECT_EQ(cb::parse_time(text), seconds) << text;
  for (const char* refused :
       {"2024-05-06", "2024/05/06 12:00", "2024-13-01T00:00", "2024-05-06T12", "2024-05-06T12:00+5",
        "-2024-05-06T12:00", "2024-05-32T00:00", "2024-05-06Tx:00"})
    EXPECT_FALSE(cb::parse_time(refused)) << refused;
}

TEST(CombineOrder, NamesAsAPersonReadsThem) {
  EXPECT_LT(cb::natural_cmp("clip2.mov", "clip10.mov"), 0);
  EXPECT_GT(cb::natural_cmp("clip10.mov", "clip2.mov"), 0);
  EXPECT_LT(cb::natural_cmp("Clip 3", "clip 3"), 0);  // equal in the walk, then bytes
  EXPECT_LT(cb::natural_cmp("a7", "a07"), 0);
  EXPECT_LT(cb::natural_cmp("a", "ab"), 0);
  EXPECT_EQ(cb::natural_cmp("take 1", "take 1"), 0);
  // Full lower-case forms: "İ" lowers to "i" and a combining dot, so "i"
  // alone is a prefix of it; "Ä" and "ä" are one letter.
  EXPECT_GT(cb::natural_cmp("\xC4\xB0", "i"), 0);
  EXPECT_LT(cb::natural_cmp("\xC3\x84" "b", "\xC3\xA4" "c"), 0);
}

// Times that chain within a millisecond of each other without all being
// that close: comparing pairs alone gives a < b < c < a. The order must not
// depend on the order the files came in.
TEST(CombineOrder, CloseTimesGiveOneOrderWhateverTheInputOrder) {
  std::vector<cb::OrderKey> keys = {
      {0.0, "c.mov"}, {0.0008, "b.mov"},       {0.0016, "a.mov"},        {0.0024, "e.mov"},
      {5.0, "d.mov"}, {std::nullopt, "f.mov"}, {std::nullopt, "clip10"}, {std::nullopt, "clip2"}};
  std::vector<std::size_t> perm(keys.size());
  std::iota(perm.begin(), perm.end(), 0);
  const std::vector<std::string> want = {"a.mov", "b.mov", "c.mov",  "e.mov",
                                         "d.mov", "clip2", "clip10", "f.mov"};
  int tried = 0;
  do {
    std::vector<cb::OrderKey> given;
    for (auto p : perm) given.push_back(keys[p]);
    std::vector<std::string> got;
    for (auto k : cb::play_order(given)) got.push_back(given[k].name);
    ASSERT_EQ(got, want) << "permutation " << tried;
    ++tried;
  } while (std::next_permutation(perm.begin(), perm.end()) && tried < 2000);
  // Where pairs agree, time decides over names and names within 0.5 ms.
  std::vector<cb::OrderKey> plain = {{2.0, "a"}, {0.0, "z"}, {10.0005, "m"}, {10.0, "n"}};
  EXPECT_EQ(cb::play_order(plain), (std::vector<std::size_t>{1, 0, 2, 3}));
}

TEST(CombineOrder, FilesAreOrderedByTheirRecordedTimes) {
  recs::TempDir dir;
  fs::path late = dir.path() / "a late.mp4";
  fs::path early = dir.path() / "b early.mp4";
  fs::path none = dir.path() / "0 untimed.mp4";
  make_clip(late, {"-metadata", "creation_time=2024-05-06T12:00:02Z"});
  make_clip(early, {"-metadata", "creation_time=2024-05-06T12:00:00Z"});
  make_clip(none, {"-map_metadata", "-1", "-fflags", "+bitexact"});
  EXPECT_EQ(cb::recorded_at(support::media_tools(), early), 1714996800.0);
  EXPECT_EQ(cb::order(support::media_tools(), {none, late, early}),
            (std::vector<std::size_t>{2, 1, 0}));
}

TEST(CombineCopy, RangedOrImposedRecordingsAreNotStreamCopied) {
  vx_core::schema::media::MediaInfo media;
  media.video.emplace();
  media.video->codec = "h264";
  media.video->width = 1920;
  media.video->height = 1080;
  cb::ClipEntry whole{"/v/a.mov", "a", std::nullopt};
  cb::ClipEntry ranged{"/v/b.mov", "b", cb::ClipRange{25, 50, 48000, 96000}};
  EXPECT_TRUE(cb::copy_mode({{whole, media}, {whole, media}}, std::nullopt));
  EXPECT_FALSE(cb::copy_mode({{whole, media}, {ranged, media}}, std::nullopt));
  EXPECT_FALSE(cb::copy_mode({{whole, media}}, cb::Canvas{1920, 1080, {25, 1}, 48000, 2}));
  auto other = media;
  other.video->pix_fmt = "yuv422p10le";
  EXPECT_FALSE(cb::copy_mode({{whole, media}, {whole, other}}, std::nullopt));
}

TEST(CombineCopy, ClipListCarriesAnyNameThroughTheRealFfmpeg) {
  recs::TempDir dir;
  // Quotes, backslashes and list syntax in names are taken as names.
  const std::vector<fs::path> clips = {dir.path() / "it's #1, [x].mp4",
                                       dir.path() / "back\\slash 'q'.mp4"};
  std::vector<cb::BuiltClip> built;
  for (const auto& clip : clips) {
    make_clip(clip, {});
    cb::BuiltClip b;
    b.path = clip;
    b.name = clip.filename().string();
    b.frames = 25;
    built.push_back(b);
  }
  cb::Canvas canvas{64, 48, {25, 1}, 48000, 1};
  auto list = cb::concat_list(built, canvas);
  ASSERT_TRUE(list) << list.error();
  fs::path list_file = dir.path() / "joined.concat.txt";
  recs::write_file(list_file, *list);
  fs::path joined = dir.path() / "joined.mp4";
  fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                list_file.string(), "-map", "0:v:0", "-c:v", "copy", joined.string()});
  vx_media::sidecar::RunOptions options;
  options.stage = "probing";
  auto probed = support::media_tools().run(
      vx_media::sidecar::Tool::Ffprobe,
      {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
       "stream=nb_read_packets", "-of", "csv=p=0", joined.native()},
      options);
  ASSERT_TRUE(probed) << probed.error().message();
  EXPECT_EQ(probed->stdout_bytes, "50\n");

  // A line break would end the entry and start a directive of its own.
  built[1].path = dir.path() / "x.mp4'\nfile '/etc/passwd";
  built[1].name = "x";
  EXPECT_EQ(cb::concat_list(built, canvas).error(),
            "writing the clip list: x has a line break in its name");
  built[1].path = "relative.mp4";
  EXPECT_FALSE(cb::concat_list(built, canvas));
}

}  // namespace combine_order_test
