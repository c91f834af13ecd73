// The picture layers of one corner render chunk: which items it draws and
// the copies it draws them from, on the chunk's own clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_looks/corner/render_items.hpp"

namespace corner_render_items_test {

namespace render = vx_jobs::corner::render;
namespace layers = vx_render::layers;

layers::Item video_item(double start, double end, double src_in) {
  layers::Item it;
  it.start_s = start;
  it.end_s = end;
  it.source = layers::VideoSource{
      src_in, std::nullopt, std::nullopt, "/media/broll.mp4", {{start + 1, 2, 0.5, 0.5}}};
  return it;
}

TEST(CornerRenderItems, ItemsInChunkKeepThoseShowingAndMoveThemOntoTheChunkClock) {
  struct Row {
    std::string name;
    layers::Item item;
    bool drawn;
    double start, end, seek;  // of the chunk's copy
  };
  layers::Item still;
  still.start_s = 2;
  still.end_s = 12;
  still.source = layers::ImageSource{std::nullopt, "/media/logo.png"};
  layers::Item frames;
  frames.start_s = 4;
  frames.end_s = 30;
  frames.source = layers::DrawnSource{true, 1, std::nullopt, "/work/frames.ffconcat"};
  const std::vector<Row> rows = {
      {"inside the chunk", video_item(12, 14, 3), true, 2, 4, 3},
      {"already showing", video_item(5, 15, 3), true, 0, 5, 8},
      {"ends at the chunk's start", video_item(2, 10, 0), false, 0, 0, 0},
      {"starts at the chunk's end", video_item(20, 25, 0), false, 0, 0, 0},
      {"still picture", still, true, 0, 2, 0},
      {"drawn frames", frames, true, 0, 20, 7},
  };
  for (const auto& r : rows) {
    const std::vector<layers::Item> one{r.item};
    const auto got = render::items_in_chunk(one, 10, 20);
    ASSERT_EQ(got.size(), r.drawn ? 1u : 0u) << r.name;
    if (!r.drawn) continue;
    EXPECT_DOUBLE_EQ(got[0].start_s, r.start) << r.name;
    EXPECT_DOUBLE_EQ(got[0].end_s, r.end) << r.name;
    if (const auto* v = std::get_if<layers::VideoSource>(&got[0].source)) {
      EXPECT_DOUBLE_EQ(v->src_in_s, r.seek) << r.name;
      ASSERT_EQ(v->zoom.size(), 1u);
      EXPECT_DOUBLE_EQ(v->zoom[0].t_s, r.item.start_s + 1 - 10) << r.name;
    }
    if (const auto* d = std::get_if<layers::DrawnSource>(&got[0].source)) {
      EXPECT_DOUBLE_EQ(d->seek_s, r.seek) << r.name;
    }
  }
}

TEST(CornerRenderItems, ChunkCopyOpensItsSourceWhereTheChunkMeetsIt) {
  // Two chunks of one render draw the same footage seamlessly: the second
  // enters the file where the first stopped.
  const std::vector<layers::Item> items{video_item(4, 16, 1)};
  const auto first = render::items_in_chunk(items, 0, 10);
  const auto second = render::items_in_chunk(items, 10, 20);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(
      layers::input_args(first),
      (std::vector<std::string>{"-ss", "1.000000", "-t", "13.000000", "-i", "/media/broll.mp4"}));
  EXPECT_EQ(
      layers::input_args(second),
      (std::vector<std::string>{"-ss", "7.000000", "-t", "7.000000", "-i", "/media/broll.mp4"}));
}

}  // namespace corner_render_items_test
