// Loudness and voicing of words against the main speaker, from the measured
// envelope and audio arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

#include "vx_retake/voice.hpp"

namespace voice_test {

namespace voice = vx_retake::voice;
namespace tr = vx_core::schema::transcript;
using vx_retake::WordView;

std::vector<WordView> speakers(std::initializer_list<std::optional<std::uint32_t>> ids) {
  std::vector<WordView> out;
  for (auto id : ids) {
    out.emplace_back();
    out.back().i = static_cast<std::uint32_t>(out.size() - 1);
    out.back().speaker = id;
  }
  return out;
}

std::vector<float> tone(std::uint32_t rate, double seconds, double hz, float amp = 0.3f) {
  std::vector<float> s(static_cast<std::size_t>(rate * seconds));
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * k / rate));
  return s;
}

TEST(VoiceMeasures, MainSpeakerAndFilledSpeakers) {
  EXPECT_EQ(voice::main_speaker(speakers({0, 0, 1, 1})), 0u);
  EXPECT_EQ(voice::main_speaker(speakers({2, 1, 1})), 1u);
  EXPECT_EQ(voice::main_speaker(speakers({std::nullopt})), std::nullopt);

  using F = std::vector<std::optional<std::uint32_t>>;
  EXPECT_EQ(voice::filled_speakers(speakers({0, std::nullopt, 0})), (F{0, 0, 0}));
  EXPECT_EQ(voice::filled_speakers(speakers({0, std::nullopt, 1})), (F{0, std::nullopt, 1}));
  EXPECT_EQ(voice::filled_speakers(speakers({std::nullopt, 3})), (F{std::nullopt, 3}));
}

TEST(VoiceMeasures, Median) {
  EXPECT_EQ(voice::median({3, 1, 2}), 2.0f);
  EXPECT_EQ(voice::median({4, 1}), 2.5f);
  EXPECT_EQ(voice::median({}), std::nullopt);
  EXPECT_TRUE(std::signbit(*voice::median({0.0f, -0.0f, -0.0f})));  // total order: -0 first
}

TEST(VoiceMeasures, WordLoudness) {
  const std::vector<float> four = {-40, -10, -30, -20};
  EXPECT_EQ(voice::word_level_db(four, 1, 1, 0, 4), -20.0f);
  std::vector<float> ten(10);
  for (int k = 0; k < 10; ++k) ten[k] = static_cast<float>(k);
  EXPECT_EQ(voice::word_level_db(ten, 1, 1, 0, 10), 8.0f);  // the second largest
  EXPECT_EQ(voice::word_level_db(four, 1, 1, 1, 2), -10.0f);
  EXPECT_EQ(voice::word_level_db(four, 1, 1, 0, 2), -40.0f);  // two values: the smaller
  // A hop of 100 samples: a word inside one hop still reads that value.
  EXPECT_EQ(voice::word_level_db(four, 100, 1, 120, 150), -10.0f);
  const std::vector<float> odd = {std::numeric_limits<float>::quiet_NaN(), -12,
                                  std::numeric_limits<float>::infinity()};
  EXPECT_EQ(voice::word_level_db(odd, 1, 1, 0, 3), -12.0f);

  struct Absent {
    std::uint64_t num, den;
    std::int64_t start, end;
  } absent[] = {{1, 1, -1, 2}, {1, 1, 2, 2}, {0, 1, 0, 2},
                {1, 0, 0, 2},  {1, 1, 4, 9}, {1, 1, 9, 12}};
  for (const auto& a : absent)
    EXPECT_EQ(voice::word_level_db(four, a.num, a.den, a.start, a.end), std::nullopt)
        << a.start << " " << a.end;
  EXPECT_EQ(voice::word_level_db(odd, 1, 1, 0, 1), std::nullopt);  // only NaN
  // Huge times saturate instead of wrapping round.
  EXPECT_EQ(voice::word_level_db(four, 1, std::numeric_limits<std::uint64_t>::max(), 1, 2),
            std::nullopt);
}

TEST(VoiceMeasures, WordVoicing) {
  const auto steady = tone(16000, 0.3, 200);
  EXPECT_EQ(voice::word_voicing(steady, 16000, 0, 4800), 1.0f);
  EXPECT_EQ(voice::word_voicing(steady, 16000, 0, 320), std::nullopt);  // 20 ms: under a frame
  EXPECT_EQ(voice::word_voicing(std::vector<float>(8000), 16000, 0, 8000), std::nullopt);
  EXPECT_EQ(voice::word_voicing(steady, 16000, 5000, 6000), std::nullopt);  // past the end

  std::mt19937 gen(7);
  std::uniform_real_distribution<float> d(-0.3f, 0.3f);
  std::vector<float> noise(16000);
  for (auto& s : noise) s = d(gen);
  const auto v = voice::word_voicing(noise, 16000, 0, 16000);
  ASSERT_TRUE(v);
  EXPECT_LT(*v, 0.1f);

  // 44.1 kHz decimates by 5 and still hears the tone.
  EXPECT_EQ(voice::word_voicing(tone(44100, 0.3, 150), 44100, 0, 13230), 1.0f);
}

