// Planning real speech: words spoken by espeak-ng one at a time, so that each
// word's sound is known to the sample, joined with pauses, a retake and a
// filler over a faint room noise; analysed by the acoustic stage with its
// voice-activity model, prepared word-led and planned on a 30000/1001 frame
// grid. The plan is checked against the audio itself.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "speech_fixture.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_plan/planner.hpp"
#include "vx_plan/words.hpp"

namespace real_speech_test {

namespace fx = vx_acoustic::testing;
using vx_core::schema::plan::CutLabel;
using vx_core::schema::plan::CutOrigin;
using vx_core::schema::speech::RegionKind;
using vx_plan::grid::Range;
using vx_plan::planner::CutRequest;
using vx_plan::planner::PlanInputs;
using vx_plan::planner::Word;

constexpr std::uint32_t kRate = 48000;

struct Spoken {
  std::string text;
  Range sound;  // where the word's own samples rise above the room
  bool kept = true;
};

struct Talk {
  std::vector<float> samples;
  std::vector<Spoken> words;
  Range retake;  // the first take, cut
  Range filler;
};

// Speaks each word alone and lays it down after `gap_ms` of silence.
Talk record_talk(const std::filesystem::path& dir) {
  Talk t;
  int n = 0;
  auto silence = [&](double ms) { t.samples.resize(t.samples.size() + kRate * ms / 1000, 0.0f); };
  auto say = [&](const std::string& text, bool kept) {
    const auto wav = dir / ("w" + std::to_string(n++) + ".wav");
    fx::must_run({"espeak-ng", "-s", "160", "-w", wav.string(), text});
    auto audio = fx::decode(wav, kRate);
    std::size_t a = 0, b = audio.size();
    while (a < b && std::abs(audio[a]) < 0.01f) ++a;
    while (b > a && std::abs(audio[b - 1]) < 0.01f) --b;
    const auto at = static_cast<std::int64_t>(t.samples.size());
    t.samples.insert(t.samples.end(), audio.begin() + a, audio.begin() + b);
    t.words.push_back({text, {at, at + static_cast<std::int64_t>(b - a)}, kept});
  };
  auto sentence = [&](std::initializer_list<const char*> words, bool kept) {
    for (const char* w : words) {
      say(w, kept);
      silence(60);
    }
  };
  silence(700);
  sentence({"we", "plan", "the", "edit"}, true);
  silence(1200);
  const auto take1 = static_cast<std::int64_t>(t.samples.size());
  sentence({"the", "cuts", "land"}, false);
  silence(300);
  t.retake = {take1, static_cast<std::int64_t>(t.samples.size())};
  sentence({"the", "cuts", "land", "on", "frames"}, true);
  silence(800);
  say("um", false);
  t.filler = t.words.back().sound;
  silence(600);
  sentence({"thank", "you"}, true);
  silence(900);
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.0003f);
  for (float& s : t.samples) s += noise(rng);
  return t;
}

std::int64_t overlap(Range a, Range b) {
  return std::max<std::int64_t>(0, std::min(a.second, b.second) - std::max(a.first, b.first));
}

