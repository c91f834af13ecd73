// The edit's audio built from a source and a plan, and its WAV file read
// back by the real ffmpeg.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media_fixture.hpp"
#include "vx_render/audio.hpp"

namespace audio_test {

namespace au = vx_render::audio;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using vx_core::schema::plan::EditPlan;

EditPlan plan_of(std::vector<std::pair<std::int64_t, std::int64_t>> keeps,
                 std::vector<std::uint32_t> xfades = {},
                 std::vector<vx_core::schema::plan::Gap> gaps = {}) {
  EditPlan plan;
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  for (auto [a, b] : keeps) plan.keeps.push_back({{a}, {b}, 0, 0});
  for (auto x : xfades) {
    vx_core::schema::plan::Seam s;
    s.xfade_samples = x;
    plan.seams.push_back(s);
  }
  plan.gaps = std::move(gaps);
  return plan;
}

vx_core::profile::AudioParams params(std::uint32_t fade_ms) {
  return {8, 2, 0.7, fade_ms};
}

// A mono ramp: frame p holds p / 10000, so every output value names the
// source frame it came from.
std::vector<float> ramp(std::int64_t n) {
  std::vector<float> v(n);
  for (std::int64_t i = 0; i < n; ++i) v[i] = float(i) / 10000.0f;
  return v;
}

TEST(Mixdown, OneKeepIsItsAudioWithEdgeFades) {
  const auto src = std::vector<float>(4000, 0.5f);
  auto out = au::build({src, 1, 48000}, plan_of({{1000, 3000}}), params(1));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->samples.size(), 2000u);
  EXPECT_TRUE(out->crossfades.empty());
  EXPECT_EQ(out->keep_starts, std::vector<std::int64_t>{0});
  // 48 fade frames at each end, the smallest factor at the very edge.
  EXPECT_FLOAT_EQ(out->samples[0], 0.5f * (0.5f / 48));
  EXPECT_FLOAT_EQ(out->samples[1999], 0.5f * (0.5f / 48));
  EXPECT_FLOAT_EQ(out->samples[48], 0.5f);
  EXPECT_FLOAT_EQ(out->samples[1951], 0.5f);
  // No fade at all with 0 ms.
  auto flat = au::build({src, 1, 48000}, plan_of({{1000, 3000}}), params(0));
  EXPECT_FLOAT_EQ(flat->samples[0], 0.5f);
}

TEST(Mixdown, CrossfadeLengthsAtDirectJoins) {
  const auto src = ramp(20000);
  const struct {
    std::uint32_t seam;
    std::int64_t second_len;
    std::uint32_t want;
  } cases[] = {{8, 1000, 8}, {7, 1000, 6}, {1, 1000, 0}, {8, 1, 0}};
  for (const auto& c : cases) {
    auto out = au::build({src, 1, 48000},
                         plan_of({{1000, 2000}, {5000, 5000 + c.second_len}}, {c.seam}), params(0));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->crossfades.size(), 1u);
    EXPECT_EQ(out->crossfades[0].frames, c.want) << c.seam;
  }
  // The 8 frames centred on the cut mix the handles: before the cut the
  // outgoing side still weighs most, after it the incoming side.
  auto out = au::build({src, 1, 48000}, plan_of({{1000, 2000}, {5000, 6000}}, {8}), params(0));
  EXPECT_FLOAT_EQ(out->samples[995], 0.1995f);  // untouched
  const float before = out->samples[999], after = out->samples[1000];
  EXPECT_GT(before, 0.1999f);
  EXPECT_LT(before, 0.5f);
  EXPECT_GT(after, 0.3f);
  EXPECT_FLOAT_EQ(out->samples[1004], 0.5004f);  // untouched
}

