// The animation module's render steps: pipe arguments, covers, zoom windows,
// flash warnings, frame states and what is baked for editor timelines.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_layers/animate.hpp"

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
    vx_animate::flash::Warning finding;
    std::string place;
  } cases[] = {
      {{"red", 65.3, 66.0, 5, 0.5, 0.0}, "1:05.3–1:06.0: 5 red flashes in one second (top centre)"},
      {{"Red", 2.0, 3.25, 4, 0.59, 0.5},
       "0:02.0–0:03.2: 4 bright flashes in one second (middle right)"},
      {{"white", 0, 1, 7, 1.0, 1.0},
       "0:00.0–0:01.0: 7 bright flashes in one second (bottom right)"},
      {{"red", 0, 1, 4, -0.3, 0.24}, "0:00.0–0:01.0: 4 red flashes in one second (top left)"},
      // Seconds that round to a whole minute carry into it.
      {{"general", 59.97, 119.96, 4, 0.25, 0.5},
       "1:00.0–2:00.0: 4 bright flashes in one second (middle centre)"},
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

TEST(AnimateHelpers, PipeArgs) {
  using Args = std::vector<std::string>;
  struct Case {
    Args fixed;
    std::optional<std::string> last;
    Args want;
  } cases[] = {
      {{"-f", "rawvideo", "-i", "-"}, std::nullopt, {"-f", "rawvideo", "-i", "-"}},
      {{"-f", "rawvideo"}, "out.mov", {"-f", "rawvideo", "out.mov"}},
      {{}, "", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(pipe_args(c.fixed, c.last), c.want);
}

TEST(AnimateHelpers, ItemsInSpan) {
  const std::vector<std::pair<double, int>> entries{{1.0 - 1e-6, 1}, {0.5, 2},        {1.5, 3},
                                                    {2.0 - 2e-6, 4}, {2.0 - 1e-6, 5}, {2.0, 6}};
  std::vector<int> kept;
  for (const auto& [t, id] : items_in_span(entries, 1.0, 2.0)) kept.push_back(id);
  EXPECT_EQ(kept, (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(items_in_span(entries, 3.0, 3.0).empty());
}

TEST(AnimateHelpers, FrameStates) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t first, last;
    std::uint32_t num, den, rate;
    std::vector<std::int64_t> want;
  } cases[] = {
      {0, 3, 25, 1, 48000, {0, 1920, 3840}},
      {3, 4, 30000, 1001, 48000, {4804}},  // 4804.8, truncated
      {2, 3, 0, 1, 48000, {96000}},        // a zero numerator counts as 1
      {kMax / 2, kMax / 2 + 1, 1, 1001, 48000, {kMax}},
      {5, 5, 25, 1, 48000, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> asked;
    auto states = frame_states(c.first, c.last, c.num, c.den, c.rate, [&](std::int64_t at) {
      asked.push_back(at);
      AnimState s;
      s.rotation = static_cast<double>(asked.size());
      return s;
    });
    EXPECT_EQ(asked, c.want) << c.first;
    ASSERT_EQ(states.size(), c.want.size());
    for (std::size_t i = 0; i < states.size(); ++i)
      EXPECT_EQ(states[i].rotation, static_cast<double>(i + 1));
  }
}

vx_animate::Slot slot(std::string preset) {
  vx_animate::Slot s;
  s.preset = std::move(preset);
  return s;
}

TEST(AnimateHelpers, UnsupportedParts) {
  using vx_animate::Kind;
  vx_animate::Animation a;
  a.in = slot("pop");
  a.in->strength = vx_animate::Strength::Punchy;
  a.loop = slot("pulse");
  auto found = unsupported_parts(
      {{Kind::Loop, "looping"}, {Kind::Out, "exit"}, {Kind::In, "entrance"}, {Kind::Combo, "x"}},
      a);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, "looping");
  EXPECT_EQ(found[0].second, *vx_core::json::parse(R"({"preset": "pulse"})"));
  EXPECT_EQ(found[1].first, "entrance");
  EXPECT_EQ(found[1].second, *vx_core::json::parse(R"({"preset": "pop", "strength": "punchy"})"));
}

TEST(AnimateHelpers, FillSlots) {
  using Slots = std::vector<std::optional<int>>;
  struct Case {
    Slots slots;
    std::size_t n;
    Slots want;
  } cases[] = {
      {{1, std::nullopt, 3}, 2, {1, std::nullopt}},
      {{std::nullopt}, 3, {std::nullopt, 9, 9}},
      {{1, 2}, 2, {1, 2}},
      {{1}, 0, {}},
  };
  for (auto& c : cases) {
    fill_slots(c.slots, c.n, 9);
    EXPECT_EQ(c.slots, c.want);
  }
}

TEST(AnimateHelpers, CloneAnimationIsIndependent) {
  vx_animate::Animation a;
  a.in = slot("pop");
  a.in->dur = {1, 2};
  a.combo = slot("swirl");
  a.combo->soft = 0.05;
  auto copy = clone_animation(a);
  EXPECT_EQ(copy, a);
  copy.in->preset = "drop";
  (*copy.in->dur)[0] = 3;
  copy.combo.reset();
  EXPECT_EQ(a.in->preset, "pop");
  EXPECT_EQ((*a.in->dur)[0], 1);
  EXPECT_TRUE(a.combo);
}

}  // namespace animate_helpers_test
