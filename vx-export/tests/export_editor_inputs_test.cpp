// More of what an export gathers: merged clips' pictures on the plan, the
// rendered movies laid over the frame, the draft's sound files as exact
// times, the values stored for one merged clip, the pictures drawn for
// merged clips and transitions, and the items and places editors take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_export/export_editor_inputs.hpp"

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

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
namespace lt = vx_jobs::layer_transitions;

ly::Item still(const fs::path& path, double start, double end, double w = 64, double h = 48) {
  ly::Item i;
  i.source = ly::ImageSource{std::nullopt, path};
  i.start_s = start;
  i.end_s = end;
  i.x = w / 2;
  i.y = h / 2;
  i.w = w;
  i.h = h;
  return i;
}

ly::Item drawn(const fs::path& path, bool glass) {
  ly::Item i = still(path, 0, 1);
  i.source = ly::DrawnSource{
      false, 0, glass ? std::optional(ly::Glass{"/g.png", "#ffffff", 8, 0.5}) : std::nullopt, path};
  return i;
}

fs::path source_of(const ly::Item& item) {
  return std::visit([](const auto& s) { return s.path; }, item.source);
}

std::vector<fs::path> sources(std::span<const ly::Item> items) {
  std::vector<fs::path> out;
  for (const auto& i : items) out.push_back(source_of(i));
  return out;
}

fs::path png(const fs::path& path, const char* colour) {
  vx_acoustic::testing::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  std::string("color=c=") + colour + ":s=16x16", "-frames:v", "1",
                                  path.string()});
  return path;
}

cp::DrawContext draw_context(const fs::path& folder) {
  static const auto tools = support::media_tools();
  return {folder, &tools, 64, 48, 30, 1, 48000, nullptr};
}

std::size_t movies_in(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(
      fs::directory_iterator(folder),
      [](const fs::directory_entry& e) { return e.path().extension() == ".mov"; }));
}

// Merged clips and transitions drawn by the real ffmpeg, in order, until
// the first that cannot be drawn.
TEST(ExportEditorInputs, VideoInputsDrawnInOrderUntilTheFirstFailure) {
  vx_acoustic::testing::TempDir dir;
  const auto red = png(dir / "red.png", "red");
  const auto blue = png(dir / "blue.png", "blue");
  auto clip = [&](std::uint64_t id, const fs::path& picture) {
    cp::MergedClip m;
    m.id = id;
    m.start = 48000;
    m.end = 96000;
    m.under = {still(picture, 1, 2)};
    return m;
  };
  struct Row {
    const char* name;
    std::vector<cp::MergedClip> clips;
    std::size_t drawn;  // pictures, or files left when it fails
    bool fails;
  };
  const std::vector<Row> rows = {
      {"no merged clips", {}, 0, false},
      {"two clips", {clip(4, red), clip(9, blue)}, 2, false},
      {"the second fails", {clip(5, red), clip(6, dir / "missing.png"), clip(7, blue)}, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto ctx = draw_context(dir / row.name);
    const auto got = ex::merged_clip_pictures(ctx, row.clips, {});
    if (row.fails) {
      ASSERT_FALSE(got);
      EXPECT_FALSE(got.error().empty());
      // The first clip is drawn; the third never is.
      EXPECT_EQ(movies_in(ctx.folder), row.drawn) << got.error();
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->size(), row.drawn);
    for (std::size_t k = 0; k < got->size(); ++k) {
      EXPECT_EQ((*got)[k].id, row.clips[k].id);
      EXPECT_EQ((*got)[k].file, cp::picture(ctx, row.clips[k], std::nullopt).value());
    }
    const auto named = ex::value_and_name(*got);
    ASSERT_EQ(named.size(), got->size());
    if (!named.empty()) {
      EXPECT_EQ(named[1], std::pair((*got)[1].id, (*got)[1].file.string()));
    }
  }

  const auto ctx = draw_context(dir / "transitions");
  lt::PlacedTransition t;
  t.transition.kind = vx_render::transitions::Kind::Dissolve;
  t.transition.frames_a = 6;
  t.transition.frames_b = 6;
  t.t0 = 48000;
  t.t1 = 72000;
  t.t2 = 57600;
  const std::vector<lt::PlacedTransition> placed = {t, t, t};
  const std::vector<std::optional<ex::ItemPair>> pairs = {
      std::pair(still(red, 0, 2), still(blue, 1.5, 4)), std::nullopt,
      std::pair(still(red, 0, 2), still(dir / "gone.png", 1.5, 4))};
  auto first_two = ex::transition_pictures(ctx, placed, std::span(pairs).first(2));
  ASSERT_TRUE(first_two) << first_two.error();
  ASSERT_EQ(first_two->size(), 2u);
  EXPECT_EQ((*first_two)[0], lt::picture(ctx, t, pairs[0]->first, pairs[0]->second).value());
  EXPECT_EQ((*first_two)[1], std::nullopt);
  auto failed = ex::transition_pictures(ctx, placed, pairs);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("drawing its second item: ")) << failed.error();
}

