#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_layers/layers_keyed.hpp"

namespace layers_keyed_test {

using vx_jobs::layers::Item;
using vx_jobs::layers::Transform;

// A 400 by 200 picture centred at (500, 900), keyed over one second of a
// 48 kHz plan: linear scale 1 -> 3, opacity held at 1.5, x eased from 500.
constexpr std::string_view kItem = R"({"id":7,"kind":"image","at":0,"len":96000,
  "transform":{"x":500,"y":900,"w":400,"h":200,"rotation_deg":10,"opacity":0.8},
  "keyframes":{
    "scale":{"keys":[{"at":48000,"value":3,"ease":"linear"},{"at":0,"value":1,"ease":"linear"}]},
    "opacity":{"keys":[{"at":0,"value":1.5,"ease":"hold"}]},
    "x":{"keys":[{"at":24000,"value":100}]},
    "blur":{"keys":[{"at":0,"value":9}]}}})";

TEST(LayersKeyed, KeyedPropertiesReplaceOrScaleTheItemsOwnAtEachTime) {
  const Item item = recs::ok<Item>(kItem);
  struct Row {
    std::int64_t at;
    Transform want;
  };
  // Scale doubles the size and leaves the centre; opacity stays within 1;
  // rotation has no track and keeps the item's own.
  const Row rows[] = {
      {0, {100, 900, 400, 200, 10, 1, {}}},
      {24000, {100, 900, 800, 400, 10, 1, {}}},
      {48000, {100, 900, 1200, 600, 10, 1, {}}},
  };
  for (const Row& r : rows) EXPECT_EQ(vx_jobs::layers::keyed_transform(item, r.at), r.want) << r.at;

  Item plain = item;
  plain.keyframes.clear();
  EXPECT_EQ(vx_jobs::layers::keyed_transform(plain, 24000), plain.transform);
}

TEST(LayersKeyed, AdaptMovesAReferencePlaceOntoAnotherCanvas) {
  const Transform box{540, 960, 400, 200, 0, 1, {}};
  // A frame-filling picture turned a little is a box like any other.
  const Transform turned{540, 960, 1080, 1920, 5, 1, {}};
  struct Row {
    Transform in;
    double width, height;
    Transform want;
  };
  const Row rows[] = {
      {box, 1080, 1920, box},
      {box, 540, 960, {270, 480, 200, 100, 0, 1, {}}},
      // A wide canvas keeps the box's shape at the smaller of the two ratios.
      {box, 1920, 1080, {960, 540, 225, 112.5, 0, 1, {}}},
      {turned, 1920, 1080, {960, 540, 607.5, 1080, 5, 1, {}}},
      // A picture covering the frame covers the wide one around its focus:
      // the top of the picture stays at the top.
      {{540, 960, 1080, 1920, 0, 1, std::array<double, 2>{0.5, 0.0}},
       1920,
       1080,
       {960, 1706.6666666666667, 1920, 3413.3333333333335, 0, 1, std::array<double, 2>{0.5, 0.0}}},
  };
  for (const Row& r : rows) {
    const Transform got = vx_jobs::layers::adapt(r.in, r.width, r.height);
    EXPECT_DOUBLE_EQ(got.x, r.want.x) << r.width;
    EXPECT_DOUBLE_EQ(got.y, r.want.y) << r.width;
    EXPECT_DOUBLE_EQ(got.w, r.want.w) << r.width;
    EXPECT_DOUBLE_EQ(got.h, r.want.h) << r.width;
    EXPECT_EQ(got.rotation_deg, r.want.rotation_deg);
    EXPECT_EQ(got.cover, r.want.cover);
  }
}

TEST(LayersKeyed, KeyframesAreStampedInMicrosecondsOnTheExportCanvas) {
  const Item item = recs::ok<Item>(kItem);
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  // The product of the third time and a million is past 64 bits; its stamp
  // is not.
  const std::vector<std::int64_t> times{0, 48000, 1'000'000'000'000'000, huge};
  const auto keys = vx_jobs::export_::keyframe_transforms(times, item, {540, 960}, 48000);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].us, 0);
  EXPECT_EQ(keys[1].us, 1'000'000);
  EXPECT_EQ(keys[1].transform, (Transform{50, 450, 600, 300, 10, 1, {}}));
  EXPECT_EQ(keys[2].us, 20'833'333'333'333'333);
  EXPECT_EQ(keys[3].us, 0);

  // A rate of 0 counts as one sample a second; a stamp past 64 bits is 0.
  const auto per_sample = vx_jobs::export_::keyframe_transforms(times, item, {1080, 1920}, 0);
  EXPECT_EQ(per_sample[1].us, 48'000'000'000);
  EXPECT_EQ(per_sample[3].us, 0);
}

}  // namespace layers_keyed_test
