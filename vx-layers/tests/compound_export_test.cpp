// Merged clips in an export: their items put into the render's groups, the
// captions shared out between the main render and each merged clip, where
// their pictures replace the main video, the preview copy with its
// transparency (real ffmpeg), and the clearing of pictures no longer used.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_layers/compound.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"

namespace compound_export_test {

namespace fs = std::filesystem;
namespace cp = vx_jobs::compound;
namespace fx = vx_acoustic::testing;
using Groups = std::array<std::vector<std::string>, 3>;

TEST(MergedClips, ItemsGoInFrontOfTheItemAtTheirIndex) {
  struct Case {
    std::vector<cp::Placed<std::string>> entries;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{{cp::Group::OnTop, 1, "X"}, {cp::Group::OnTop, 2, "Y"}}, {"a", "X", "b", "Y", "c"}},
      {{{cp::Group::OnTop, 5, "X"}, {cp::Group::OnTop, 0, "Y"}}, {"Y", "a", "b", "c", "X"}},
      {{{cp::Group::OnTop, 1, "E"}, {cp::Group::OnTop, 1, "F"}}, {"a", "F", "E", "b", "c"}},
  };
  for (const auto& c : cases) {
    Groups groups{{{"u"}, {}, {"a", "b", "c"}}};
    cp::place_in(groups, c.entries);
    EXPECT_EQ(groups[2], c.want);
    EXPECT_EQ(groups[0], std::vector<std::string>{"u"});
  }
  Groups groups;
  cp::place_in(groups, std::vector<cp::Placed<std::string>>{{cp::Group::UnderCaptions, 0, "m"}});
  EXPECT_EQ(groups[1], std::vector<std::string>{"m"});
}

const char* kHeader =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nStyle: Default,Arial,40\n\n[Events]\n";

std::string line(const char* start, const char* end, const char* text) {
  return std::string("Dialogue: 0,") + start + "," + end + ",Default,,0,0,0,," + text + "\n";
}

TEST(MergedClips, CaptionScriptsCutByTheLinesMiddleTimes) {
  // Clip 7 holds seconds [2, 4).
  const cp::Classifier classify = [](double t) -> std::optional<std::uint64_t> {
    if (2 <= t && t < 4) return 7;
    return std::nullopt;
  };
  const std::string text = std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "before") +
                           line("0:00:02.50", "0:00:03.00", "inside") +
                           line("0:00:03.00", "0:00:05.00", "ends at 4, middle at 4") +
                           "Dialogue: 0,bad,0:00:03.00,Default,,0,0,0,,untimed\n" +
                           line("0:00:03.50", "0:00:03.90", "inside too");
  auto cut = cp::split_ass(text, classify);
  EXPECT_EQ(cut.main, std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "before") +
                          line("0:00:03.00", "0:00:05.00", "ends at 4, middle at 4") +
                          "Dialogue: 0,bad,0:00:03.00,Default,,0,0,0,,untimed\n");
  ASSERT_EQ(cut.parts.size(), 1u);
  EXPECT_EQ(cut.parts[0].first, 7u);
  EXPECT_EQ(cut.parts[0].second, std::string(kHeader) +
                                     "Dialogue: 0,bad,0:00:03.00,Default,,0,0,0,,untimed\n" +
                                     line("0:00:02.50", "0:00:03.00", "inside") +
                                     line("0:00:03.50", "0:00:03.90", "inside too"));
  EXPECT_TRUE(cp::split_ass(std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "x"), classify)
                  .parts.empty());
}

TEST(MergedClips, ExportCaptionsSharedOut) {
  fx::TempDir dir;
  vx_render::video::Subtitles captions;
  captions.ass = dir / "captions.ass";
  captions.behind_ass = dir / "behind.ass";
  support::write(captions.ass, std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "main") +
                                   line("0:00:02.00", "0:00:03.00", "merged"));
  support::write(*captions.behind_ass, std::string(kHeader) +
                                           line("0:00:00.00", "0:00:01.00", "behind main") +
                                           line("0:00:02.00", "0:00:03.00", "behind merged"));
  captions.pictures = {{dir / "a.png", 0, 0, 10, 0.0, 1.0}, {dir / "b.png", 0, 0, 10, 2.0, 3.0}};
  // Merged clip 3 joins clips 1 to 2, placed over seconds 2 to 4; clip 2 is
  // not admitted and so does not stretch the span.
  const std::vector<cp::MergedClip> merged = {{3, 96000, 192000, {{1, 2}}, {}}};
  const std::vector<cp::PlacedClip> placed = {
      {0, true, 0, 96000}, {1, true, 96000, 192000}, {2, false, 192000, 480000}};
  const fs::path work = dir / "work";
  auto split = cp::split(captions, merged, placed, 48000, work, "x");
  ASSERT_TRUE(split) << split.error();
  EXPECT_EQ(split->rest.ass, work / "x_rest.ass");
  EXPECT_EQ(support::read(split->rest.ass),
            std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "main"));
  EXPECT_EQ(split->rest.behind_ass, work / "x_behind_rest.ass");
  EXPECT_EQ(support::read(*split->rest.behind_ass),
            std::string(kHeader) + line("0:00:00.00", "0:00:01.00", "behind main"));
  ASSERT_EQ(split->rest.pictures.size(), 1u);
  EXPECT_EQ(split->rest.pictures[0].path, dir / "a.png");
  ASSERT_EQ(split->merged.size(), 1u);
  EXPECT_EQ(split->merged[0].first, 3u);
  const auto& own = split->merged[0].second;
  EXPECT_EQ(own.ass, work / "x_m3.ass");
  EXPECT_EQ(support::read(own.ass),
            std::string(kHeader) + line("0:00:02.00", "0:00:03.00", "merged"));
  EXPECT_FALSE(own.behind_ass);
  ASSERT_EQ(own.pictures.size(), 1u);
  EXPECT_EQ(own.pictures[0].path, dir / "b.png");
  // The behind line inside the merged clip is in no file.
  for (const auto& entry : fs::directory_iterator(work))
    EXPECT_EQ(support::read(entry.path()).find("behind merged"), std::string::npos);

  // No admitted clip in any range: the captions as they were.
  auto unchanged = cp::split(captions, merged, {}, 48000, work, "y");
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->rest.ass, captions.ass);
  EXPECT_TRUE(unchanged->merged.empty());
  captions.ass = dir / "gone.ass";
  auto missing = cp::split(captions, merged, placed, 48000, work, "z");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("reading the captions: ")) << missing.error();
}

