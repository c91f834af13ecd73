// Word-led preparation: how kept words find their sound in the speech track,
// how far that sound reaches, and what the planner and the verifier then see.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_core/profile.hpp"
#include "vx_plan/words.hpp"

namespace words_test {

using namespace vx_plan::words;
using vx_core::schema::speech::RegionKind;
using vx_core::time::SampleTime;

std::int64_t ms(double m) {
  return std::llround(m * 48);
}

Region speech(double a, double b, RegionKind kind = RegionKind::Speech) {
  return Region{SampleTime{ms(a)}, SampleTime{ms(b)}, kind, true, true};
}

Word word(double a, double b, bool kept = true) {
  return Word{std::nullopt, ms(a), ms(b), kept};
}

const Windows kWindows{ms(150), ms(200), ms(150), ms(250), ms(20), ms(25)};

Snapped snap_one(std::vector<Word> words, std::vector<Region> regions, std::size_t which = 0,
                 std::vector<std::int64_t> boundaries = {}) {
  auto out = snap_words_in(words, regions, kWindows, ms(100000), boundaries, 48000);
  for (const auto& p : out.pieces)
    if (p.word == which) return p;
  ADD_FAILURE() << "no piece for word " << which;
  return {};
}

TEST(WordSnap, OnsetsChainsAndTies) {
  struct Row {
    const char* what;
    std::vector<Region> regions;
    std::int64_t start, end;
    bool snapped;
  };
  const Row rows[] = {
      {"onset 300 ms late: the track missed it", {speech(1300, 1400)}, ms(1000), ms(1400), true},
      {"onset 250 ms late: taken", {speech(1250, 1400)}, ms(1250), ms(1400), true},
      {"regions 150 ms apart chain",
       {speech(900, 1100), speech(1250, 1300)},
       ms(900),
       ms(1300),
       true},
      {"151 ms apart do not", {speech(900, 1100), speech(1251, 1300)}, ms(900), ms(1100), true},
      {"equal overlap: the later wins",
       {speech(950, 1050), speech(1210, 1260)},
       ms(1210),
       ms(1260),
       true},
      {"no region: the word's own span", {}, ms(1000), ms(1500), false},
  };
  for (const auto& r : rows) {
    auto p = snap_one({word(1000, 1500)}, r.regions);
    EXPECT_EQ(p.start, r.start) << r.what;
    EXPECT_EQ(p.end, r.end) << r.what;
    EXPECT_EQ(p.snapped, r.snapped) << r.what;
  }
}

TEST(WordSnap, WindowsStopAtPartsAndCutNeighbours) {
  // The next region lies within the 200 ms after the word, but across a part
  // boundary.
  auto p = snap_one({word(1000, 1500)}, {speech(1000, 1500), speech(1550, 1600)}, 0, {ms(1520)});
  EXPECT_EQ(p.hi, ms(1520));
  EXPECT_EQ(p.end, ms(1500));
  // A cut word just before pulls the window start to its end minus 20 ms,
  // never past the kept word's own start.
  auto q = snap_one({word(700, 950, false), word(1000, 1500)}, {speech(700, 1500)}, 1);
  EXPECT_EQ(q.lo, ms(930));
  EXPECT_EQ(q.start, ms(930));
  auto r = snap_one({word(700, 1200, false), word(1000, 1500)}, {speech(700, 1500)}, 1);
  EXPECT_EQ(r.lo, ms(1000));
}

TEST(WordSnap, SoundRunningIntoTheRegionBelongsToTheWord) {
  const auto noise = RegionKind::Noise;
  struct Row {
    const char* what;
    std::vector<Region> regions;
    std::int64_t start, end;
  };
  const Row rows[] = {
      {"a fricative start heard as noise",
       {speech(960, 1040, noise), speech(1040, 1500)},
       ms(960),
       ms(1500)},
      {"a burst heard as a click, then the fricative as noise",
       {speech(950, 955, RegionKind::Click), speech(955, 1040, noise), speech(1040, 1500)},
       ms(950),
       ms(1500)},
      {"a stop's closure does not part its burst from the word",
       {speech(900, 1020, noise), speech(1040, 1500)},
       ms(900),
       ms(1500)},
      {"noise a pause parts from the word, before its stamp, is not the word's",
       {speech(880, 990, noise), speech(1040, 1500)},
       ms(1040),
       ms(1500)},
      {"the recogniser heard the word begin in noise a pause parts from it",
       {speech(980, 1005, noise), speech(1040, 1500)},
       ms(980),
       ms(1500)},
      {"a breath running into the word is the word's",
       {speech(900, 1040, RegionKind::Breath), speech(1040, 1500)},
       ms(900),
       ms(1500)},
      {"a breath parted from the word stays out though stamped inside it",
       {speech(950, 1005, RegionKind::Breath), speech(1040, 1500)},
       ms(1040),
       ms(1500)},
      {"music is the bed, not the word",
       {speech(900, 1040, RegionKind::Music), speech(1040, 1500)},
       ms(1040),
       ms(1500)},
      {"an unvoiced end heard as noise",
       {speech(1000, 1450), speech(1450, 1530, noise)},
       ms(1000),
       ms(1530)},
      {"never before the snap window",
       {speech(700, 1040, noise), speech(1040, 1500)},
       ms(850),
       ms(1500)},
  };
  for (const auto& r : rows) {
    auto p = snap_one({word(1000, 1500)}, r.regions);
    EXPECT_EQ(p.start, r.start) << r.what;
    EXPECT_EQ(p.end, r.end) << r.what;
    EXPECT_TRUE(p.snapped) << r.what;
  }
  // A cut word's sound running on into the kept word's noise stays outside
  // the kept word's window.
  auto q = snap_one({word(600, 950, false), word(1000, 1500)},
                    {speech(600, 900), speech(900, 1040, noise), speech(1040, 1500)}, 1);
  EXPECT_EQ(q.start, ms(930));
}

TEST(WordSnap, AlignedSpanOverSilence) {
  // Stamped over 2 s of silence, aligned to 0.4 s: the aligned span leads.
  auto w = word(1000, 3000);
  w.aligned = std::pair(ms(2600), ms(3000));
  auto p = snap_one({w}, {speech(2600, 3000)});
  EXPECT_GE(p.lo, ms(2600) - ms(150));
  EXPECT_EQ(p.start, ms(2600));
  // With speech of its own in the extra stretch it keeps the recogniser's span.
  auto q = snap_one({w}, {speech(2200, 2500), speech(2600, 3000)});
  EXPECT_EQ(q.lo, ms(850));
}

TEST(WordReleases, ShortBurstsExtendTheWord) {
  // 10 ms hops; floor -70 dB, so the burst at -40 dB is sound.
  struct Row {
    double burst_from, burst_to;
    bool goes_on;
    double end;
  };
  const Row rows[] = {
      {1540, 1600, false, 1600}, {1540, 1670, false, 1500}, {1540, 1600, true, 1500}};
  for (auto r : rows) {
    std::vector<float> rms(400, -70), hf(400, -70);
    for (auto k = static_cast<std::size_t>(r.burst_from / 10); k < r.burst_to / 10; ++k)
      rms[k] = hf[k] = -40;
    if (r.goes_on)
      for (auto k = static_cast<std::size_t>(r.burst_to / 10) + 1; k < 300; ++k)
        rms[k] = hf[k] = -40;
    std::vector<Snapped> pieces{{0, ms(850), ms(1700), ms(1000), ms(1500), false, false, true}};
    extend_releases(pieces, rms, hf, 480, Releases{-70, -70, 3, ms(100), ms(120), 48000});
    EXPECT_EQ(pieces[0].end, ms(r.end)) << r.burst_from << "-" << r.burst_to << " " << r.goes_on;
  }
}

TEST(WordPrepare, MasksEverythingButTheKeptWords) {
  auto profile = vx_core::profile::Profile::default_profile();
  vx_plan::words::SpeechTrack track;
  track.source_rate = *vx_core::time::SampleRate::make(48000);
  track.envelope.hop_samples = 480;
  track.noise_floor_db = -70;
  track.thresholds = {-30, -50, vx_core::schema::speech::RoomClass::Normal, -70, -50, std::nullopt};
  // A kept word, a cut word, a breath inside the kept word's reach and a kept
  // word with no sound near it.
  track.regions = {speech(1000, 1500), speech(1700, 2000), speech(1520, 1560, RegionKind::Breath)};
  std::vector<float> rms(600, -80), hf(600, -80);
  for (std::size_t k = 100; k < 200; ++k) rms[k] = hf[k] = -20;
  for (std::size_t k = 152; k < 156; ++k) rms[k] = hf[k] = -45;
  const std::vector<Word> words{word(1000, 1500), word(1700, 2000, false), word(4000, 4300)};
  auto prep = prepare_transcript_led_in(track, rms, hf, words, {}, profile, ms(6000), {});
  EXPECT_EQ(prep.unsnapped, 1u);
  ASSERT_EQ(prep.words.size(), 2u);
  EXPECT_EQ(prep.words[0], (Word{std::nullopt, ms(1000), ms(1500), true}));
  // The cut word's region is gone; the breath stays as it was.
  ASSERT_EQ(prep.track.regions.size(), 3u);
  EXPECT_EQ(prep.track.regions[0].start.value, ms(1000));
  EXPECT_EQ(prep.track.regions[1].kind, RegionKind::Breath);
  EXPECT_EQ(prep.track.regions[2].kind, RegionKind::Speech);
  EXPECT_EQ(prep.track.regions[2].start.value, ms(4000));
  EXPECT_EQ(prep.rms[120], -20.0f);
  EXPECT_EQ(prep.rms[153], -120.0f);  // the breath
  EXPECT_EQ(prep.rms[180], -120.0f);  // the cut word
  // The unsnapped word exposes its whole snap window, 150 ms before it too.
  EXPECT_EQ(prep.rms[390], -80.0f);
  EXPECT_EQ(prep.rms[383], -120.0f);
  EXPECT_EQ(prep.rms[580], -120.0f);
}

TEST(WordPrepare, PiecesJoinIntoRegionsAndRangesLoseHoles) {
  WordPieces wp;
  wp.pieces = {{1, 0, 0, 100, 200, false, true, true}, {0, 0, 0, 0, 100, true, false, true}};
  auto regions = wp.regions();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].start.value, 0);
  EXPECT_EQ(regions[0].end.value, 200);
  EXPECT_TRUE(regions[0].soft_onset);
  EXPECT_TRUE(regions[0].soft_offset);
  const Range ranges[] = {{0, 100}, {200, 300}};
  const Range holes[] = {{50, 60}, {250, 400}, {0, 10}};
  EXPECT_EQ(without(ranges, holes), (std::vector<Range>{{10, 50}, {60, 100}, {200, 250}}));
  const float lv[] = {1, 2, 3, 4, 5};
  const Range keep[] = {{15, 25}};
  EXPECT_EQ(mask(lv, 10, keep), (std::vector<float>{-120, 2, 3, -120, -120}));
}

}  // namespace words_test
