// The animation module's render steps: covers, zoom windows, flash warnings
// and baked editor keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_jobs/animate.hpp"

namespace animate_helpers_test {

using namespace vx_jobs::animate;
using vx_animate::AnimState;
using vx_animate::ClipShape;
using vx_animate::ClipState;

AnimState state(double opacity, std::optional<ClipState> clip = std::nullopt) {
  AnimState s;
  s.opacity = opacity;
  s.clip = clip;
  return s;
}

TEST(AnimateHelpers, StatesThatNeedACoverOrAZoom) {
  ClipState open_rest{ClipShape::Rest, 0.2};
  ClipState opening{ClipShape::Iris, 0.5};
  ClipState full{ClipShape::Iris, 1.0};
  const std::vector<TimedState> states{{0.0, state(1.0)},
                                       {0.1, state(0.99)},
                                       {0.2, state(1.0, open_rest)},
                                       {0.3, state(1.0, opening)},
                                       {0.4, state(1.0, full)}};
  std::vector<double> times;
  for (const auto& [t, s] : uncovered_states(states)) times.push_back(t);
  EXPECT_EQ(times, (std::vector<double>{0.1, 0.3}));

  AnimState tiny, moved, tall;
  tiny.scale_x = 1.0000000005;
  moved.dy = -2;
  tall.scale_y = 3;
  AnimState wide = tiny;
  wide.scale_x = 1.01;
  times.clear();
  for (const auto& [t, s] :
       moving_states({{0.0, tiny}, {0.1, moved}, {0.2, tall}, {0.3, wide}, {0.4, AnimState{}}}))
    times.push_back(t);
  EXPECT_EQ(times, (std::vector<double>{0.1, 0.3}));
}

TEST(AnimateHelpers, ZoomWindows) {
  EXPECT_EQ(zoom_windows({{1.0, 2.5}, {0, 0.0005}}),
            (std::vector<std::string>{"between(t\\,0.999500\\,2.499500)",
                                      "between(t\\,-0.000500\\,0.000000)"}));
}

TEST(AnimateHelpers, FlashMessages) {
  struct Case {
    vx_animate::flash::Finding finding;
    std::string place;
  } cases[] = {
      {{"red", 65.3, 66.0, 5, 0.5, 0.0}, "1:05.3–1:06.0: 5 red flashes in one second (top centre)"},
      {{"Red", 2.0, 3.25, 4, 0.59, 0.5},
       "0:02.0–0:03.2: 4 bright flashes in one second (middle right)"},
      {{"white", 0, 1, 7, 1.0, 1.0},
       "0:00.0–0:01.0: 7 bright flashes in one second (bottom right)"},
      {{"red", 0, 1, 4, -0.3, 0.24}, "0:00.0–0:01.0: 4 red flashes in one second (top left)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(flash_messages({c.finding}),
              std::vector<std::string>{"Possible flashing at " + c.place +
                                       ", over the safe 3. Some viewers can have seizures; slow "
                                       "the animation down or use another."});
}

TEST(AnimateHelpers, BakedKeys) {
  AnimState s;
  s.dx = 108;
  s.dy = -192;
  s.scale_x = 1.5;
  s.scale_y = 0.5;
  s.rotation = 30;
  s.opacity = 1.5;
  // Frames at 10 fps from 2 s: frame 1 is 2.1 s, matched within half a frame.
  const std::vector<TimedState> states{{2.12, s}};
  const std::vector<ZoomKey> zooms{{2, 2.0, 0.1, 0.2}, {6, 4.0, 0.3, -0.2}};
  auto keys = baked_keys(0, 5, 2.0, 10, states, zooms, 1080, 1920);
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0], (BakedKey{0, 2.0, 0.1, 0.2, 0, 1}));
  EXPECT_EQ(keys[1], (BakedKey{1, 2.0, 0.1 + 0.2, 0.2 - 0.2, 30, 1}));
  EXPECT_EQ(keys[2], (BakedKey{2, 2.0, 0.1, 0.2, 0, 1}));
  EXPECT_EQ(keys[4], (BakedKey{4, 3.0, 0.2, 0.0, 0, 1}));
  // Without zoom keys the picture keeps its own size and place.
  EXPECT_EQ(baked_keys(7, 8, 0, 25, {}, {}, 1080, 1920),
            (std::vector<BakedKey>{{7, 1, 0, 0, 0, 1}}));
}

}  // namespace animate_helpers_test
