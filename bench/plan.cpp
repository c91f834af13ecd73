// Planning a one-hour talk on one core: about 10,000 words in sentences with
// pauses, a retake request every twentieth sentence and a filler every
// thirtieth, level arrays at 10 ms hops shaped by the words, and a 29.97 fps
// frame index. Aim: word-led preparation and planning under 2 s.
#include <benchmark/benchmark.h>

#include <random>

#include "vx_core/profile.hpp"
#include "vx_plan/planner.hpp"
#include "vx_plan/words.hpp"

namespace {

using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;
using vx_core::time::SampleTime;

constexpr std::uint32_t kRate = 48000;
constexpr std::int64_t kHop = 480;

struct Talk {
  vx_core::schema::speech::SpeechTrack track;
  std::vector<float> rms, hf;
  std::vector<vx_plan::planner::Word> words;
  std::vector<vx_plan::planner::CutRequest> requests;
  std::int64_t total = 0;
};

Talk one_hour() {
  Talk t;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> word_ms(150, 400), gap_ms(30, 120), pause_ms(300, 1500),
      sentence_words(6, 18);
  std::int64_t at = kRate;
  int sentence = 0;
  while (t.words.size() < 10000) {
    const auto first = t.words.size();
    const auto start = at;
    const int n = sentence_words(rng);
    for (int i = 0; i < n; ++i) {
      const std::int64_t len = kRate * word_ms(rng) / 1000;
      t.words.push_back({std::nullopt, at, at + len, true});
      at += len + kRate * gap_ms(rng) / 1000;
    }
    t.track.regions.push_back(Region{SampleTime{start}, SampleTime{t.words.back().end},
                                     RegionKind::Speech, sentence % 3 == 0, sentence % 4 == 0});
    if (sentence % 20 == 7 || sentence % 30 == 11) {
      vx_plan::planner::CutRequest r;
      r.a_in = t.words[first].start;
      r.a_out = t.words.back().end;
      r.origin = vx_core::schema::plan::CutOrigin::Llm;
      r.label = sentence % 20 == 7 ? vx_core::schema::plan::CutLabel::Retake
                                   : vx_core::schema::plan::CutLabel::Filler;
      for (auto i = first; i < t.words.size(); ++i) t.words[i].kept = false;
      t.requests.push_back(r);
    }
    at = t.words.back().end + kRate * pause_ms(rng) / 1000;
    ++sentence;
  }
  t.total = at + kRate;
  const auto frames = static_cast<std::size_t>(t.total / kHop + 1);
  std::normal_distribution<float> room(-72, 2), voice(-22, 4);
  t.rms.resize(frames);
  t.hf.resize(frames);
  for (std::size_t k = 0; k < frames; ++k) t.rms[k] = t.hf[k] = room(rng);
  for (const auto& w : t.words)
    for (auto k = w.start / kHop; k < w.end / kHop; ++k)
      t.rms[static_cast<std::size_t>(k)] = t.hf[static_cast<std::size_t>(k)] = voice(rng);
  t.track.source_rate = *vx_core::time::SampleRate::make(kRate);
  t.track.envelope.hop_samples = kHop;
  t.track.noise_floor_db = -72;
  t.track.thresholds = {-40, -55, vx_core::schema::speech::RoomClass::Normal, -72, -55, -22.0};
  return t;
}

void BM_PlanOneHourTalk(benchmark::State& state) {
  const auto talk = one_hour();
  const auto profile = vx_core::profile::Profile::default_profile();
  vx_plan::planner::PlanInputs in;
  in.media_blake3 = "bench";
  in.requests = talk.requests;
  in.total = talk.total;
  in.time_base = *vx_core::rational::Rational::make(1, 30000);
  in.fps = *vx_core::rational::Rational::make(30000, 1001);
  const std::int64_t frames = talk.total * 30000 / 1001 / kRate;
  in.frame_pts.emplace();
  for (std::int64_t k = 0; k < frames; ++k) in.frame_pts->push_back(k * 1001);
  in.end_pts = frames * 1001;
  in.pause_cap_ms = 300;
  std::size_t keeps = 0;
  for (auto _ : state) {
    auto prep = vx_plan::words::prepare_transcript_led_in(talk.track, talk.rms, talk.hf, talk.words,
                                                          {}, profile, talk.total, {});
    in.track = std::move(prep.track);
    in.levels = {std::move(prep.rms), std::move(prep.hf), {}, {}, kHop, kRate};
    in.words = std::move(prep.words);
    auto planned = vx_plan::planner::plan(in, profile);
    if (!planned) state.SkipWithError(planned.error().text().c_str());
    keeps = planned ? planned->plan.keeps.size() : 0;
    benchmark::DoNotOptimize(planned);
  }
  state.counters["words"] = static_cast<double>(talk.words.size());
  state.counters["keeps"] = static_cast<double>(keeps);
}
BENCHMARK(BM_PlanOneHourTalk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
