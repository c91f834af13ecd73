// Building the transcript from merged words: clamped edges, stamps, pauses.

#include <gtest/gtest.h>

#include "vx_core/profile.hpp"
#include "vx_transcribe/transcript.hpp"

namespace transcript_test {

using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::schema::transcript::TranscriberId;
using vx_transcribe::merge::MergedWord;
namespace transcript = vx_transcribe::transcript;
namespace refine = vx_transcribe::refine;

MergedWord merged(std::int64_t start, std::int64_t end,
                  std::optional<std::pair<std::int64_t, std::int64_t>> aligned = {}) {
  MergedWord m;
  m.word.text = "w";
  m.word.start = start;
  m.word.end = end;
  m.heard_by = {TranscriberId::DeepgramNova3};
  m.aligned = aligned;
  return m;
}

const std::vector<TranscriberId> kSources{TranscriberId::DeepgramNova3, TranscriberId::Whisperx};

vx_core::profile::TranscribeParams params(bool refine_words) {
  auto p = vx_core::profile::Profile::default_profile().transcribe;
  p.refine_words = refine_words;
  return p;
}

TEST(Transcript, EmptyListKeepsTheSources) {
  refine::RefineInput in;
  in.rate = 48000;
  auto t = transcript::build({}, kSources, in, {}, 1000, params(false));
  EXPECT_EQ(t.sources, kSources);
  EXPECT_TRUE(t.words.empty());
}

TEST(Transcript, EdgesAreClampedToTheAudio) {
  refine::RefineInput in;
  in.rate = 1000;
  std::vector<MergedWord> m{merged(-5, 10, std::pair{-3, 1500}), merged(500, 500),
                            merged(900, 2000)};
  auto t = transcript::build(m, kSources, in, {}, 1000, params(false));
  ASSERT_EQ(t.words.size(), 3u);
  EXPECT_EQ(t.words[0].start.value, 0);
  EXPECT_EQ(t.words[0].asr_start.value, -5);
  EXPECT_EQ(t.words[0].aligned_start->value, 0);
  EXPECT_EQ(t.words[0].aligned_end->value, 1000);  // L, not L - 1
  EXPECT_EQ(t.words[1].end.value, 501);
  EXPECT_EQ(t.words[2].end.value, 1000);
  EXPECT_FALSE(t.words[1].aligned_start);
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(t.words[k].i, k);
    EXPECT_FALSE(t.words[k].unrefined);
  }
}

TEST(Transcript, PausesRunToTheNextWordTheNextSpeechOrTheEnd) {
  refine::RefineInput in;
  in.rate = 48000;
  // Gaps of 47 and 48 samples at 48 kHz: 0 and 1 ms; the last word's pause
  // runs to the end of the audio.
  std::vector<MergedWord> m{merged(0, 100), merged(147, 200), merged(248, 300)};
  auto t = transcript::build(m, kSources, in, {}, 48300, params(false));
  EXPECT_EQ(t.words[0].pause_after_ms, 0u);
  EXPECT_EQ(t.words[1].pause_after_ms, 1u);
  EXPECT_EQ(t.words[2].pause_after_ms, 1000u);
  // A word that ends inside speech has no pause, however far the next word.
  std::vector<Region> regions{{{90}, {50000}, RegionKind::Speech}, {{0}, {99}, RegionKind::Breath}};
  std::vector<MergedWord> far{merged(0, 100), merged(96000, 96100)};
  auto u = transcript::build(far, kSources, in, regions, 200000, params(false));
  EXPECT_EQ(u.words[0].pause_after_ms, 0u);
  EXPECT_EQ(u.words[1].pause_after_ms, (200000 - 96100) * 1000 / 48000u);
}

TEST(Transcript, RefinedEdgesAreUsedWhenTheProfileAsks) {
  // 10 ms frames at 1 kHz: sound from 1000 to 1300 ms after a long speech
  // region's onset at 1000.
  std::vector<float> rms(200, -80.0f), hf(200, -80.0f);
  for (int f = 100; f < 130; ++f) rms[f] = -20.0f;
  refine::RefineInput in{rms, hf, {}, 10, 10, -40.0, -50.0, 1000, 25};
  std::vector<Region> regions{{{1000}, {1300}, RegionKind::Speech}};
  std::vector<MergedWord> m{merged(700, 900)};
  auto on = transcript::build(m, kSources, in, regions, 5000, params(true));
  EXPECT_EQ(on.words[0].start.value, 1000);
  EXPECT_EQ(on.words[0].end.value, 1300);
  EXPECT_EQ(on.words[0].asr_start.value, 700);
  EXPECT_FALSE(on.words[0].unrefined);
  auto off = transcript::build(m, kSources, in, regions, 5000, params(false));
  EXPECT_EQ(off.words[0].start.value, 700);
  EXPECT_EQ(off.words[0].end.value, 900);
}

}  // namespace transcript_test