TEST(Mixdown, CorrelationChoosesTheLaw) {
  std::vector<float> same(20000);
  for (std::size_t i = 0; i < same.size(); ++i) same[i] = float(std::sin(double(i % 1000) * 0.05));
  auto identical =
      au::build({same, 1, 48000}, plan_of({{1000, 2000}, {5000, 6000}}, {64}), params(0));
  EXPECT_TRUE(identical->crossfades[0].linear);
  const std::vector<float> silence(20000, 0.0f);
  auto quiet =
      au::build({silence, 1, 48000}, plan_of({{1000, 2000}, {5000, 6000}}, {64}), params(0));
  EXPECT_EQ(quiet->crossfades[0], (au::Crossfade{64, false}));
}

TEST(Mixdown, AJoinOfTheSourceSilencesTheOutgoingHandle) {
  const std::vector<float> ones(20000, 1.0f);
  const std::int64_t joins[] = {2000};
  auto with = au::build_with_joins({ones, 1, 48000}, plan_of({{1000, 2000}, {5000, 6000}}, {8}),
                                   params(0), joins);
  auto without = au::build({ones, 1, 48000}, plan_of({{1000, 2000}, {5000, 6000}}, {8}), params(0));
  // Output frame 1003 mixes outgoing frame 2003 (past the join) with the
  // incoming side: only the incoming weight remains.
  EXPECT_LT(with->samples[1003], without->samples[1003]);
  EXPECT_FLOAT_EQ(with->samples[998], without->samples[998]);
}

TEST(Mixdown, PausesAreSilentAndFadedGainsRamp) {
  const std::vector<float> ones(10000, 1.0f);
  auto out = au::build({ones, 1, 48000}, plan_of({{0, 1000}, {3000, 4000}}, {8}, {{1, 0, 500}}),
                       params(1));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->samples.size(), 2500u);
  EXPECT_EQ(out->crossfades[0], au::Crossfade{});
  for (int i = 1000; i < 1500; ++i) ASSERT_EQ(out->samples[i], 0.0f) << i;
  EXPECT_FLOAT_EQ(out->samples[999], 0.5f / 48);
  EXPECT_FLOAT_EQ(out->samples[1500], 0.5f / 48);
  EXPECT_EQ(out->keep_starts, (std::vector<std::int64_t>{0, 1500}));

  auto plan = plan_of({{0, 3000}});
  plan.gains.push_back({{1000}, {2000}, -6});
  auto gained = au::build({ones, 1, 48000}, plan, params(0));
  EXPECT_NEAR(gained->samples[1000], 1.0f, 0.01f);
  EXPECT_NEAR(gained->samples[1500], std::pow(10.0, -6.0 / 20), 1e-6);
  EXPECT_NEAR(gained->samples[1480], std::pow(10.0, -6.0 / 20), 1e-6);  // past the 480 ramp
  EXPECT_GT(gained->samples[1470], gained->samples[1480] + 1e-6);
  EXPECT_FLOAT_EQ(gained->samples[999], 1.0f);

  auto bad = au::build({ones, 1, 48000}, plan_of({{10, 10}}), params(0));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "[rendering] a keep has no audio");
}

std::uint32_t le(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
  return v;
}

TEST(Wav, HeadersByFormatAndChannels) {
  mt::TempDir dir;
  const struct {
    au::SampleFormat format;
    std::uint32_t channels;
    std::uint32_t tag, fmt_size, block, bits, mask, sub;
  } cases[] = {
      {au::SampleFormat::S16, 2, 1, 16, 4, 16, 0, 0},
      {au::SampleFormat::S16, 3, 0xFFFE, 40, 6, 16, 0, 1},
      {au::SampleFormat::S24, 1, 0xFFFE, 40, 3, 24, 0x4, 1},
      {au::SampleFormat::F32, 6, 0xFFFE, 40, 24, 32, 0x3F, 3},
  };
  for (const auto& c : cases) {
    au::FinalAudio a;
    a.channels = c.channels;
    a.rate = 48000;
    a.samples.assign(100 * c.channels, 0.25f);
    const fs::path file = dir / "a.wav";
    ASSERT_TRUE(au::write_wav(file, a, c.format));
    const std::string b = mt::read_file(file);
    const std::size_t data_at = c.fmt_size == 16 ? 44 : 68;
    ASSERT_EQ(b.size(), data_at + 100 * c.block);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(le(b, 16, 4), c.fmt_size);
    EXPECT_EQ(le(b, 20, 2), c.tag);
    EXPECT_EQ(le(b, 22, 2), c.channels);
    EXPECT_EQ(le(b, 28, 4), 48000 * c.block);
    EXPECT_EQ(le(b, 32, 2), c.block);
    EXPECT_EQ(le(b, 34, 2), c.bits);
    if (c.fmt_size == 40) {
      EXPECT_EQ(le(b, 38, 2), c.bits);
      EXPECT_EQ(le(b, 40, 4), c.mask);
      EXPECT_EQ(le(b, 44, 2), c.sub);
    }
    EXPECT_EQ(b.substr(data_at - 8, 4), "data");
    EXPECT_EQ(le(b, data_at - 4, 4), 100 * c.block);
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
  }
}

