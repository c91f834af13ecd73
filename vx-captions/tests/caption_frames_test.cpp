// Drawn caption segments on disk and the pruning of the picture folder.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "record_support.hpp"
#include "vx_captions/caption_frames_json.hpp"

namespace caption_frames_test {

using namespace vx_jobs::caption_frames;
namespace fs = std::filesystem;

TEST(CaptionFrames, DrawnSegments) {
  recs::TempDir dir;
  EXPECT_FALSE(load_drawn(dir.path(), "seg1"));

  recs::write_file(dir.path() / "pics" / "a.png", "png");
  Drawn drawn{{"a.png", std::nullopt}};
  ASSERT_TRUE(save_drawn(dir.path(), "seg1", drawn));
  EXPECT_EQ(recs::read_file(dir.path() / "segs" / "seg1.json"), R"({"pics":["a.png",null]})");
  EXPECT_EQ(load_drawn(dir.path(), "seg1"), drawn);

  ASSERT_TRUE(save_drawn(dir.path(), "nulls", {{std::nullopt, std::nullopt}}));
  EXPECT_TRUE(load_drawn(dir.path(), "nulls"));

  recs::write_file(dir.path() / "segs" / "extra.json", R"({"pics":["a.png"],"v":2})");
  EXPECT_TRUE(load_drawn(dir.path(), "extra"));
  recs::write_file(dir.path() / "segs" / "broken.json", R"({"pics":)");
  EXPECT_FALSE(load_drawn(dir.path(), "broken"));
  recs::write_file(dir.path() / "segs" / "escape.json", R"({"pics":["../segs/seg1.json"]})");
  EXPECT_FALSE(load_drawn(dir.path(), "escape"));
  EXPECT_FALSE(save_drawn(dir.path(), "../x", drawn));

  fs::remove(dir.path() / "pics" / "a.png");
  EXPECT_FALSE(load_drawn(dir.path(), "seg1"));
  EXPECT_EQ(recs::err<Drawn>("{}"), "missing field `pics`");
}

TEST(CaptionFrames, PrunesTheOldestPictures) {
  recs::TempDir dir;
  auto pics = dir.path() / "pics";
  fs::create_directories(pics);
  auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 8; ++i) {
    auto p = pics / ("p" + std::to_string(i) + ".png");
    std::ofstream(p) << i;
    fs::last_write_time(p, base + std::chrono::seconds(i));
  }
  EXPECT_EQ(prune_pics(dir.path(), 8), 0u);
  EXPECT_EQ(prune_pics(dir.path(), 6), 2u);
  EXPECT_FALSE(fs::exists(pics / "p0.png"));
  EXPECT_FALSE(fs::exists(pics / "p1.png"));
  EXPECT_TRUE(fs::exists(pics / "p2.png"));
  EXPECT_EQ(prune_pics(dir.path() / "none"), 0u);
}

