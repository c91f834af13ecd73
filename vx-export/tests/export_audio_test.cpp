// The sound of a rendered export from real files made by ffmpeg: decoding,
// the sample format that keeps the source's depth, and the edit's WAV.

#include <gtest/gtest.h>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_export/export_audio.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/probe.hpp"

namespace export_audio_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace fx = vx_acoustic::testing;
using vx_render::audio::SampleFormat;

TEST(ExportAudio, TheDepthAnswerIsADecimalNumberOrNothing) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"24", 24},
      {"24,\n", 24},
      {" +16 ", 16},
      {"", std::nullopt},
      {"N/A", std::nullopt},
      {"+", std::nullopt},
      {"-16", std::nullopt},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"2 4", std::nullopt},
  };
  for (const auto& [answer, want] : cases) EXPECT_EQ(ex::read_sample_depth(answer), want) << answer;
}

class ExportAudioFiles : public support::TempDir {
 protected:
  vx_media::sidecar::Sidecar tools_ = support::media_tools();
  // One second of tone in the given container and codec.
  vx_core::schema::media::MediaInfo made(const std::string& name, std::vector<std::string> codec,
                                         int channels = 1) {
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=f=440:r=48000:d=1",
                                     "-ac",
                                     std::to_string(channels)};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back((dir_ / name).string());
    fx::must_run(args);
    auto media = vx_media::probe::probe(tools_, dir_ / name, nullptr);
    EXPECT_TRUE(media) << media.error().message();
    return *media;
  }
};

TEST_F(ExportAudioFiles, SourcesKeepTheirDepthAndDecodeToTheirLength) {
  struct Case {
    std::string name;
    std::vector<std::string> codec;
    int channels;
    SampleFormat format;
  };
  const Case cases[] = {
      {"a.wav", {"-c:a", "pcm_s16le"}, 1, SampleFormat::S16},
      {"b.mov", {"-c:a", "pcm_s24le"}, 2, SampleFormat::S24},
      {"c.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 1, SampleFormat::S16},
  };
  for (const Case& c : cases) {
    auto media = made(c.name, c.codec, c.channels);
    EXPECT_EQ(ex::source_sample_format(tools_, media), c.format) << c.name;
    auto decoded = ex::decode_audio(tools_, media, nullptr);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->channels, static_cast<std::uint32_t>(c.channels));
    EXPECT_EQ(decoded->rate, 48000u);
    EXPECT_EQ(decoded->samples.size(), 48000u * c.channels) << c.name;
  }
}

TEST_F(ExportAudioFiles, AShorterDeclaredLengthCutsTheSoundAndNoSoundIsSaid) {
  auto media = made("a.wav", {"-c:a", "pcm_s16le"});
  *media.audio[0].duration_ts /= 2;
  auto decoded = ex::decode_audio(tools_, media, nullptr);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->samples.size(), 24000u);

  media.audio.clear();
  EXPECT_EQ(ex::decode_audio(tools_, media, nullptr).error(), "no audio stream");
  EXPECT_EQ(ex::source_sample_format(tools_, media), SampleFormat::S24);
}

TEST_F(ExportAudioFiles, TheEditsSoundIsWrittenAfterEveryKindHearsItStart) {
  ex::AudioInput in;
  in.runner = &tools_;
  in.media = made("a.wav", {"-c:a", "pcm_s16le"});
  in.plan.source_rate = *vx_core::time::SampleRate::make(48000);
  in.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
  in.plan.keeps = {{{0}, {12000}, 0, 0}, {{24000}, {36000}, 0, 0}};
  in.params = vx_core::profile::Profile::default_profile().audio;
  std::vector<std::pair<ex::ExportKind, double>> seen;
  const std::vector kinds = {ex::ExportKind::Prores, ex::ExportKind::Social, ex::ExportKind::Smart};
  auto frames = ex::export_audio(
      in, dir_ / "final_audio.wav", SampleFormat::S16,
      [&](ex::ExportKind k, double f) { seen.emplace_back(k, f); }, kinds);
  ASSERT_TRUE(frames) << frames.error();
  EXPECT_EQ(*frames, 24000);
  EXPECT_EQ(seen, (std::vector<std::pair<ex::ExportKind, double>>{
                      {kinds[0], 0.01}, {kinds[1], 0.01}, {kinds[2], 0.01}}));
  auto written = vx_media::probe::probe(tools_, dir_ / "final_audio.wav", nullptr);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(written->audio.at(0).codec, "pcm_s16le");
  EXPECT_EQ(vx_media::decode::declared_samples(written->audio[0]), 24000);
  EXPECT_FALSE(fs::exists(dir_ / "final_audio.wav.part"));
}

// A layer video's sound is added over the edit's own where the layer plays,
// and a sound that cannot be read stops the export's audio before anything
// is written.
TEST_F(ExportAudioFiles, LayerVideosSoundsAreMixedOverTheEdit) {
  ex::AudioInput in;
  in.runner = &tools_;
  in.media = made("a.wav", {"-c:a", "pcm_f32le"});
  in.plan.source_rate = *vx_core::time::SampleRate::make(48000);
  in.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
  in.plan.keeps = {{{0}, {48000}, 0, 0}};
  in.params = vx_core::profile::Profile::default_profile().audio;
  auto layer = made("layer.wav", {"-c:a", "pcm_f32le"});
  auto edit_only = ex::export_audio(in, dir_ / "edit.wav", SampleFormat::F32, {}, {});
  ASSERT_TRUE(edit_only) << edit_only.error();
  // A quarter second of the layer from 0.5 s on.
  in.layer_sounds = {{layer.path, std::nullopt, 0, 24000, 12000, 0}};
  auto mixed = ex::export_audio(in, dir_ / "mixed.wav", SampleFormat::F32, {}, {});
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(*mixed, *edit_only);

  auto samples = [&](const fs::path& file) {
    auto media = vx_media::probe::probe(tools_, file, nullptr);
    EXPECT_TRUE(media) << media.error().message();
    auto decoded = ex::decode_audio(tools_, *media, nullptr);
    EXPECT_TRUE(decoded) << decoded.error();
    return decoded->samples;
  };
  const auto before = samples(dir_ / "edit.wav");
  const auto after = samples(dir_ / "mixed.wav");
  const auto tone = samples(layer.path);
  ASSERT_EQ(before.size(), after.size());
  // Inside the layer's time (past its fades) the layer's tone from its
  // start is added; outside it the edit is alone.
  const std::size_t ramp = in.params.edge_fade_ms * 48;
  for (std::size_t k = 0; k < after.size(); ++k) {
    const float layer_part = after[k] - before[k];
    if (k < 24000 || k >= 36000) {
      ASSERT_EQ(layer_part, 0.0f) << k;
    } else if (k >= 24000 + ramp && k < 36000 - ramp) {
      ASSERT_NEAR(layer_part, tone[k - 24000], 1e-5) << k;
    }
  }

  in.layer_sounds = {{dir_ / "missing.wav", std::nullopt, 0, 0, 12000, 0}};
  auto refused = ex::export_audio(in, dir_ / "refused.wav", SampleFormat::F32, {}, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("A layer video's sound couldn't be read: "))
      << refused.error();
  EXPECT_FALSE(fs::exists(dir_ / "refused.wav"));
}

}  // namespace export_audio_test
