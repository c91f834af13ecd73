#include <gtest/gtest.h>

#include "vx_looks/looks_export.hpp"

namespace looks_export_test {

namespace lk = vx_jobs::looks;
using Spans = vx_render::video::LookSpans;

// A glass card look at 100 steps a second on a 720 by 1280 frame: two
// cards, one blurred word, one B-roll, the speaker off for a while, the
// look on for two stretches and the speaker outlined once.
lk::Export glass_card() {
  lk::Export e;
  e.name = "Glass card";
  e.back = "/work/look_back.mov";
  e.front = "/work/look_front.mov";
  lk::Timeline& t = e.timeline;
  t.look = "glass_card";
  t.accent = "#00FF80";
  t.rate = 100;
  t.cards = {{150, 400, "round", 10.5, 20.4, 300.5, 199.49, 24, 12},
             {500, 700, "round", 0, 0, 100, 100, 0, 0}};
  t.blurs = {{50, 120, 3, "word", "", {}}};
  t.brolls = {{200, 260, 4, std::nullopt, false, "clip"}};
  t.speaker_off = {{300, 350}};
  t.on = {{0, 250}, {400, 900}};
  t.outline = {{10, 90}};
  t.frame = std::array<std::uint32_t, 2>{720, 1280};
  e.masks = {"/work/looks/mask_round_301x199_24.pgm"};
  e.cutout = "/work/cutout.mkv";
  return e;
}

TEST(LooksExport, TheRenderDescriptionInSecondsAndWholePixels) {
  const auto look = glass_card().render_look();
  EXPECT_EQ(look.back, "/work/look_back.mov");
  EXPECT_EQ(look.front, "/work/look_front.mov");
  // One mask: one card; halves round away from zero.
  ASSERT_EQ(look.cards.size(), 1u);
  const auto& c = look.cards[0];
  EXPECT_EQ(c.mask, "/work/looks/mask_round_301x199_24.pgm");
  EXPECT_EQ(std::tuple(c.start, c.end, c.x, c.y, c.width, c.height, c.rotation),
            std::tuple(1.5, 4.0, std::int64_t{11}, std::int64_t{20}, std::int64_t{301},
                       std::int64_t{199}, 12.0));
  EXPECT_EQ(look.blur_spans, (Spans{{0.5, 1.2}, {2.0, 2.6}}));  // the B-roll: glass card only
  EXPECT_EQ(look.hide_spans, (Spans{{3.0, 3.5}}));
  EXPECT_EQ(look.spans, (Spans{{0.0, 2.5}, {4.0, 9.0}}));
  EXPECT_EQ(look.person_mask, std::filesystem::path("/work/cutout.mkv"));
  ASSERT_TRUE(look.ring);
  EXPECT_EQ(look.ring->spans, (Spans{{0.1, 0.9}}));
  EXPECT_EQ(look.ring->colour, (std::array<std::uint8_t, 3>{0x00, 0xFF, 0x80}));
  EXPECT_EQ(std::pair(look.width, look.height), std::pair(720u, 1280u));
  EXPECT_TRUE(look.stack.empty());
}

TEST(LooksExport, RingsNeedACutOutAndFallBackToTheDefaultAccent) {
  struct Row {
    const char* what;
    bool cutout;
    std::string accent;
    bool outline;
    std::optional<std::array<std::uint8_t, 3>> ring;
  };
  const Row rows[] = {
      {"no cut-out", false, "#00FF80", true, std::nullopt},
      {"no outline", true, "#00FF80", false, std::nullopt},
      {"unreadable accent", true, "gold", true, std::array<std::uint8_t, 3>{0xFF, 0xD4, 0x3B}},
  };
  for (const Row& r : rows) {
    lk::Export e = glass_card();
    if (!r.cutout) e.cutout.reset();
    e.timeline.accent = r.accent;
    if (!r.outline) e.timeline.outline.clear();
    const auto look = e.render_look();
    ASSERT_EQ(look.ring.has_value(), r.ring.has_value()) << r.what;
    if (r.ring) {
      EXPECT_EQ(look.ring->colour, *r.ring) << r.what;
    }
  }
}

TEST(LooksExport, OtherLooksBlurOnlyTheirWordsAndStackedLooksComeAlong) {
  lk::Export outer = glass_card();
  lk::Export inner = glass_card();
  inner.timeline.look = "reel";
  inner.timeline.rate = 0;  // counts as one step a second
  inner.timeline.frame.reset();
  inner.masks.clear();
  outer.stack = {inner};
  const auto looks = lk::render_looks(std::vector<lk::Export>{outer, glass_card()});
  ASSERT_EQ(looks.size(), 2u);
  ASSERT_EQ(looks[0].stack.size(), 1u);
  const auto& stacked = looks[0].stack[0];
  EXPECT_EQ(stacked.blur_spans, (Spans{{50, 120}}));
  EXPECT_TRUE(stacked.cards.empty());
  EXPECT_EQ(std::pair(stacked.width, stacked.height), std::pair(1080u, 1920u));
  EXPECT_TRUE(looks[1].stack.empty());
}

}  // namespace looks_export_test
