// Words that begin quietly: unvoiced, fricative and stop starts ("so",
// "first", "hello", "five", "she", "think", "perhaps", "two", "pick") spoken
// by espeak-ng, in a male and a female voice, after pauses of several
// lengths. espeak-ng pads each word with exact zeros, so each word's first
// sample is known. The talk is analysed with the voice-activity model,
// prepared word-led with the words' times as the transcript, and planned at
// several pause caps on a 30 fps grid; the keeps are measured against every
// word's first and last sample.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <random>

#include <fmt/core.h>

#include "speech_fixture.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/profile.hpp"
#include "vx_plan/planner.hpp"
#include "vx_plan/words.hpp"

namespace quiet_onset_test {

namespace fx = vx_acoustic::testing;
using vx_core::schema::plan::SeamStatus;
using vx_core::schema::speech::RegionKind;
using vx_plan::grid::Range;
using vx_plan::planner::PlanInputs;
using vx_plan::planner::Planned;
using vx_plan::planner::Word;

constexpr std::uint32_t kSpeechRate = 22050;  // what espeak-ng writes
constexpr std::uint32_t kRate = 48000;

double ms_of(std::int64_t samples) {
  return static_cast<double>(samples) * 1000.0 / kRate;
}

struct Line {
  int pause_ms;  // silence before the word
  const char* text;
};

struct Spoken {
  std::string text;
  Range sound;  // the first to one past the last non-zero sample, at 48 kHz
};

struct Talk {
  std::vector<float> samples;  // at 48 kHz, over a faint room noise
  std::vector<Spoken> words;
};

// Each word after its own pause, laid down at the synthesiser's rate and
// carried to 48 kHz; a word's place at 48 kHz is rounded outward.
Talk record_talk(const std::filesystem::path& dir, std::span<const Line> script,
                 const std::string& voice) {
  std::vector<float> at22;
  std::map<std::string, std::vector<float>> voiced;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  auto silence = [&](int ms) { at22.resize(at22.size() + kSpeechRate * ms / 1000, 0.0f); };
  Talk t;
  for (const auto& line : script) {
    silence(line.pause_ms);
    auto& audio = voiced[line.text];
    if (audio.empty()) {
      const auto wav = dir / fmt::format("w{}.wav", voiced.size());
      fx::must_run({"espeak-ng", "-v", voice, "-s", "165", "-w", wav.string(), line.text});
      const auto raw = fx::read_pcm16(wav);
      std::size_t a = 0, b = raw.size();
      while (a < b && raw[a] == 0.0f) ++a;
      while (b > a && raw[b - 1] == 0.0f) --b;
      audio.assign(raw.begin() + static_cast<std::ptrdiff_t>(a),
                   raw.begin() + static_cast<std::ptrdiff_t>(b));
    }
    spans.emplace_back(at22.size(), at22.size() + audio.size());
    at22.insert(at22.end(), audio.begin(), audio.end());
    t.words.push_back({line.text, {}});
  }
  silence(900);
  fx::write_wav(dir / "talk22.wav", at22, kSpeechRate);
  t.samples = fx::decode(dir / "talk22.wav", kRate);
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.0003f);
  for (float& s : t.samples) s += noise(rng);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const auto a = static_cast<std::int64_t>(spans[k].first) * kRate / kSpeechRate;
    const auto b =
        (static_cast<std::int64_t>(spans[k].second) * kRate + kSpeechRate - 1) / kSpeechRate;
    t.words[k].sound = {a, b};
  }
  return t;
}

struct Analysed {
  vx_core::schema::speech::SpeechTrack track;
  vx_acoustic::track::Envelopes env;
};

Analysed analyse(const Talk& talk, const std::filesystem::path& dir,
                 const vx_core::profile::Profile& profile) {
  Analysed out;
  out.env = vx_acoustic::track::envelopes(talk.samples, kRate, profile);
  fx::write_wav(dir / "talk.wav", talk.samples, kRate);
  const auto audio16 = fx::decode(dir / "talk.wav", 16000);
  auto model = vx_acoustic::vad::SileroVad::load(vx_acoustic::vad::SileroVad::find());
  EXPECT_TRUE(model) << model.error().message();
  std::vector<float> probs;
  if (model) {
    auto stream = model->stream();
    EXPECT_TRUE(stream.push(audio16, probs));
    EXPECT_TRUE(std::move(stream).finish(probs));
  }
  auto analysis = vx_acoustic::track::speech_track(out.env, probs, profile);
  out.track.source_rate = *vx_core::time::SampleRate::make(kRate);
  out.track.envelope.hop_samples = static_cast<std::uint32_t>(out.env.hop);
  out.track.noise_floor_db = analysis.noise_floor_db;
  out.track.thresholds = analysis.thresholds;
  out.track.regions = analysis.regions;
  return out;
}

