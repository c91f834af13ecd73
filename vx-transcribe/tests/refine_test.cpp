// Onset refinement on small hand-made envelopes: 1 kHz, 10 ms frames, so a
// millisecond is a sample and a frame is ten.

#include <gtest/gtest.h>

#include "vx_core/profile.hpp"
#include "vx_transcribe/refine.hpp"

namespace refine_test {

using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_transcribe::refine::Refined;
using vx_transcribe::refine::RefineInput;
namespace refine = vx_transcribe::refine;
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

constexpr double kLo = -40.0, kHfLo = -50.0;

const vx_core::profile::TranscribeParams& params() {
  static const auto p = vx_core::profile::Profile::default_profile().transcribe;
  return p;
}

RefineInput input(const std::vector<float>& rms, const std::vector<float>& hf,
                  const std::vector<float>& flux = {}) {
  return RefineInput{rms, hf, flux, 10, 10, kLo, kHfLo, 1000, 25};
}

Region speech(std::int64_t start, std::int64_t end, bool soft = false) {
  return Region{{start}, {end}, RegionKind::Speech, soft, false};
}

TEST(Refine, NoWordsNoResults) {
  std::vector<float> rms(50, -80.0f), hf(50, -80.0f);
  EXPECT_TRUE(refine::refine({}, input(rms, hf), {}, params()).empty());
}

TEST(Refine, EarlyStampTakesTheRegionOnsetOnlyWhenCloseEnough) {
  std::vector<float> rms(200, -80.0f), hf(200, -80.0f);
  for (int f = 100; f < 130; ++f) rms[f] = -20.0f;
  std::vector<Region> regions{speech(1000, 1300)};
  auto near = refine::refine(Spans{{700, 900}}, input(rms, hf), regions, params());
  EXPECT_EQ(near[0], (Refined{1000, 1300, true, true}));
  auto far = refine::refine(Spans{{400, 700}}, input(rms, hf), regions, params());
  EXPECT_EQ(far[0], (Refined{400, 700, false, false}));
}

TEST(Refine, InsideAPhraseTheStrongerLaterRiseWinsOnlyWhenTheEarlierIsWeak) {
  struct Case {
    float first, second;  // levels after the first and the second rise
    std::int64_t want;
  };
  // Rises of 3 and 8 dB: the later; 5 and 8: the earlier; none: the nearest
  // to the stamp, the earlier on a tie.
  for (auto c : {Case{-27, -19, 1050}, Case{-25, -17, 950}, Case{-30, -30, 950}}) {
    std::vector<float> rms(200, -30.0f), hf(200, -60.0f);
    for (int f = 94; f < 104; ++f) rms[f] = c.first;
    for (int f = 104; f < 200; ++f) rms[f] = c.second;
    for (int f = 95; f < 100; ++f) hf[f] = -40.0f;
    for (int f = 105; f < 110; ++f) hf[f] = -40.0f;
    auto r = refine::refine(Spans{{1000, 1400}}, input(rms, hf), {}, params());
    EXPECT_EQ(r[0].start, c.want) << c.first << " " << c.second;
    EXPECT_TRUE(r[0].start_refined);
  }
}

TEST(Refine, AFallTooSoonAfterTheNewStartKeepsTheStamps) {
  std::vector<float> rms(200, -80.0f), hf(200, -80.0f);
  rms[100] = -20.0f;
  auto r =
      refine::refine(Spans{{995, 1005}}, input(rms, hf), std::vector{speech(1000, 1100)}, params());
  EXPECT_EQ(r[0], (Refined{995, 1005, false, false}));
}

TEST(Refine, StartsNeverGoBackAndEveryEndFollowsItsStart) {
  std::vector<float> rms(300, -80.0f), hf(300, -80.0f);
  for (int f = 100; f < 130; ++f) rms[f] = -20.0f;
  Spans spans{{700, 900}, {950, 960}, {990, 995}, {1200, 1250}};
  auto r = refine::refine(spans, input(rms, hf), std::vector{speech(1000, 1300)}, params());
  ASSERT_EQ(r.size(), spans.size());
  for (std::size_t k = 0; k < r.size(); ++k) {
    EXPECT_LT(r[k].start, r[k].end) << k;
    if (k) {
      EXPECT_GE(r[k].start, r[k - 1].start) << k;
    }
  }
}

TEST(Refine, FluxPeaksNeedMoreThanSevenSoundingFrames) {
  // Loud throughout with a 10 dB step at frame 4; the one flux peak at
  // frame 3 is an onset only when eight flux frames sound.
  std::vector<float> rms(20, -30.0f), hf(20, -60.0f);
  for (int f = 4; f < 20; ++f) rms[f] = -20.0f;
  std::vector<float> eight{0, 0, 0, 5, 0, 0, 0, 0}, seven{0, 0, 0, 5, 0, 0, 0};
  EXPECT_EQ(refine::onsets(input(rms, hf, eight), {}), std::vector<std::int64_t>{30});
  EXPECT_TRUE(refine::onsets(input(rms, hf, seven), {}).empty());
}

TEST(Refine, DamagedArraysLeaveTheStamps) {
  auto r = refine::refine(Spans{{10, 20}}, input({}, {}), std::vector{speech(0, 100)}, params());
  EXPECT_EQ(r[0], (Refined{10, 20, false, false}));
}

}  // namespace refine_test