TEST(RealSpeech, PlansATalkWithAPauseARetakeAndAFiller) {
  fx::TempDir dir;
  const auto talk = record_talk(dir.path());
  const auto profile = vx_core::profile::Profile::default_profile();

  auto env = vx_acoustic::track::envelopes(talk.samples, kRate, profile);
  fx::write_wav(dir / "talk.wav", talk.samples, kRate);
  auto audio16 = fx::decode(dir / "talk.wav", 16000);
  auto model = vx_acoustic::vad::SileroVad::load(vx_acoustic::vad::SileroVad::find());
  ASSERT_TRUE(model) << model.error().message();
  std::vector<float> probs;
  auto stream = model->stream();
  ASSERT_TRUE(stream.push(audio16, probs));
  ASSERT_TRUE(std::move(stream).finish(probs));
  auto analysis = vx_acoustic::track::speech_track(env, probs, profile);

  vx_core::schema::speech::SpeechTrack track;
  track.source_rate = *vx_core::time::SampleRate::make(kRate);
  track.envelope.hop_samples = static_cast<std::uint32_t>(env.hop);
  track.noise_floor_db = analysis.noise_floor_db;
  track.thresholds = analysis.thresholds;
  track.regions = analysis.regions;

  std::vector<Word> words;
  for (const auto& w : talk.words)
    words.push_back(Word{std::nullopt, w.sound.first, w.sound.second, w.kept});
  const auto total = static_cast<std::int64_t>(talk.samples.size());
  auto prep = vx_plan::words::prepare_transcript_led_in(track, env.rms, env.hf, words, {}, profile,
                                                        total, {});
  EXPECT_EQ(prep.unsnapped, 0u);

  PlanInputs in;
  in.media_blake3 = "talk";
  in.track = prep.track;
  in.levels.rms = prep.rms;
  in.levels.hf = prep.hf;
  in.levels.hop = static_cast<std::int64_t>(env.hop);
  in.levels.rate = kRate;
  for (const auto& r : track.regions)
    if (r.kind == RegionKind::Click) in.levels.clicks.emplace_back(r.start.value, r.end.value);
  in.words = prep.words;
  CutRequest retake;
  retake.a_in = talk.retake.first;
  retake.a_out = talk.retake.second;
  retake.origin = CutOrigin::Llm;
  retake.label = CutLabel::Retake;
  retake.signals = {"llm: the speaker said it again"};
  CutRequest filler;
  filler.a_in = talk.filler.first;
  filler.a_out = talk.filler.second;
  filler.origin = CutOrigin::Rules;
  filler.label = CutLabel::Filler;
  in.requests = {filler, retake};
  in.total = total;
  // A 29.97 fps video whose last frame ends with the audio.
  in.time_base = *vx_core::rational::Rational::make(1, 30000);
  in.fps = *vx_core::rational::Rational::make(30000, 1001);
  const std::int64_t frames = total * 30000 / 1001 / kRate;
  in.frame_pts.emplace();
  for (std::int64_t k = 0; k < frames; ++k) in.frame_pts->push_back(k * 1001);
  in.end_pts = frames * 1001;
  in.pause_cap_ms = 300;

  auto planned = vx_plan::planner::plan(in, profile);
  ASSERT_TRUE(planned) << planned.error().text();
  const auto& plan = planned->plan;
  ASSERT_GE(plan.keeps.size(), 2u);
  EXPECT_EQ(planned->reports.size(), plan.keeps.size());
  EXPECT_EQ(plan.seams.size(), plan.keeps.size() - 1);

  for (const auto& k : plan.keeps) {
    // On the grid: each edge is a frame edge, and its sample lies within one
    // sample of the exact position of that frame edge.
    for (auto [pts, a] :
         {std::pair(k.v_in_pts, k.a_in.value), std::pair(k.v_out_pts, k.a_out.value)}) {
      EXPECT_EQ(pts % 1001, 0) << pts;
      const double exact = static_cast<double>(pts) * kRate / 30000;
      EXPECT_LE(std::abs(exact - static_cast<double>(a)), 1.0) << pts << " " << a;
      // No kept edge falls inside a word.
      for (const auto& w : talk.words)
        EXPECT_FALSE(w.sound.first < a && a < w.sound.second)
            << "edge " << a << " inside \"" << w.text << "\"";
    }
  }
  // Every word kept is kept whole; the first take and the filler are gone.
  for (const auto& w : talk.words) {
    std::int64_t kept = 0;
    for (const auto& k : plan.keeps) kept += overlap(w.sound, {k.a_in.value, k.a_out.value});
    if (w.kept)
      EXPECT_EQ(kept, w.sound.second - w.sound.first) << w.text;
    else
      EXPECT_EQ(kept, 0) << w.text;
  }
  auto labelled = [&](CutLabel l) {
    return std::count_if(plan.cuts.begin(), plan.cuts.end(), [&](auto& c) { return c.label == l; });
  };
  EXPECT_EQ(labelled(CutLabel::Retake), 1);
  EXPECT_EQ(labelled(CutLabel::Filler), 1);
  EXPECT_GE(labelled(CutLabel::Pause), 1);  // the long pause
  // The long pause is cut down to about the cap.
  for (const auto& s : plan.seams) EXPECT_LE(s.left_tail_ms + s.right_head_ms, 300u + 2 * 34);

  // The plan reads back from its own text exactly.
  auto text = vx_core::json::to_json(plan, vx_core::json::Layout::Pretty);
  ASSERT_TRUE(text);
  auto back = vx_core::json::parse_json_bytes<vx_core::schema::plan::EditPlan>(*text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, plan);
}

}  // namespace real_speech_test