// The recogniser's stamps: the words' own times, moved by `shift_ms` (never
// into the word before).
std::vector<Word> stamps(const Talk& talk, double shift_ms) {
  std::vector<Word> out;
  std::int64_t previous_end = 0;
  for (const auto& w : talk.words) {
    const auto shift = static_cast<std::int64_t>(shift_ms * kRate / 1000);
    const auto start =
        std::clamp(w.sound.first + shift, previous_end, w.sound.second - kRate / 100);
    out.push_back(Word{std::nullopt, start, w.sound.second, true});
    previous_end = w.sound.second;
  }
  return out;
}

Planned plan_talk(const Talk& talk, const Analysed& an, const vx_core::profile::Profile& profile,
                  std::uint32_t cap, const std::vector<Word>& words) {
  const auto total = static_cast<std::int64_t>(talk.samples.size());
  auto prep = vx_plan::words::prepare_transcript_led_in(an.track, an.env.rms, an.env.hf, words, {},
                                                        profile, total, {});
  PlanInputs in;
  in.media_blake3 = "talk";
  in.track = prep.track;
  in.levels.rms = prep.rms;
  in.levels.hf = prep.hf;
  in.levels.hop = static_cast<std::int64_t>(an.env.hop);
  in.levels.rate = kRate;
  for (const auto& r : an.track.regions)
    if (r.kind == RegionKind::Click) in.levels.clicks.emplace_back(r.start.value, r.end.value);
  in.words = prep.words;
  in.total = total;
  in.time_base = *vx_core::rational::Rational::make(1, 30);
  in.fps = vx_core::rational::Rational::integer(30);
  const std::int64_t frames = total * 30 / kRate;
  in.frame_pts.emplace();
  for (std::int64_t k = 0; k < frames; ++k) in.frame_pts->push_back(k);
  in.end_pts = frames;
  in.pause_cap_ms = cap;
  auto planned = vx_plan::planner::plan(in, profile);
  EXPECT_TRUE(planned) << planned.error().text();
  return planned ? std::move(*planned) : Planned{};
}

std::string describe(const Planned& planned) {
  std::string out;
  for (std::size_t i = 0; i < planned.plan.keeps.size(); ++i) {
    const auto& k = planned.plan.keeps[i];
    out += fmt::format("keep {:.1f}..{:.1f} ms", ms_of(k.a_in.value), ms_of(k.a_out.value));
    if (i < planned.reports.size())
      for (const auto& f : planned.reports[i].flags) out += " [" + f + "]";
    out += "\n";
  }
  return out;
}

// Every kept word's start lies inside a keep (and, with `ends`, its end
// too); where a keep begins (or ends) in the pause next to a kept word, at
// least the minimum pad in force, or the whole pause when it is shorter, is
// kept there.
void expect_words_kept(const Talk& talk, const Planned& planned, std::uint32_t min_pad_ms,
                       bool ends) {
  const auto pad = static_cast<std::int64_t>(min_pad_ms) * kRate / 1000;
  const auto& keeps = planned.plan.keeps;
  for (std::size_t i = 0; i < talk.words.size(); ++i) {
    const auto& w = talk.words[i];
    const auto [first, last] = w.sound;
    const auto* keep = [&]() -> const vx_core::schema::plan::Keep* {
      for (const auto& k : keeps)
        if (k.a_in.value < last && first < k.a_out.value) return &k;
      return nullptr;
    }();
    ASSERT_NE(keep, nullptr) << "\"" << w.text << "\" at " << ms_of(first) << " ms is cut\n"
                             << describe(planned);
    EXPECT_LE(keep->a_in.value, first) << "\"" << w.text << "\" at " << ms_of(first) << " ms loses "
                                       << ms_of(keep->a_in.value - first) << " ms of its start\n"
                                       << describe(planned);
    if (!ends) continue;
    EXPECT_GE(keep->a_out.value, last)
        << "\"" << w.text << "\" ending at " << ms_of(last) << " ms loses "
        << ms_of(last - keep->a_out.value) << " ms of its end\n"
        << describe(planned);
    const auto before = i > 0 ? talk.words[i - 1].sound.second : std::int64_t{0};
    if (keep->a_in.value > before) {
      EXPECT_GE(first - keep->a_in.value, std::min(pad, first - before))
          << "\"" << w.text << "\" at " << ms_of(first) << " ms keeps only "
          << ms_of(first - keep->a_in.value) << " ms before it\n"
          << describe(planned);
    }
    const auto after = i + 1 < talk.words.size() ? talk.words[i + 1].sound.first
                                                 : static_cast<std::int64_t>(talk.samples.size());
    if (keep->a_out.value < after) {
      EXPECT_GE(keep->a_out.value - last, std::min(pad, after - last))
          << "\"" << w.text << "\" ending at " << ms_of(last) << " ms keeps only "
          << ms_of(keep->a_out.value - last) << " ms after it\n"
          << describe(planned);
    }
  }
}

