// Resolving the zooms shown: the user's hand zooms beside the automatic ones.

#include <gtest/gtest.h>

#include "vx_layers/motion_resolve.hpp"

namespace motion_resolve_test {

namespace m = vx_jobs::motion;

// Two keeps of 1000 samples, the second from source 2000; frames every 100.
m::Context two_keeps() {
  m::Context c;
  c.keeps = {{0, 1000, 0}, {2000, 3000, 1000}};
  for (std::int64_t t = 0; t < 2000; t += 100) c.snaps.push_back(t);
  c.end = 2000;
  return c;
}

m::Zoom automatic(std::string key, std::int64_t start, std::int64_t end) {
  m::Zoom z;
  z.key = std::move(key);
  z.auto_ = true;
  z.start = start;
  z.end = end;
  z.amount_pct = 130;
  z.keys = {{start, 1, false, false}, {end, 0, false, false}};
  return z;
}

TEST(MotionResolve, HandZoomsHoldToTheCutAndAutomaticOnesGiveWay) {
  const m::Context c = two_keeps();
  m::Edits edits;
  // Keys at 90 % and 170 % count as 100 % and 150 %; ending zoomed in, the
  // zoom holds to the next cut with a final jump out.
  edits.added.push_back(
      {"added:1", 4, std::nullopt,
       std::vector<m::HandKey>{{130, 90, m::Ease::Smooth}, {480, 170, m::Ease::Linear}},
       std::nullopt, std::nullopt});
  // Keys on one picture frame give no zoom.
  edits.added.push_back(
      {"added:2", 5, std::nullopt,
       std::vector<m::HandKey>{{1201, 120, m::Ease::Smooth}, {1290, 130, m::Ease::Smooth}},
       std::nullopt, std::nullopt});
  edits.changed["slow:1"].amount_pct = 140;
  edits.changed["slow:2"].deleted = true;
  const auto zooms = m::resolve(c, edits,
                                {automatic("push", 800, 1500), automatic("slow:1", 1200, 1800),
                                 automatic("slow:2", 1850, 1900)});
  ASSERT_EQ(zooms.size(), 2u);
  EXPECT_EQ(zooms[0].key, "added:1");
  EXPECT_EQ(zooms[0].kind, m::Kind::Custom);
  EXPECT_TRUE(zooms[0].hand);
  EXPECT_EQ(zooms[0].amount_pct, 150u);
  EXPECT_EQ(zooms[0].start, 200);
  EXPECT_EQ(zooms[0].end, 1000);
  EXPECT_EQ(
      zooms[0].keys,
      (std::vector<m::Key>{{200, 0, false, false}, {500, 1, true, true}, {1000, 0, false, false}}));
  EXPECT_EQ(zooms[1].key, "slow:1");
  EXPECT_EQ(zooms[1].amount_pct, 140u);
  EXPECT_EQ(m::next_cut(c, 1001), std::nullopt);
}

}  // namespace motion_resolve_test