TEST(CaptionFrames, FrameStateKeys) {
  const FrameRate fps30{30, 1};
  recs::TempDir dir;
  recs::write_file(dir.path() / "logo.png", "png bytes");
  const PlacedPicture pics[] = {{(dir.path() / "logo.png").string(), {1, 2, 3}, 0.5, 1.0},
                                {(dir.path() / "gone.png").string(), {0, 0, 0}, 2.0, 1.0}};
  const PlacedPicture none[1] = {};
  auto spans = placed_picture_spans(pics, std::span(none, 0), fps30);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].first, 15u);
  EXPECT_EQ(spans[0].last, 31u);
  EXPECT_EQ(spans[0].key.size(), 16u + std::string("@1,2,3").size());
  EXPECT_EQ(spans[0].key.substr(16), "@1,2,3");
  EXPECT_EQ(spans[1].key, "@0,0,0");  // unreadable: no hash yet
  EXPECT_EQ(spans[1].last, spans[1].first);
  EXPECT_EQ(pictures_at_frame(spans, 31), std::vector<PictureSpan>{spans[0]});
  EXPECT_TRUE(pictures_at_frame(spans, 32).empty());

  EXPECT_EQ(frame_at_ms(fps30, 0), 0u);
  EXPECT_EQ(frame_at_ms(fps30, 34), 2u);  // frame 1 starts at 33 ms
  EXPECT_EQ(frame_at_ms({30000, 1001}, 1001), 30u);

  const std::vector<std::string> names = {"0", "1"};
  const Cue still{"Default,,hello", 0, 0, 1000, false};
  const Cue moving{"Pop,,{\\t(0,80,\\fscx120)}hi", 1, 500, 900,
                   moving_text("{\\t(0,80,\\fscx120)}hi")};
  const Cue cues[] = {still, moving};
  EXPECT_EQ(cues_at_frame(cues, fps30, 100, 0), std::vector<Cue>{still});
  EXPECT_EQ(cues_at_frame(cues, fps30, 100, 15).size(), 2u);
  EXPECT_EQ(cues_at_frame(cues, fps30, 10, 15).size(), 0u);  // past the last frame
  const std::size_t no_moving[1] = {};
  EXPECT_EQ(cue_line(still, names, std::span(no_moving, 0), fps30, 3), "0|Default,,hello");
  EXPECT_EQ(cue_line(still, names, std::span(no_moving, 0), fps30, 9), "0|Default,,hello");
  EXPECT_EQ(cue_line(moving, names, std::span(no_moving, 0), fps30, 18),
            "1|Pop,,{\\t(0,80,\\fscx120)}hi|100|400");
  EXPECT_NE(cue_line(moving, names, std::span(no_moving, 0), fps30, 19),
            cue_line(moving, names, std::span(no_moving, 0), fps30, 18));
  const std::size_t style0_moves[] = {0};
  EXPECT_EQ(cue_line(still, names, style0_moves, fps30, 3), "0|Default,,hello|100|1000");
  EXPECT_FALSE(moving_text("plain {\\b1}text"));

  const std::vector<std::string> texts = {"Style: a", "Style: b", "extra"};
  auto lines = style_lines(texts, names);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("0:", 0), 0u);
  EXPECT_EQ(lines[0].size(), 18u);
  EXPECT_NE(lines[0].substr(2), lines[1].substr(2));
}

TEST(CaptionFrames, SegmentsAndSelection) {
  recs::TempDir dir;
  recs::write_file(dir.path() / "pics" / "a.png", "png");
  ASSERT_TRUE(save_drawn(dir.path(), "done", {{"a.png"}}));
  const Segment segs[] = {{"done", 0, 3, true}, {"new", 5, 5, true}, {"one", 9, 0, false}};
  EXPECT_EQ(segments_to_draw(segs, dir.path()), (std::vector<Segment>{segs[1], segs[2]}));
  EXPECT_EQ(segment_frames(segs), (std::vector<std::uint64_t>{0, 1, 2, 9}));
  EXPECT_EQ(segment_pictures({4, 7}, {{4, "x.png"}, {6, "y.png"}}),
            (std::vector<std::optional<std::string>>{"x.png", std::nullopt, "y.png"}));

  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {{10, 10}, {12, 20}, {25, 30}};
  auto terms = select_terms(ranges, 10);
  EXPECT_EQ(terms, (std::vector<std::string>{"eq(n,0)", "between(n,2,10)", "between(n,15,20)"}));
  EXPECT_EQ(balanced_sum(terms), "(eq(n,0)+(between(n,2,10)+between(n,15,20)))");
  EXPECT_EQ(balanced_sum(std::span(terms).first(1)), "eq(n,0)");

  auto files = picture_files(dir.path() / "pics");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second.filename(), "a.png");
  EXPECT_TRUE(picture_files(dir.path() / "none").empty());
}

}  // namespace caption_frames_test