void expect_no_flags(const Planned& planned) {
  for (const auto& r : planned.reports) EXPECT_TRUE(r.flags.empty()) << describe(planned);
  for (const auto& s : planned.plan.seams) EXPECT_NE(s.status, SeamStatus::Flagged);
}

std::uint32_t min_pad_at(const vx_core::profile::Profile& profile, std::uint32_t cap) {
  const auto tight = vx_plan::planner::tight_planner(profile.planner, cap);
  return (tight ? *tight : profile.planner).min_pad_ms;
}

// Quiet starts after pauses from a tenth of a second to two seconds.
constexpr Line kQuietStarts[] = {
    {600, "so"},   {70, "we"},   {250, "first"}, {70, "plan"},   {400, "hello"}, {70, "there"},
    {700, "five"}, {70, "cuts"}, {1200, "she"},  {150, "think"}, {100, "so"},    {2000, "perhaps"},
    {70, "not"},   {90, "five"}, {300, "think"}, {120, "first"}, {500, "she"},   {70, "thinks"},
    {800, "so"},   {400, "two"}, {250, "pick"},  {600, "start"}, {150, "fix"},   {900, "this"}};

struct Voice {
  const char* name;
  const char* espeak;
  // The female voices end words in a breathy release around the room's own
  // level, so where their sound ends is no sample to measure against.
  bool ends;
};

// Names the voice in the test list, in place of the struct's bytes.
void PrintTo(const Voice& voice, std::ostream* out) {
  *out << voice.name;
}

class QuietOnsets : public ::testing::TestWithParam<Voice> {
 protected:
  struct Recorded {
    fx::TempDir dir;
    Talk talk;
    Analysed analysed;
  };
  static const vx_core::profile::Profile& profile() {
    static const auto p = vx_core::profile::Profile::default_profile();
    return p;
  }
  // One recording per voice, shared by the tests of that voice.
  static const Recorded& recorded() {
    static std::map<std::string, std::unique_ptr<Recorded>> made;
    auto& r = made[GetParam().espeak];
    if (!r) {
      r = std::make_unique<Recorded>();
      r->talk = record_talk(r->dir.path(), kQuietStarts, GetParam().espeak);
      r->analysed = analyse(r->talk, r->dir.path(), profile());
    }
    return *r;
  }
};

TEST_P(QuietOnsets, EveryKeptWordKeepsItsFirstSampleAtEveryPauseCap) {
  const auto& [dir, talk, an] = recorded();
  for (std::uint32_t cap : {20u, 40u, 60u, 120u, 220u, 400u}) {
    SCOPED_TRACE(fmt::format("pause cap {} ms", cap));
    const auto planned = plan_talk(talk, an, profile(), cap, stamps(talk, 0));
    ASSERT_FALSE(planned.plan.keeps.empty());
    expect_words_kept(talk, planned, min_pad_at(profile(), cap), GetParam().ends);
    expect_no_flags(planned);
  }
}

TEST_P(QuietOnsets, StampsOffTheOnsetLoseNothingEither) {
  // A recogniser that stamps the voiced part (late) or the silence before the
  // word (early): the audio still shows where each word begins.
  const auto& [dir, talk, an] = recorded();
  for (double shift : {40.0, -120.0}) {
    for (std::uint32_t cap : {20u, 120u}) {
      SCOPED_TRACE(fmt::format("stamps moved {} ms, pause cap {} ms", shift, cap));
      const auto planned = plan_talk(talk, an, profile(), cap, stamps(talk, shift));
      ASSERT_FALSE(planned.plan.keeps.empty());
      expect_words_kept(talk, planned, min_pad_at(profile(), cap), GetParam().ends);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Voices, QuietOnsets,
                         ::testing::Values(Voice{"Male", "en", true},
                                           Voice{"Female", "en-us+f2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace quiet_onset_test