TEST(MergedClips, PicturesOnTheKeepsTheyCover) {
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.keeps = {
      {{0}, {48000}, 0, 1000}, {{96000}, {144000}, 2000, 3000}, {{200000}, {248000}, 4200, 5200}};
  vx_core::schema::media::VideoInfo source;
  source.width = 1920;
  source.height = 1080;
  source.rotation_deg = 90;  // shown as 1080 × 1920: nothing to crop for a portrait frame
  cp::MergedClip merged{1, 50000, 100000, {}, {{40000, 100000}, {120000, 130000}}};
  auto got = cp::pictures(plan, source, 1080, 1920, {}, merged, "/m/p.mov", {25, 1});
  // At 25 fps a frame is 1920 samples: 50000 snaps down to 49920.
  EXPECT_EQ(cp::snapped_start(50000, 48000, {25, 1}), 49920);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0],
            (vx_core::schema::plan::MergedPicture{0, 1000, "/m/p.mov", -49920, 0, 0, 1080, 1920}));
  EXPECT_EQ(got[1].from, 48000 - 49920);
  // Unturned, the landscape source is cut to a portrait window in its middle.
  source.rotation_deg = 0;
  got = cp::pictures(plan, source, 1080, 1920, {}, merged, "/m/p.mov", {25, 1});
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(std::tuple(got[0].x, got[0].y, got[0].w, got[0].h), std::tuple(656, 0, 608u, 1080u));
}

TEST(MergedClips, PreviewCopyKeepsTransparencyAndPruneClears) {
  fx::TempDir dir;
  const fs::path merged = dir / "job" / "merged";
  fs::create_directories(merged);
  const fs::path picture = merged / "0123456789abcdef01234567.mov";
  fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "color=c=red@0.5:s=64x48:r=25:d=1,format=rgba", "-c:v", "prores_ks", "-profile:v",
                "4444", "-pix_fmt", "yuva444p10le", picture.string()});
  auto preview = cp::preview_copy(support::media_tools(), picture);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(*preview, merged / "0123456789abcdef01234567.preview.mov");
  auto probed = vx_media::probe::probe(support::media_tools(), *preview, nullptr);
  ASSERT_TRUE(probed && probed->video);
  EXPECT_EQ(probed->video->codec, "prores");
  // The half-transparent red comes through with its alpha.
  vx_media::sidecar::RunOptions options;
  options.stage = "checking";
  auto pixel = support::media_tools().run(vx_media::sidecar::Tool::Ffmpeg,
                                          {"-v", "error", "-i", preview->string(), "-frames:v", "1",
                                           "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
                                          options);
  ASSERT_TRUE(pixel && pixel->stdout_bytes.size() == 64u * 48u * 4u);
  EXPECT_NEAR(static_cast<unsigned char>(pixel->stdout_bytes[3]), 128, 3);
  EXPECT_GT(static_cast<unsigned char>(pixel->stdout_bytes[0]), 200);
  EXPECT_EQ(probed->video->nb_frames, 25u);
  // Made once: a second ask returns the same file untouched.
  const auto made = fs::last_write_time(*preview);
  EXPECT_EQ(cp::preview_copy(support::media_tools(), picture), preview);
  EXPECT_EQ(fs::last_write_time(*preview), made);
  EXPECT_FALSE(cp::preview_copy(support::media_tools(), merged / "gone.mov"));

  support::write(merged / "0123456789abcdef01234567.captions.mov", "c");
  support::write(merged / "old.mov", "o");
  support::write(merged / "old.preview.mov", "o");
  cp::prune(dir / "job", std::vector<fs::path>{picture});
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(merged)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"0123456789abcdef01234567.captions.mov",
                                            "0123456789abcdef01234567.mov",
                                            "0123456789abcdef01234567.preview.mov"}));
  cp::prune(dir / "nothing here", std::vector<fs::path>{});  // no folder: nothing happens
}

}  // namespace compound_export_test
