// Reading and writing a 10,000-word transcript with the record engine,
// against parsing the same text into nlohmann::json in the same run.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "vx_core/json.hpp"
#include "vx_core/schema/transcript_json.hpp"

namespace {

using namespace vx_core;
using namespace vx_core::schema::transcript;

Transcript make_transcript(std::size_t n) {
  std::mt19937_64 rng(7);
  const char* texts[] = {"so",  "today",     "we're",  "going",       "to",   "look",
                         "at",  "something", "really", "interesting", "okay", "um",
                         "the", "camera",    "über",   "naïve"};
  Transcript t;
  t.sources = {TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
  std::int64_t at = 48000;
  for (std::size_t i = 0; i < n; ++i) {
    Word w;
    w.i = static_cast<std::uint32_t>(i);
    w.text = texts[rng() % 16];
    w.punct = rng() % 7 == 0 ? "," : "";
    std::int64_t len = 4000 + static_cast<std::int64_t>(rng() % 20000);
    w.asr_start = {at};
    w.asr_end = {at + len};
    w.start = {at + static_cast<std::int64_t>(rng() % 300)};
    w.end = {at + len - static_cast<std::int64_t>(rng() % 300)};
    w.confidence = static_cast<double>(rng() % 1000000) / 1000000.0;
    if (rng() % 3) w.speaker = static_cast<std::uint32_t>(rng() % 2);
    w.heard_by = {TranscriberId::Whisperx};
    if (rng() % 2) w.heard_by.push_back(TranscriberId::DeepgramNova3);
    w.is_filler = rng() % 10 == 0;
    w.pause_after_ms = static_cast<std::uint32_t>(rng() % 900);
    w.unrefined = rng() % 20 == 0;
    if (rng() % 2) {
      w.aligned_start = time::SampleTime{at + 11};
      w.aligned_end = time::SampleTime{at + len - 13};
    }
    at += len + static_cast<std::int64_t>(rng() % 9000);
    t.words.push_back(std::move(w));
  }
  return t;
}

const Transcript& transcript() {
  static const Transcript t = make_transcript(10000);
  return t;
}
// The file as the transcription stage writes it (pretty), and compact.
const std::string& text(std::int64_t compact = 0) {
  static const std::string pretty = *json::to_json(transcript());
  static const std::string dense = *json::to_json(transcript(), json::Layout::Compact);
  return compact ? dense : pretty;
}

void EngineRead(benchmark::State& state) {
  const std::string& in = text(state.range(0));
  for (auto _ : state) {
    auto t = json::parse_json_bytes<Transcript>(in);
    if (!t) state.SkipWithError(t.error().text().c_str());
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["bytes"] = static_cast<double>(in.size());
}

void EngineWrite(benchmark::State& state) {
  for (auto _ : state) {
    auto s = json::to_json(transcript());
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void EngineParseUntyped(benchmark::State& state) {
  for (auto _ : state) {
    auto v = json::parse(text());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void NlohmannParse(benchmark::State& state) {
  const std::string& in = text(state.range(0));
  for (auto _ : state) {
    auto j = nlohmann::json::parse(in);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
  state.counters["bytes"] = static_cast<double>(in.size());
}

void NlohmannDump(benchmark::State& state) {
  auto j = nlohmann::json::parse(text());
  for (auto _ : state) {
    auto s = j.dump(2);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

}  // namespace

// Argument 0: the pretty file; 1: the same transcript compact.
BENCHMARK(EngineRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineParseUntyped)->Unit(benchmark::kMillisecond);
