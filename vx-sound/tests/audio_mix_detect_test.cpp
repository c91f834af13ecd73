// The mix's ears on recordings made by ffmpeg: hum at 50 and 60 Hz and
// rumble found in the pauses, a quiet recording with a loud background
// marked noisy, a clean one left alone; the clean-up chain for what was
// found; loudness read from ffmpeg's meter agreeing with its loudnorm
// filter; the loudness finish reaching its targets; and the mix cleaning
// and finishing the voice when asked.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_sound/audio_mix_detect.hpp"
#include "vx_sound/audio_mix_render.hpp"

namespace audio_mix_detect_test {

namespace fs = std::filesystem;
namespace am = vx_jobs::audio_mix;
namespace fx = vx_acoustic::testing;
namespace sp = vx_core::schema::speech;

constexpr std::uint32_t kRate = 48000;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two seconds of "speech" (a 300 Hz tone of `speech_amp`), then four of
// background only; `background` is added over all six seconds.
std::string recording(double speech_amp, const std::string& background) {
  return "aevalsrc=exprs='" + std::to_string(speech_amp) + "*sin(2*PI*300*t)*lt(t,2)+" +
         background + "':s=48000:d=6";
}

std::string hum(int f0) {
  std::string out;
  for (int k = 1; k <= 3; ++k)
    out += (k > 1 ? "+" : "") + fmt::format("0.01*sin(2*PI*{}*t)", k * f0);
  return out;
}

double number_after(const std::string& log, std::string_view key) {
  const auto at = log.rfind(key);
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  const char* from = log.data() + at + key.size();
  while (*from == ' ' || *from == '"' || *from == ':') ++from;
  double value = 0;
  std::from_chars(from, log.data() + log.size(), value);
  return value;
}

class AudioMixDetect : public support::TempDir {
 protected:
  vx_media::sidecar::Sidecar tools_ = support::media_tools();

  std::vector<float> make(const std::string& name, const std::string& source) {
    const fs::path file = dir_ / (name + ".wav");
    fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac",
                  "1", "-c:a", "pcm_f32le", file.string()});
    return fx::decode(file, kRate);
  }

  fs::path wav(const std::string& name, const std::vector<float>& samples) {
    const fs::path file = dir_ / (name + ".f32");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return file;
  }

  // Integrated loudness and true peak by ffmpeg's loudnorm filter, a meter
  // of its own beside the one `measure` reads.
  am::Measurement reference(const std::vector<float>& samples) {
    const fs::path file = wav("reference", samples);
    vx_media::sidecar::RunOptions options;
    options.stage = "reference";
    options.path = file;
    auto ran = tools_.run(
        vx_media::sidecar::Tool::Ffmpeg,
        {"-nostdin", "-hide_banner", "-v", "info", "-f", "f32le", "-ar", "48000", "-ac", "1", "-i",
         file.string(), "-af", "loudnorm=print_format=json", "-f", "null", "-"},
        options);
    EXPECT_TRUE(ran) << ran.error().message();
    if (!ran) return {};
    return {number_after(ran->stderr_tail, "\"input_i\""),
            number_after(ran->stderr_tail, "\"input_tp\"")};
  }

  sp::SpeechTrack speech(double floor_db) {
    sp::SpeechTrack t;
    t.noise_floor_db = floor_db;
    t.regions = {{{0}, {2 * kRate}, sp::RegionKind::Speech}};
    return t;
  }
};

TEST_F(AudioMixDetect, FindsHumRumbleAndNoiseInRealRecordings) {
  struct Case {
    std::string name;
    double speech_amp;
    std::string background;
    double floor_db;
    am::Detection expected;
  };
  // A 0.3 sine is -13.5 dB of power, a 0.01 one -43 dB.
  const std::vector<Case> cases = {
      {"hum50", 0.3, hum(50), -70, {-70, -13.5, false, 50, false}},
      {"hum60", 0.3, hum(60), -70, {-70, -13.5, false, 60, false}},
      // A faint hiss under the rumble, as in any room.
      {"rumble",
       0.3,
       "0.02*sin(2*PI*30*t)+0.001*(random(0)-0.5)",
       -70,
       {-70, -13.5, false, std::nullopt, true}},
      // The floor alone would pass; the speech is only 22 dB above it.
      {"quiet", 0.01, "0.003*(random(0)-0.5)", -65, {-65, -43.0, true, std::nullopt, false}},
      {"clean", 0.3, "0", -70, {-70, -13.5, false, std::nullopt, false}},
  };
  for (const Case& c : cases) {
    const auto mono = make(c.name, recording(c.speech_amp, c.background));
    const fs::path mix_dir = dir_ / c.name / "mix";
    const am::Detection d = am::detect(mix_dir, speech(c.floor_db), {mono, 1, kRate});
    EXPECT_EQ(d.floor_db, c.floor_db) << c.name;
    EXPECT_NEAR(d.speech_db, c.expected.speech_db, 0.5) << c.name;
    EXPECT_EQ(d.noise, c.expected.noise) << c.name;
    EXPECT_EQ(d.hum, c.expected.hum) << c.name;
    EXPECT_EQ(d.rumble, c.expected.rumble) << c.name;
    EXPECT_EQ(am::load_detection(mix_dir), d) << c.name;
  }
}

