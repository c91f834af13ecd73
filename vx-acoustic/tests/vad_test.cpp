// Voice activity through the real Silero model and ONNX Runtime.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>

#include "speech_fixture.hpp"
#include "vx_acoustic/vad.hpp"

namespace vad_test {

using namespace vx_acoustic;
using vad::SileroVad;
namespace fx = vx_acoustic::testing;

// The model is loaded once for the whole suite.
const SileroVad& model() {
  static SileroVad m = [] {
    auto loaded = SileroVad::load(SileroVad::find());
    if (!loaded) {
      ADD_FAILURE() << loaded.error().message();
      std::abort();
    }
    return std::move(*loaded);
  }();
  return m;
}

std::vector<float> run(std::span<const float> audio, std::size_t piece) {
  std::vector<float> probs;
  auto s = model().stream();
  for (std::size_t i = 0; i < audio.size(); i += piece) {
    auto pushed = s.push(audio.subspan(i, std::min(piece, audio.size() - i)), probs);
    EXPECT_TRUE(pushed);
  }
  auto total = std::move(s).finish(probs);
  EXPECT_TRUE(total);
  EXPECT_EQ(*total, probs.size());
  return probs;
}

double mean(std::span<const float> p) {
  return p.empty() ? 0.0 : std::accumulate(p.begin(), p.end(), 0.0) / static_cast<double>(p.size());
}

TEST(SileroVad, TheBundledModelIsFoundBesideTheProgram) {
  EXPECT_EQ(SileroVad::default_path(), "silero_vad_v6.2.1/silero_vad.onnx");
  EXPECT_EQ(SileroVad::find(), SileroVad::bundled_path());
  EXPECT_EQ(model().path(), SileroVad::bundled_path());
}

TEST(SileroVad, UnusableModelsAreRefusedWithTheirPath) {
  fx::TempDir dir;
  auto folder = SileroVad::load(dir.path());
  ASSERT_FALSE(folder);
  ASSERT_TRUE(folder.error().is<AcousticError::Model>());
  EXPECT_EQ(folder.error().get_if<AcousticError::Model>()->msg, "file not found");

  std::ofstream(dir / "junk.onnx") << "not a model";
  auto junk = SileroVad::load(dir / "junk.onnx");
  ASSERT_FALSE(junk);
  EXPECT_TRUE(junk.error().message().starts_with("[acoustic] " + (dir / "junk.onnx").string() +
                                                 ": Silero VAD model not usable: "));
}

TEST(VadStream, OneProbabilityPerWindowStartedOrFinished) {
  std::vector<float> a(513, 0.0f);
  struct Case {
    std::size_t samples, after_push, total;
  };
  for (auto c : {Case{0, 0, 0}, Case{512, 1, 1}, Case{513, 1, 2}, Case{1024, 2, 2}}) {
    std::vector<float> probs;
    auto s = model().stream();
    ASSERT_TRUE(s.push(std::span(a).first(std::min(c.samples, a.size())), probs));
    if (c.samples == 1024) {
      ASSERT_TRUE(s.push(std::span(a).first(511), probs));
    }
    EXPECT_EQ(probs.size(), c.after_push) << c.samples;
    auto total = std::move(s).finish(probs);
    ASSERT_TRUE(total);
    EXPECT_EQ(*total, c.total) << c.samples;
    EXPECT_EQ(probs.size(), c.total) << c.samples;
  }
}

TEST(VadStream, PieceSizesDoNotChangeTheResult) {
  auto speech = fx::decode(fx::librivox().at(1), 16000);
  speech.resize(std::min<std::size_t>(speech.size(), 16000 * 2));
  auto whole = run(speech, speech.size());
  EXPECT_EQ(whole.size(), (speech.size() + 511) / 512);
  for (std::size_t piece : {1u, 100u, 160000u}) EXPECT_EQ(run(speech, piece), whole) << piece;
}

TEST(VadStream, RealSpeechScoresHighAndSilenceLow) {
  fx::TempDir dir;
  auto clip = fx::make_clip(dir.path());
  fx::write_wav(dir / "clip.wav", clip.samples, clip.rate);
  auto audio = fx::decode(dir / "clip.wav", 16000);
  auto probs = run(audio, 160000);
  auto window = [&](fx::Span s) {  // the windows inside a span of the 48 kHz clip
    std::size_t a = static_cast<std::size_t>(s.start / 3 / 512) + 1;
    std::size_t b = static_cast<std::size_t>(s.end / 3 / 512);
    return std::span<const float>(probs).subspan(a, b - a);
  };
  for (const auto& pause : clip.pauses) EXPECT_LT(mean(window(pause)), 0.1);
  for (const auto& s : clip.speech) EXPECT_GT(mean(window(s)), 0.5);

  // Real read speech, with pauses of its own.
  for (const auto& file : fx::librivox()) {
    auto p = run(fx::decode(file, 16000), 160000);
    auto gate = vad::gate(p, 1, 0.5f, 0.35f);
    double voiced =
        std::accumulate(gate.begin(), gate.end(), 0.0) / static_cast<double>(gate.size());
    EXPECT_GT(voiced, 0.5) << file;
  }
}

TEST(Gate, HysteresisThenDilation) {
  struct Case {
    std::vector<float> p;
    std::uint32_t dilate;
    vad::Flags want;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{0.4f, 0.6f, 0.4f, 0.3f, 0.6f}, 0, {0, 1, 1, 0, 1}},
      {{0.4f, 0.6f, 0.4f, 0.3f, 0.6f}, 1, {1, 1, 1, 1, 1}},
      {{}, 3, {}},
      {{0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 2, {1, 1, 1, 0, 0, 0}},  // never past the start
      {{0.6f, nan, 0.4f}, 0, {1, 0, 0}},                              // NaN closes the gate
      {{0.0f, 0.0f, 0.0f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f}, 1, {0, 0, 1, 1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(vad::gate(c.p, c.dilate, 0.5f, 0.35f), c.want);
}

}  // namespace vad_test
