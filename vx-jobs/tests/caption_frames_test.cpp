// Drawn caption segments on disk and the pruning of the picture folder.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "record_support.hpp"
#include "vx_jobs/caption_frames_json.hpp"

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

}  // namespace caption_frames_test