TEST_F(AudioMixDetect, KeepsItsAnswerAndRedoesAnOtherVersions) {
  const auto mono = make("hum", recording(0.3, hum(50)));
  const fs::path mix_dir = dir_ / "mix";
  const am::Detection first = am::detect(mix_dir, speech(-70), {mono, 1, kRate});
  ASSERT_EQ(first.hum, 50u);
  // The recording is no longer looked at once the answer is kept.
  EXPECT_EQ(am::detect(mix_dir, speech(-30), {}), first);

  std::ofstream(mix_dir / "detect.json", std::ios::trunc)
      << R"(["audio-mix-v2",{"floor_db":-30,"speech_db":-20,"noise":true,"hum":60,"rumble":true}])";
  const am::Detection again = am::detect(mix_dir, speech(-70), {mono, 1, kRate});
  EXPECT_EQ(again, first);
  EXPECT_EQ(am::load_detection(mix_dir), first);
}

TEST_F(AudioMixDetect, HumNeedsTenDecibelsAndHalfASecondOfPausesOrTheWholeRecording) {
  const auto mono = make("hum", recording(0.3, hum(60)));
  // No usable pause: the whole recording is heard.
  EXPECT_EQ(am::detect_hum(mono, kRate, {}), 60u);
  EXPECT_FALSE(am::rumble(mono, kRate, {}));
  const std::vector<float> silent(6 * kRate, 0.0f);
  const std::vector<am::Gap> pause{{2 * kRate, 6 * kRate}};
  EXPECT_EQ(am::detect_hum(silent, kRate, pause), std::nullopt);
  EXPECT_FALSE(am::rumble(silent, kRate, pause));
}

TEST(AudioMixCleanup, ChainFollowsWhatWasFound) {
  struct Case {
    am::Strength strength;
    am::Detection found;
    std::optional<std::string> chain;
  };
  const std::vector<Case> cases = {
      {am::Strength::Normal, {-70, -20, false, std::nullopt, false}, std::nullopt},
      {am::Strength::Normal,
       {-70, -20, false, 50, true},
       "highpass=f=80:poles=2,equalizer=f=50:t=q:w=12:g=-24,equalizer=f=100:t=q:w=12:g=-24,"
       "equalizer=f=150:t=q:w=12:g=-24,equalizer=f=200:t=q:w=12:g=-24"},
      {am::Strength::Strong,
       {-52.34, -40, true, std::nullopt, false},
       "afftdn=nr=15.0:nf=-52.3:tn=1:om=o"},
      {am::Strength::Light,
       {-95, -40, true, 60, false},
       "equalizer=f=60:t=q:w=12:g=-24,equalizer=f=120:t=q:w=12:g=-24,"
       "equalizer=f=180:t=q:w=12:g=-24,equalizer=f=240:t=q:w=12:g=-24,"
       "afftdn=nr=6.0:nf=-80.0:tn=1:om=o"},
      {am::Strength::Normal,
       {-10, -5, true, std::nullopt, false},
       "afftdn=nr=10.0:nf=-20.0:tn=1:om=o"},
  };
  for (const Case& c : cases) EXPECT_EQ(am::cleanup_filter(c.strength, c.found), c.chain);
}