TEST(Wav, SamplesScaleClampAndReadBackThroughFfmpeg) {
  mt::TempDir dir;
  au::FinalAudio a;
  a.channels = 2;
  a.rate = 48000;
  a.samples = {1.0f, -1.0f, 0.5f, 2.0f};
  ASSERT_TRUE(au::write_wav(dir / "s.wav", a, au::SampleFormat::S16));
  const std::string b = mt::read_file(dir / "s.wav");
  EXPECT_EQ(std::int16_t(le(b, 44, 2)), 32767);
  EXPECT_EQ(std::int16_t(le(b, 46, 2)), -32768);
  EXPECT_EQ(std::int16_t(le(b, 48, 2)), 16384);
  EXPECT_EQ(std::int16_t(le(b, 50, 2)), 32767);

  // A longer 24-bit file decodes to the same values within the dither.
  au::FinalAudio tone;
  tone.channels = 2;
  tone.rate = 44100;
  for (int i = 0; i < 44100; ++i)
    for (int c = 0; c < 2; ++c) tone.samples.push_back(float(0.3 * std::sin(i * 0.01 * (c + 1))));
  const fs::path wav = dir / "tone.wav";
  ASSERT_TRUE(au::write_wav(wav, tone, au::SampleFormat::S24));
  ASSERT_TRUE(au::write_wav(wav, tone, au::SampleFormat::S24));  // replaces the first
  const fs::path raw = dir / "tone.f32";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", wav.string(), "-f", "f32le",
                             "-c:a", "pcm_f32le", raw.string()}),
            0);
  const std::string back = mt::read_file(raw);
  ASSERT_EQ(back.size(), tone.samples.size() * 4);
  for (std::size_t i = 0; i < tone.samples.size(); i += 997) {
    float v;
    std::memcpy(&v, back.data() + i * 4, 4);
    EXPECT_NEAR(v, tone.samples[i], 3.0 / 8388608) << i;
  }
}

TEST(Wav, FormatForSourcesAndRefusals) {
  const struct {
    const char* codec;
    std::optional<std::uint32_t> bits;
    au::SampleFormat want;
  } cases[] = {{"pcm_s16be", std::nullopt, au::SampleFormat::S16},
               {"pcm_u8", std::nullopt, au::SampleFormat::S16},
               {"flac", 24, au::SampleFormat::S24},
               {"flac", std::nullopt, au::SampleFormat::S24},
               {"alac", 16, au::SampleFormat::S16},
               {"wavpack", 32, au::SampleFormat::S32},
               {"aac", 16, au::SampleFormat::S24},
               {"pcm_f64le", std::nullopt, au::SampleFormat::F32},
               {"pcm_s32le", std::nullopt, au::SampleFormat::S32}};
  for (const auto& c : cases) EXPECT_EQ(au::for_source(c.codec, c.bits), c.want) << c.codec;

  mt::TempDir dir;
  au::FinalAudio many;
  many.channels = 65536;
  auto refused = au::write_wav(dir / "m.wav", many, au::SampleFormat::S16);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "[rendering] too many channels");
  EXPECT_FALSE(fs::exists(dir / "m.wav.part"));
}

}  // namespace audio_test
