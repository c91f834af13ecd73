// More of what an export gathers: merged clips' pictures on the plan, the
// rendered movies laid over the frame, the draft's sound files as exact
// times and the values stored for one merged clip.

#include <gtest/gtest.h>

#include <limits>

#include "vx_jobs/export_editor_inputs.hpp"

namespace export_editor_inputs_test {

namespace ex = vx_jobs::export_;
namespace cp = vx_jobs::compound;
using vx_core::rational::Rational;

TEST(ExportEditorInputs, MergedPicturesFollowTheClipsInOrder) {
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.keeps = {
      {{0}, {48000}, 0, 1000}, {{96000}, {144000}, 2000, 3000}, {{200000}, {248000}, 4200, 5200}};
  ex::MergedPictureContext context;
  context.plan = &plan;
  context.source.width = 1080;
  context.source.height = 1920;
  context.out_width = 1080;
  context.out_height = 1920;
  context.fps = {25, 1};
  const std::vector<cp::MergedClip> merged = {
      {1, 96000, 144000, {}, {{100000, 110000}}},
      {2, 0, 48000, {}, {}},  // joins nothing that is kept: no picture
      {3, 0, 48000, {}, {{0, 10000}, {210000, 220000}}},
      {4, 0, 48000, {}, {{0, 10000}}},  // no picture name yet
  };
  const std::vector<std::string> names = {"/m/one.mov", "/m/two.mov", "/m/three.mov"};
  const auto got = ex::merged_pictures(merged, names, context);
  std::vector<std::pair<std::string, std::int64_t>> seen;
  for (const auto& p : got) seen.emplace_back(p.video, p.v_in_pts);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"/m/one.mov", 2000}, {"/m/three.mov", 0}, {"/m/three.mov", 4200}}));
  EXPECT_EQ(got[0],
            cp::pictures(plan, context.source, 1080, 1920, {}, merged[0], names[0], {25, 1})[0]);

  ex::MergedPictureContext no_plan;
  EXPECT_TRUE(ex::merged_pictures(merged, names, no_plan).empty());
}

TEST(ExportEditorInputs, MoviesFillTheFrameOrSitWhereTheMainVideoDoes) {
  const std::vector<std::optional<std::string>> names = {"merged 1", std::nullopt, "intro"};
  vx_render::video::Placement place;
  place.x = 0.75;
  place.y = 0.25;
  place.scale = 0.5;
  EXPECT_EQ(ex::movie_inputs(names, "/w", true, place),
            (std::vector<ex::MovieInput>{{"/w/merged 1.mov", 1, 0, 0}, {"/w/intro.mov", 1, 0, 0}}));
  EXPECT_EQ(ex::movie_inputs(names, "/w", false, place),
            (std::vector<ex::MovieInput>{{"/w/merged 1.mov", 0.5, 0.5, 0.5},
                                         {"/w/intro.mov", 0.5, 0.5, 0.5}}));
  EXPECT_TRUE(ex::movie_inputs({}, "/w", false, place).empty());
}

TEST(ExportEditorInputs, EmojiBecomePicturesInWholePixelsAndSeconds) {
  const std::vector<vx_jobs::caption_presets::EmojiPlace> placed = {
      {0, "1f525", 100.5, 200.49, 63.5, 30, 75}, {3, "2764", -10.5, 0, 2.4, 0, 1}};
  const auto got = ex::emoji_pictures(placed, "/emoji", 30);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].path, "/emoji/1f525.png");
  EXPECT_EQ(std::tuple(got[0].x, got[0].y, got[0].size), std::tuple(101, 200, 64));
  EXPECT_DOUBLE_EQ(got[0].start, 1.0);
  EXPECT_DOUBLE_EQ(got[0].end, 2.5);
  EXPECT_EQ(std::tuple(got[1].x, got[1].y, got[1].size), std::tuple(-11, 0, 2));
  EXPECT_DOUBLE_EQ(ex::emoji_pictures(placed, "/emoji", 0)[0].end, 75.0);
}

TEST(ExportEditorInputs, SoundFilesBecomeExactTimesOrTheFirstErrorStops) {
  const std::vector<ex::AudioFile> files = {{"/d/voice.wav", 24000, 72000}, {"/d/sfx.wav", 0, 1}};
  auto got = ex::audio_file_spans(files, 48000);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, (std::vector<ex::AudioSpan>{
                      {"/d/voice.wav", *Rational::make(1, 2), *Rational::make(3, 2)},
                      {"/d/sfx.wav", Rational::integer(0), *Rational::make(1, 48000)}}));

  auto zero = ex::audio_file_spans(files, 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), Rational::make(24000, 0).error().message());
  EXPECT_TRUE(ex::audio_file_spans({}, 0).value().empty());
}

TEST(ExportEditorInputs, ValuesForAMergedClipsKey) {
  const std::vector<std::pair<std::uint64_t, std::string>> pairs = {
      {7, "a"}, {9, "b"}, {7, "c"}, {std::numeric_limits<std::uint64_t>::max(), "d"}};
  EXPECT_EQ(ex::values_for_key(pairs, 7), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ex::values_for_key(pairs, std::numeric_limits<std::uint64_t>::max()),
            (std::vector<std::string>{"d"}));
  EXPECT_TRUE(ex::values_for_key(pairs, 8).empty());
}

}  // namespace export_editor_inputs_test