TEST(ExportEditorInputs, EditorInputs) {
  // The main video's place per run as an offset from the frame's middle.
  struct PlaceRow {
    std::optional<vx_jobs::transform::Place> run;
    ex::EditorPlace want;
  };
  const std::vector<PlaceRow> places = {
      {std::nullopt, {0, 0, 1, 0, 1}},
      {vx_jobs::transform::Place{0.75, 0.25, 0.5, {}, {}, 0}, {270, -480, 0.5, 0, 1}},
      // A quarter turn turns the offset with it.
      {vx_jobs::transform::Place{0.75, 0.5, 2, {}, {}, 90}, {0, 480, 2, 90, 1}},
  };
  for (const PlaceRow& row : places) {
    const auto got = ex::main_places_for_editor(std::span(&row.run, 1), 1080, 1920);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].x, row.want.x, 1e-9);
    EXPECT_NEAR(got[0].y, row.want.y, 1e-9);
    EXPECT_EQ(std::tuple(got[0].scale, got[0].rotation_deg, got[0].opacity),
              std::tuple(row.want.scale, row.want.rotation_deg, row.want.opacity));
  }

  // Text boxes walked group by group; the glass note once, only with glass.
  const std::vector<std::vector<ly::Item>> groups = {
      {still("/p/a.png", 0, 1), drawn("/t/1.png", false)},
      {drawn("/t/2.png", true), still("/p/b.png", 0, 1)},
      {drawn("/t/3.png", true)}};
  const auto boxes = ex::text_box_items(groups);
  EXPECT_EQ(sources(boxes), (std::vector<fs::path>{"/t/1.png", "/t/2.png", "/t/3.png"}));
  EXPECT_EQ(ex::frosted_glass_note(boxes), std::string(ex::kFrostedGlassNote));
  EXPECT_EQ(ex::frosted_glass_note(std::span(boxes).first(1)), std::nullopt);

  // Photos on the frame: the full-frame picture, then the photo in its box.
  const std::vector<fs::path> files = {"/ph/0.png", "/ph/1.png"};
  const std::vector<vx_jobs::photos::Shown> shown = {{1.5, 3, 1, {100, 200, 300, 400, 10}},
                                                     {4, 5, 7, {}}};
  const std::vector<ly::Item> lead = {still("/lead.png", 0, 9)};
  const std::vector<ly::Item> trail = {still("/trail.png", 0, 9)};
  const auto items = ex::placed_photo_items(lead, shown, trail, {"/full.png", files, 1080, 1920});
  EXPECT_EQ(sources(items), (std::vector<fs::path>{"/lead.png", "/full.png", "/ph/1.png",
                                                   "/full.png", "/trail.png"}));
  EXPECT_EQ(
      std::tuple(items[1].start_s, items[1].end_s, items[1].x, items[1].y, items[1].w, items[1].h),
      std::tuple(1.5, 3.0, 540.0, 960.0, 1080.0, 1920.0));
  EXPECT_EQ(std::tuple(items[2].start_s, items[2].end_s, items[2].x, items[2].y, items[2].w,
                       items[2].h, items[2].rotation_deg),
            std::tuple(1.5, 3.0, 100.0, 200.0, 300.0, 400.0, 10.0));

  vx_jobs::combine::BuiltClip built;
  built.path = "/rec/one.mov";
  built.media.size = 42;
  const auto inputs = ex::clip_inputs(std::span(&built, 1));
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].first, built.media);
  EXPECT_EQ(inputs[0].second, "/rec/one.mov");
}

