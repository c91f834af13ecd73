// Redaction runs on every log line and every payload string, so the common
// case (nothing to mask) must stay cheap.

#include <benchmark/benchmark.h>

#include <string>

#include "vx_core/json_value.hpp"
#include "vx_core/redact.hpp"

namespace {

using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;

// A typical formatted log line of 200 bytes, made of short words.
const std::string kCleanLine =
    "INFO vx_media::runner: ffmpeg finished job=job-17 step=proxy "
    "input=/home/me/Videos/talk 2024-05-01.mov frames=14400 fps=30000/1001 "
    "elapsed_ms=5231 speed=2.4x status=ok retries=0 out=proxy.mp4 audio=48";

// A line of 200 bytes without secrets that still holds long runs of value
// characters (a 64-digit fingerprint, a long file name), so the patterns run.
const std::string kCleanLongRuns =
    "INFO vx_jobs::worker: stage done job=job-17 "
    "params=0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0 "
    "out=transcript_segments_final.json elapsed_ms=5231 status=ok words=1437 segments=9";

// A line of about 200 bytes without secrets whose marker word, URL and "@" wake
// the steps for short values (passwords, a URL's user information).
const std::string kCleanShortMarkers =
    "INFO vx_app::accounts: password reset sent url=https://auth.example.com/v1/recover "
    "file=logo@2x.png; the password: unchanged until the link is used status=ok tries=1 "
    "elapsed_ms=93 retry=none xyz";

// 200 bytes with a bearer token, a 40-digit key and an address.
const std::string kSecretLine =
    "WARN vx_app::net: request failed url=https://api.example.com/v1/x "
    "Authorization: Bearer abcdefghij0123456789 key=0123456789abcdef0123456789abcdef01234567 "
    "user=jane.doe@example.com status=401 retry=nop";

void BM_RedactLogClean(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vx_core::redact::redact_log(kCleanLine));
  state.SetBytesProcessed(state.iterations() * kCleanLine.size());
}
BENCHMARK(BM_RedactLogClean);

void BM_RedactClean(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vx_core::redact::redact(kCleanLine));
  state.SetBytesProcessed(state.iterations() * kCleanLine.size());
}
BENCHMARK(BM_RedactClean);

void BM_RedactLogCleanLongRuns(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vx_core::redact::redact_log(kCleanLongRuns));
  state.SetBytesProcessed(state.iterations() * kCleanLongRuns.size());
}
BENCHMARK(BM_RedactLogCleanLongRuns);

void BM_RedactLogCleanShortMarkers(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vx_core::redact::redact_log(kCleanShortMarkers));
  state.SetBytesProcessed(state.iterations() * kCleanShortMarkers.size());
}
BENCHMARK(BM_RedactLogCleanShortMarkers);

void BM_RedactLogSecrets(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vx_core::redact::redact_log(kSecretLine));
  state.SetBytesProcessed(state.iterations() * kSecretLine.size());
}
BENCHMARK(BM_RedactLogSecrets);

// The size of the value written as compact JSON (strings without escapes).
std::size_t json_size(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::String:
      return v.as_string().size() + 2;
    case Value::Kind::Array: {
      std::size_t n = 2;
      for (auto& e : v.as_array()) n += json_size(e) + 1;
      return n;
    }
    case Value::Kind::Object: {
      std::size_t n = 2;
      for (auto& [k, e] : v.as_object()) n += k.size() + 4 + json_size(e);
      return n;
    }
    default:
      return 6;
  }
}

// A transcript-like payload of about 2 MB: segments with their prose, words,
// source path and fingerprint; one segment in fifty carries a secret.
Value payload() {
  Array segments;
  for (int i = 0; i < 2600; ++i) {
    Array words;
    for (int w = 0; w < 12; ++w) {
      Object word;
      word.emplace("word", "word" + std::to_string(w));
      word.emplace("start", i * 1000 + w * 80);
      word.emplace("end", i * 1000 + w * 80 + 70);
      word.emplace("confidence", 0.93);
      words.emplace_back(std::move(word));
    }
    std::string text = "So this is sentence number " + std::to_string(i) +
                       " of the talk, where we look at how the cuts land on the beat of the music.";
    if (i % 50 == 0) text += " token abcdefghij0123456789";
    Object segment;
    segment.emplace("id", "segment-" + std::to_string(i));
    segment.emplace("text", std::move(text));
    segment.emplace("words", std::move(words));
    segment.emplace("source", "/home/me/Videos/talk 2024-05-01.mov");
    segment.emplace("params_hash",
                    "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
    segment.emplace("note", "kept");
    segments.emplace_back(std::move(segment));
  }
  Object root;
  root.emplace("segments", std::move(segments));
  root.emplace("engine", "large_v3");
  return Value(std::move(root));
}

template <void (*Op)(Value&)>
void BM_Payload(benchmark::State& state) {
  const Value original = payload();
  Value v;
  for (auto _ : state) {
    // Copying and freeing the tree stay outside the measured time.
    state.PauseTiming();
    v = original;
    state.ResumeTiming();
    Op(v);
    benchmark::DoNotOptimize(v);
  }
  auto size = json_size(original);
  state.counters["json_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_Payload<vx_core::redact::redact_json>)
    ->Name("BM_RedactJson2MB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Payload<vx_core::redact::for_ui>)->Name("BM_ForUi2MB")->Unit(benchmark::kMillisecond);

}  // namespace
