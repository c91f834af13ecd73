// The value tree of an evaluated state, which enters render cache keys.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_animate/state_json.hpp"

namespace state_test {

using namespace vx_animate;

TEST(AnimStateJson, EveryKeyWritten) {
  AnimState rest;
  EXPECT_EQ(recs::compact(rest),
            R"({"dx":0.0,"dy":0.0,"scale_x":1.0,"scale_y":1.0,"rotation":0.0,"rot_x":0.0,)"
            R"("rot_y":0.0,"perspective":0.0,"skew_x":0.0,"skew_y":0.0,"opacity":1.0,"blur":0.0,)"
            R"("pivot":[0.5,0.5],"clip":null,"glitch":null,"shimmer":null,"hue":0.0,)"
            R"("reveal":1.0,"block":null})");
  AnimState s;
  s.dx = std::numeric_limits<double>::quiet_NaN();
  s.clip = ClipState{ClipShape::RandomBars, 0.25, Dir::DownRight, Axis::Y, Shape::Box, 0.1, 12, 3};
  s.glitch = GlitchState{0.5, 2, 9};
  s.block = 4;
  const std::string tree = recs::tree_text(s);
  EXPECT_NE(tree.find(R"("dx":null)"), std::string::npos) << tree;
  EXPECT_NE(tree.find(R"("clip":{"axis":"y","bands":12,"dir":"down_right","iris":"box",)"
                      R"("open":0.25,"seed":3,"shape":"random_bars","soft":0.1})"),
            std::string::npos)
      << tree;
  EXPECT_NE(tree.find(R"("glitch":{"rgb":0.5,"seed":9,"slice":2.0})"), std::string::npos) << tree;
  EXPECT_NE(tree.find(R"("block":4.0)"), std::string::npos) << tree;
}

}  // namespace state_test