TEST(VoiceMeasures, RelativeToTheMainSpeaker) {
  auto words = speakers({0, 0, 0, 1, 0});
  const std::vector<std::optional<float>> raw = {-20.0f, -22.0f, -18.0f, -25.0f, std::nullopt};
  voice::relative_levels(words, raw);
  EXPECT_EQ(words[0].level_db, 0.0f);
  EXPECT_EQ(words[1].level_db, -2.0f);
  EXPECT_EQ(words[2].level_db, 2.0f);
  EXPECT_EQ(words[3].level_db, -5.0f);
  EXPECT_EQ(words[4].level_db, std::nullopt);

  // A word without a filled speaker stays out of the baseline but is measured.
  auto gaps = speakers({std::nullopt, 0, 0});
  voice::relative_levels(gaps, std::vector<std::optional<float>>{-40.0f, -10.0f, -20.0f});
  EXPECT_EQ(gaps[0].level_db, -25.0f);  // the baseline is -15, from the S0 words only

  // Without diarisation every measured word is the baseline; a short list
  // leaves the rest absent.
  auto none = speakers({std::nullopt, std::nullopt, std::nullopt});
  voice::relative_levels(none, std::vector<std::optional<float>>{-10.0f, -20.0f});
  EXPECT_EQ(none[0].level_db, 5.0f);
  EXPECT_EQ(none[2].level_db, std::nullopt);

  auto silent = speakers({0, 0, 1});
  voice::relative_voicing(silent, std::vector<std::optional<float>>{0.0f, 0.0f, 0.8f});
  EXPECT_FALSE(silent[0].voicing || silent[1].voicing || silent[2].voicing);
  voice::relative_voicing(silent, std::vector<std::optional<float>>{0.5f, 0.5f, 0.25f});
  EXPECT_EQ(silent[2].voicing, 0.5f);
}

// The mono audio lies at the source rate and the word times count its
// samples: a 48 kHz recording with a voiced word at 2 s measures that word's
// own samples. Read as if it were 16 kHz, the word would land in silence.
TEST(VoiceMeasures, EachWordMeasuresItsOwnSamplesFromTheArrays) {
  namespace arrays = vx_acoustic::arrays;
  const std::uint32_t rate = 48000;
  std::vector<float> mono(rate * 3, 0.0f);
  const auto voiced = tone(rate, 0.5, 180);
  std::copy(voiced.begin(), voiced.end(), mono.begin() + 2 * rate);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(-0.2f, 0.2f);
  for (std::size_t k = rate / 2; k < rate; ++k) mono[k] = d(gen);  // a noisy word at 0.5 s

  const std::int64_t hop = 480;
  std::vector<float> rms(mono.size() / hop, -80.0f);
  for (std::size_t k = 2 * rate / hop; k < (2 * rate + rate / 2) / hop; ++k) rms[k] = -20.0f;
  for (std::size_t k = rate / 2 / hop; k < rate / hop; ++k) rms[k] = -30.0f;

  const arrays::ArrayFile mono_array{mono, rate, 1, {1, 1}};
  const arrays::ArrayFile rms_array{rms, rate, 1, {hop, 1}};

  tr::Transcript t;
  for (auto [i, s, e] : {std::tuple{0u, 2 * rate, 2 * rate + rate / 2}, {1u, rate / 2, rate}}) {
    tr::Word w;
    w.i = i;
    w.start = {s};
    w.end = {e};
    w.speaker = 0;
    t.words.push_back(w);
  }
  t.words[1].aligned_start = {std::int64_t{rate} / 2};
  t.words[1].aligned_end = {std::int64_t{rate} / 2 - 1};  // not a span: the plain times count
  std::vector<WordView> v(3);
  v[0].i = 0, v[1].i = 1, v[2].i = 5;  // word 5 is in no transcript word
  for (auto& w : v) w.speaker = 0;

  voice::measure(v, t, &rms_array, &mono_array);
  ASSERT_TRUE(v[0].voicing && v[1].voicing);
  EXPECT_GT(*v[0].voicing, 1.5f);  // voiced against the noisy word's near-zero share
  EXPECT_LT(*v[1].voicing, 0.5f);
  EXPECT_EQ(v[0].level_db, 5.0f);  // median of -20 and -30 is -25
  EXPECT_EQ(v[1].level_db, -5.0f);
  EXPECT_FALSE(v[2].level_db || v[2].voicing);

  // Without the audio only the levels are set; without the envelope nothing.
  std::vector<WordView> levels_only(v.begin(), v.begin() + 2);
  for (auto& w : levels_only) w.level_db.reset(), w.voicing.reset();
  voice::measure(levels_only, t, &rms_array, nullptr);
  EXPECT_TRUE(levels_only[0].level_db && !levels_only[0].voicing);
  std::vector<WordView> nothing(v.begin(), v.begin() + 2);
  for (auto& w : nothing) w.level_db.reset(), w.voicing.reset();
  voice::measure(nothing, t, nullptr, &mono_array);
  EXPECT_FALSE(nothing[0].level_db || nothing[0].voicing);
}

}  // namespace voice_test
