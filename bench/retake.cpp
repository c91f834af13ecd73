// Retake detection on a long recording: the voicing of every word (the
// heaviest measure, one autocorrelation per 10 ms of speech), the built-in
// rules and the numbered word payload over 3,000 words, and the whole rules
// road of detection (rules and guard passes) over a one-hour recording of
// 10,000 words, which should take under a second on one core. The "words"
// counter is words per second of work.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "vx_retake/detect.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/voice.hpp"

namespace {

constexpr std::size_t kWords = 3000;
constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kWordSamples = kRate * 3 / 10;

// Words of a talk with fillers, sentence ends and pauses now and then.
std::vector<vx_retake::WordView> talk(std::size_t count = kWords) {
  static const char* kSaid[] = {"so",   "today", "we",   "film", "the", "intro.",  "um", "and",
                                "then", "we",    "edit", "it",   "on",  "sunday.", "uh", "right"};
  std::vector<vx_retake::WordView> out(count);
  for (std::size_t k = 0; k < count; ++k) {
    auto& w = out[k];
    w.i = static_cast<std::uint32_t>(k);
    w.text = kSaid[k % std::size(kSaid)];
    w.start_s = 0.35 * static_cast<double>(k);
    w.end_s = w.start_s + 0.3;
    w.pause_after_ms = k % 7 == 0 ? 320 : 50;
    w.speaker = k % 50 == 49 ? 1u : 0u;
    w.level_db = static_cast<float>(k % 9) - 4.0f;
  }
  return out;
}

void WordVoicing(benchmark::State& state) {
  std::mt19937 gen(1);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  std::vector<float> word(kWordSamples);
  for (std::size_t k = 0; k < word.size(); ++k)
    word[k] =
        0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 160 * k / kRate)) + noise(gen);
  for (auto _ : state) {
    for (std::size_t k = 0; k < kWords / 100; ++k)
      benchmark::DoNotOptimize(
          vx_retake::voice::word_voicing(word, kRate, 0, static_cast<std::int64_t>(kWordSamples)));
  }
  state.counters["words"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kWords / 100), benchmark::Counter::kIsRate);
}
BENCHMARK(WordVoicing)->Unit(benchmark::kMillisecond);

void BuiltInRules(benchmark::State& state) {
  const auto words = talk();
  for (auto _ : state) benchmark::DoNotOptimize(vx_retake::rules::rules(words));
  state.counters["words"] = benchmark::Counter(static_cast<double>(state.iterations() * kWords),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BuiltInRules)->Unit(benchmark::kMillisecond);

void RulesRoadOneHour(benchmark::State& state) {
  constexpr std::size_t kHour = 10000;
  const auto words = talk(kHour);
  vx_retake::DetectOptions options;
  options.policy = false;
  for (auto _ : state)
    benchmark::DoNotOptimize(vx_retake::detect(words, nullptr, std::nullopt, options));
  state.counters["words"] = benchmark::Counter(static_cast<double>(state.iterations() * kHour),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(RulesRoadOneHour)->Unit(benchmark::kMillisecond);

void StackPayload(benchmark::State& state) {
  const auto words = talk();
  std::vector<const vx_retake::WordView*> refs;
  for (const auto& w : words) refs.push_back(&w);
  for (auto _ : state) benchmark::DoNotOptimize(vx_retake::prompt::payload_for(false, refs));
  state.counters["words"] = benchmark::Counter(static_cast<double>(state.iterations() * kWords),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(StackPayload)->Unit(benchmark::kMillisecond);

}  // namespace