TEST(ExportEditorInputs, FiltersAndMaps) {
  using vx_jobs::transform::Place;
  const std::vector<std::optional<Place>> places = {Place{0.1}, std::nullopt, Place{0.3},
                                                    Place{0.4}};
  vx_jobs::layers::KeyedMain keyed;
  keyed.clips.resize(3);
  keyed.clips[0].keep = 2;
  keyed.clips[1].keep = 1;
  keyed.clips[2].keep = 9;  // beyond the runs: nothing to leave out
  EXPECT_EQ(
      ex::places_skipping_runs(places, keyed),
      (std::vector<std::optional<Place>>{Place{0.1}, std::nullopt, std::nullopt, Place{0.4}}));

  struct Row {
    std::optional<int> first, second;
    std::vector<int> want;
  };
  for (const Row& row : std::vector<Row>{
           {1, 2, {1, 2}}, {std::nullopt, 2, {2}}, {1, std::nullopt, {1}}, {{}, {}, {}}})
    EXPECT_EQ(ex::present_values(row.first, row.second), row.want);

  struct Entry {
    std::optional<std::string> text;
  };
  const std::vector<Entry> entries = {{"b"}, {}, {"c"}};
  EXPECT_EQ(ex::present_texts<Entry>("a", entries, &Entry::text),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ex::present_texts<Entry>(std::nullopt, entries, &Entry::text),
            (std::vector<std::string>{"b", "c"}));

  // Items by group and index, or extra items by id; any miss loses the pair.
  lt::Groups groups;
  groups[0] = {still("/g0.png", 0, 1)};
  groups[2] = {still("/g2a.png", 0, 1), still("/g2b.png", 0, 1)};
  const std::vector<lt::ExtraItem> extra = {{cp::Group::OnTop, 0, still("/x.png", 0, 1)}};
  const std::map<std::uint64_t, std::size_t> ids = {{77, 0}, {78, 5}};
  auto transition = [](std::optional<lt::ItemRef> a, std::optional<lt::ItemRef> b) {
    lt::PlacedTransition t;
    t.first = a;
    t.second = b;
    return t;
  };
  const std::vector<lt::PlacedTransition> placed = {
      transition(lt::InGroup{0, 0}, lt::InGroup{2, 1}),
      transition(lt::InGroup{2, 0}, lt::Extra{77}),
      transition(lt::InGroup{1, 0}, lt::InGroup{0, 0}),  // an empty group
      transition(lt::Extra{78}, lt::InGroup{0, 0}),      // an id past the extra items
      transition(lt::Extra{79}, lt::InGroup{0, 0}),      // an unknown id
      transition(std::nullopt, lt::InGroup{0, 0}),
  };
  std::vector<std::optional<std::pair<fs::path, fs::path>>> got;
  for (const auto& pair : ex::transition_item_pairs(placed, groups, extra, ids))
    got.push_back(pair ? std::optional(std::pair(source_of(pair->first), source_of(pair->second)))
                       : std::nullopt);
  EXPECT_EQ(got, (std::vector<std::optional<std::pair<fs::path, fs::path>>>{
                     std::pair<fs::path, fs::path>("/g0.png", "/g2b.png"),
                     std::pair<fs::path, fs::path>("/g2a.png", "/x.png"), std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace export_editor_inputs_test
