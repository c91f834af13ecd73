#include <gtest/gtest.h>

#include "nle_support.hpp"
#include "vx_nle/edl.hpp"

namespace edl_test {

using nle_support::input_for;
using nle_support::plan_over;
using nle_support::rat;
using nle_support::source;
using vx_nle::edl::TimecodeRate;

TEST(Timecode, CountsDropAndNonDropFrames) {
  struct Case {
    TimecodeRate rate;
    std::int64_t frame;
    std::optional<std::string> text;
  } cases[] = {
      {{30, true}, 1799, "00:00:59;29"},    {{30, true}, 1800, "00:01:00;02"},
      {{30, true}, 17982, "00:10:00;00"},   {{60, true}, 3600, "00:01:00;04"},
      {{24, false}, 86399, "00:59:59:23"},  {{25, false}, 2159999, "23:59:59:24"},
      {{25, false}, 2160000, std::nullopt}, {{25, false}, -1, std::nullopt},
      {{100, false}, 199, "00:00:01:99"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rate.timecode(c.frame), c.text) << c.frame;
}

TEST(Edl, WritesCmx3600Events) {
  auto m = source(rat(25, 1), 1000, 2, 4);
  auto plan = plan_over(m, {{250, 362}, {400, 410}}, {{1, 5}});
  auto in = input_for(m, std::string(80, 'n'));
  auto w = vx_nle::edl::edl(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_EQ(w->text,
            "TITLE: " + std::string(70, 'n') +
                "\nFCM: NON-DROP FRAME\n"
                "\n001  AX       AA/V  C        00:00:10:00 00:00:14:12 00:00:00:00 00:00:04:12\n"
                "* FROM CLIP NAME: Talk take.mov\n"
                "\n002  AX       AA/V  C        00:00:16:00 00:00:16:10 00:00:04:17 00:00:05:02\n"
                "* FROM CLIP NAME: Talk take.mov\n");
  EXPECT_TRUE(w->notes.empty());
}

TEST(Edl, TrackFieldTitleAndNotes) {
  struct Case {
    std::uint32_t channels;
    std::string track;
    std::size_t notes;
  } cases[] = {{0, "V     ", 0}, {1, "B     ", 0}, {2, "AA/V  ", 0}, {6, "AA/V  ", 1}};
  for (const auto& c : cases) {
    auto m = source(rat(24000, 1001), 100, c.channels, 1001);
    auto w = vx_nle::edl::edl(plan_over(m, {{0, 10}}), m, input_for(m, "Name \t\x01  "));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->text.starts_with("TITLE: Name\nFCM: NON-DROP FRAME\n")) << w->text;
    EXPECT_NE(w->text.find("001  AX       " + c.track + "C        00:00:00:00"), std::string::npos)
        << w->text;
    EXPECT_EQ(w->notes.size(), c.notes);
  }
}

TEST(Edl, RefusesWhatTimecodeCannotHold) {
  auto fast = source(rat(120, 1), 100, 2, 4);
  auto w = vx_nle::edl::edl(plan_over(fast, {{0, 10}}), fast, input_for(fast));
  ASSERT_FALSE(w);
  EXPECT_EQ(
      w.error().message(),
      "[export/nle] /media/Talk take.mov: 120/1 fps cannot be written as CMX3600 timecode (the "
      "two-digit frame field counts at most 100 frames per second). Export FCPXML, xmeml or "
      "OTIO for this file instead of an EDL");

  auto m = source(rat(25, 1), 2160000, 2, 4);
  auto day = vx_nle::edl::edl(plan_over(m, {{0, 10}}, {{1, 2159990}}), m, input_for(m));
  EXPECT_TRUE(day) << "a programme ending exactly at 24 hours still has its last frame in the day";
  auto past = vx_nle::edl::edl(plan_over(m, {{0, 10}, {20, 30}}, {{1, 2159990}}), m, input_for(m));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().detail(),
            "keep 1 reaches frame 2160000, past CMX3600's 24-hour timecode limit");

  auto in = input_for(m);
  in.media_url = "clips/take.mov";
  auto rel = vx_nle::edl::edl(plan_over(m, {{0, 10}}), m, in);
  ASSERT_FALSE(rel);
  EXPECT_EQ(rel.error().kind(), vx_nle::NleError::Kind::BadMediaUrl);
}

TEST(Edl, OddRatesAndLongListsAreNotes) {
  auto m = source(rat(27, 2), 5000, 2, 1);
  std::vector<nle_support::KeepFrames> keeps;
  for (std::int64_t i = 0; i < 1000; ++i) keeps.push_back({i * 3, i * 3 + 2});
  auto w = vx_nle::edl::edl(plan_over(m, keeps), m, input_for(m));
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_NE(w->text.find("\n1000  AX "), std::string::npos);
  EXPECT_NE(w->text.find("FCM: NON-DROP FRAME"), std::string::npos);
  ASSERT_EQ(w->notes.size(), 2u);
  EXPECT_EQ(w->notes[0],
            "CMX3600 timecode needs an integer or NTSC (x/1001) frame rate; 27/2 fps is "
            "counted as 14 fps non-drop, so timecode drifts from clock time (frame "
            "numbers are exact)");
  EXPECT_EQ(w->notes[1],
            "1000 events exceed CMX3600's 999; events from 1000 on use 4-digit numbers, "
            "which some tools reject");
}

}  // namespace edl_test