TEST(AudioMixMeasure, ReadsTheMetersSummary) {
  struct Case {
    std::string log;
    std::optional<std::pair<double, double>> read;
  };
  const std::vector<Case> cases = {
      {"t: 1 I: -99.0 LUFS\n[Parsed_ebur128_0] Summary:\r\n\n  Integrated loudness:\n    I:    "
       "     -16.3 LUFS\r\n  True peak:\n    Peak:        -3.2 dBFS\n",
       std::pair{-16.3, -3.2}},
      {"  I: x LUFS\n  I:  -20.5 LUFS\n", std::pair{-20.5, -1.0}},
      {"Summary:\n    I:  -70.0 LUFS\n    Peak:  -inf dBFS\n", std::pair{-70.0, -kInf}},
      {"Summary:\n    LRA: 0.0 LU\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = am::read_measurement(c.log);
    ASSERT_EQ(got.has_value(), c.read.has_value()) << c.log;
    if (!got) {
      EXPECT_EQ(got.error(), "the loudness couldn't be read");
      continue;
    }
    EXPECT_EQ(got->lufs, c.read->first);
    EXPECT_EQ(got->peak, c.read->second);
  }
}

TEST_F(AudioMixDetect, MeasureAgreesWithFfmpegsLoudnorm) {
  const auto mono = make("voice", recording(0.2, "0.02*(random(0)-0.5)"));
  const auto got = am::measure(tools_, dir_ / "mix", mono, 1, kRate, nullptr);
  ASSERT_TRUE(got) << got.error();
  const am::Measurement want = reference(mono);
  EXPECT_NEAR(got->lufs, want.lufs, 0.3);
  EXPECT_NEAR(got->peak, want.peak, 0.3);
  // The temporary input is gone.
  EXPECT_TRUE(fs::is_empty(dir_ / "mix"));

  const auto silent =
      am::measure(tools_, dir_ / "mix", std::vector<float>(kRate, 0.0f), 1, kRate, nullptr);
  ASSERT_TRUE(silent) << silent.error();
  EXPECT_LE(silent->lufs, -70);
  EXPECT_EQ(silent->peak, -kInf);
}

TEST_F(AudioMixDetect, FinishReachesTheTargetLoudnessUnderThePeakCeiling) {
  // A quiet voice with one loud click: the gain alone would clip it.
  auto samples = make("quiet", recording(0.02, "0.9*between(t,1,1.001)"));
  auto got = am::finish(tools_, dir_ / "mix", samples, 1, kRate, nullptr);
  ASSERT_TRUE(got) << got.error();
  const am::Measurement after = reference(samples);
  EXPECT_LT(got->before_lufs, -30);
  EXPECT_NEAR(got->lufs, -14, 0.5);
  EXPECT_NEAR(after.lufs, got->lufs, 0.3);
  EXPECT_LE(got->true_peak, -1.0);
  EXPECT_LE(after.peak, -0.9);

  std::vector<float> silent(kRate, 0.0f);
  auto quiet = am::finish(tools_, dir_ / "mix", silent, 1, kRate, nullptr);
  ASSERT_TRUE(quiet) << quiet.error();
  EXPECT_LE(quiet->before_lufs, -70);
  EXPECT_EQ(quiet->lufs, quiet->before_lufs);
  EXPECT_EQ(silent, std::vector<float>(kRate, 0.0f));
}

TEST_F(AudioMixDetect, MixCleansTheVoiceOnlyWhenProcessingAndFinishesWhenAsked) {
  const auto source = make("hum", recording(0.3, hum(50)));
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(kRate);
  plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
  plan.keeps = {{{0}, {6 * kRate}, 0, 0}};
  struct Case {
    std::string name;
    std::optional<bool> balance;
    bool normalise;
    bool cleaned;
  };
  const std::vector<Case> cases = {
      {"reference", std::nullopt, false, false},
      {"cleaned", false, false, true},
      {"finished", false, true, true},
  };
  for (const Case& c : cases) {
    vx_render::audio::FinalAudio voice;
    voice.samples = source;
    voice.keep_starts = {0};
    am::MixOptions options;
    options.balance = c.balance;
    options.cleanup = am::Strength::Normal;
    options.normalise = c.normalise;
    options.source = {source, 1, kRate};
    auto got = am::mix(tools_, dir_ / c.name, speech(-70), plan, voice, options, nullptr);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    ASSERT_EQ(voice.samples.size(), source.size()) << c.name;
    EXPECT_EQ(got->detection.has_value(), c.cleaned) << c.name;
    EXPECT_EQ(got->cleanup.has_value(), c.cleaned) << c.name;
    EXPECT_EQ(got->loudness.has_value(), c.normalise) << c.name;
    // Power in dB over [from, to) seconds.
    const auto level = [](const std::vector<float>& s, double from, double to) {
      double sum = 0;
      for (auto i = std::size_t(from * kRate); i < std::size_t(to * kRate); ++i)
        sum += double(s[i]) * s[i];
      return 10 * std::log10(sum / ((to - from) * kRate) + 1e-20);
    };
    if (c.name == "reference") {
      EXPECT_EQ(voice.samples, source);
    }
    if (c.name == "cleaned") {
      EXPECT_EQ(got->cleanup, am::cleanup_filter(am::Strength::Normal, *got->detection));
      EXPECT_GT(level(source, 3, 6) - level(voice.samples, 3, 6), 15);
      // The speech itself passes.
      EXPECT_NEAR(level(voice.samples, 0.5, 1.5), level(source, 0.5, 1.5), 1.0);
    }
    if (c.normalise) {
      EXPECT_NEAR(got->loudness->lufs, -14, 0.5) << c.name;
    }
  }
}

}  // namespace audio_mix_detect_test
