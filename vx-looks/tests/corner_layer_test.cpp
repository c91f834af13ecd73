// The speaker layer's face boxes and transforms, and the cut-out's
// description that lists a face per frame.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_looks/corner/cutout.hpp"
#include "vx_looks/corner/cutout_json.hpp"
#include "vx_looks/corner/layer_json.hpp"

namespace corner_layer_test {

using vx_jobs::corner::cutout::Cut;
using vx_jobs::corner::layer::Face;
using vx_jobs::corner::layer::Xf;

TEST(CornerLayerJson, ReadingRules) {
  using recs::outcome;
  recs::expect_outcomes({
      {&outcome<Face>, R"({"x":0.25,"y":0,"w":0.5,"h":1,"xx":3})",
       R"(= {"x":0.25,"y":0.0,"w":0.5,"h":1.0})"},
      {&outcome<Face>, "[0.25,0,0.5,1]", R"(= {"x":0.25,"y":0.0,"w":0.5,"h":1.0})"},
      {&outcome<Face>, R"({"x":0.25,"y":0,"w":0.5})", "missing field `h` at line 1 column 24"},
      {&outcome<Xf>, R"({"s":1,"tx":-12.5,"ty":40})",
       R"(= {"s":1.0,"tx":-12.5,"ty":40.0,"base":0.6})"},
      {&outcome<Xf>, "[1,0,0]", R"(= {"s":1.0,"tx":0.0,"ty":0.0,"base":0.6})"},
      {&outcome<Xf>, "[1,0]",
       "invalid length 2, expected struct Xf with 4 elements at line 1 column 5"},
      {&outcome<Xf>, R"({"tx":0,"ty":0})", "missing field `s` at line 1 column 15"},
      {&outcome<Cut>,
       R"({"frames":2,"fps":[30000,1001],"faces":[null,[0.25,0.1,0.5,0.4]],"seconds":3.5,)"
       R"("workers":4})",
       R"(= {"frames":2,"fps":[30000,1001],"faces":[null,{"x":0.25,"y":0.1,"w":0.5,"h":0.4}],)"
       R"("seconds":3.5,"workers":4})"},
      {&outcome<Cut>, R"({"frames":-1,"fps":[30,1],"faces":[],"seconds":0,"workers":1})",
       "invalid value: integer `-1`, expected usize at line 1 column 12"},
      {&outcome<Cut>, R"({"frames":0,"fps":[30],"faces":[],"seconds":0,"workers":1})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 22"},
      {&outcome<Cut>, R"({"frames":0,"fps":[29.97,1],"faces":[],"seconds":0,"workers":1})",
       "invalid type: floating point `29.97`, expected i64 at line 1 column 24"},
      {&outcome<Cut>, R"({"frames":0,"fps":[30,1],"faces":[],"seconds":0})",
       "missing field `workers` at line 1 column 48"},
  });
}

using CutFiles = support::TempDir;

TEST_F(CutFiles, ADescriptionThatDoesNotReadMeansCuttingAgain) {
  namespace cutout = vx_jobs::corner::cutout;
  const auto folder = cutout::cut_folder(dir_, "k9");
  EXPECT_EQ(folder, dir_ / "corner" / "cut_k9");
  EXPECT_EQ(cutout::load(dir_, "k9"), std::nullopt);
  support::write(folder / "cut.json",
                 R"({"frames":1,"fps":[25,1],"faces":[null],"seconds":1,"workers":2})");
  // A description without its masks is no cut-out either.
  EXPECT_EQ(cutout::load(dir_, "k9"), std::nullopt);
  support::write(folder / "masks.mkv", "m");
  EXPECT_EQ(cutout::load(dir_, "k9"), (Cut{1, {25, 1}, {std::nullopt}, 1.0, 2}));
  support::write(folder / "cut.json", R"({"frames":1})");
  EXPECT_EQ(cutout::load(dir_, "k9"), std::nullopt);
}

}  // namespace corner_layer_test
