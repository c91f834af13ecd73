#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_core/log.hpp"
#include "vx_media/decode.hpp"

namespace decode_test {

using namespace vx_media::decode;
using vx_core::time::SampleRate;
using vx_core::time::TimeBase;
using vx_media::MediaError;
using vx_media::testing::TempDir;

AudioInfo audio(std::string codec, std::uint32_t rate, std::uint32_t channels,
                std::optional<std::int64_t> duration_ts, TimeBase tb) {
  AudioInfo a;
  a.codec = std::move(codec);
  a.sample_rate = *SampleRate::make(rate);
  a.channels = channels;
  a.time_base = tb;
  a.duration_ts = duration_ts;
  return a;
}

TimeBase tb(std::int64_t n, std::int64_t d) {
  return *TimeBase::from_parts(n, d);
}

MediaInfo video_only(std::int64_t duration_us, std::int64_t start_pts, TimeBase video_tb) {
  MediaInfo m;
  m.path = "/v.mov";
  m.duration_pts = duration_us;
  m.duration_time_base = tb(1, 1000000);
  m.video.emplace();
  m.video->start_pts = start_pts;
  m.video->time_base = video_tb;
  return m;
}

// A fake ffmpeg/ffprobe: ffprobe's packet listing is empty, ffmpeg writes the
// given number of zero bytes.
vx_media::sidecar::Sidecar zero_bytes_tool(const TempDir& dir, std::uint64_t bytes) {
  return vx_media::testing::fake_tools(
      vx_media::testing::write_script(dir / ("zeros" + std::to_string(bytes)),
                                      "case \"$*\" in *show_entries*) exit 0;; esac\nhead -c " +
                                          std::to_string(bytes) + " /dev/zero"));
}

TEST(DecodeHelpers, DeclaredSamplesFrameSizesAndSilence) {
  EXPECT_EQ(declared_samples(audio("aac", 48000, 2, 1, tb(1, 96000))), 0);
  EXPECT_EQ(declared_samples(audio("aac", 48000, 2, 3, tb(1, 96000))), 2);
  EXPECT_EQ(declared_samples(audio("aac", 48000, 2, std::nullopt, tb(1, 96000))), std::nullopt);
  EXPECT_EQ(declared_samples(audio("aac", 48000, 2, INT64_MAX, tb(1, 1))), std::nullopt);

  for (auto [codec, n] :
       std::initializer_list<std::pair<const char*, std::uint64_t>>{{"pcm_s16le", 1},
                                                                    {"pcm_", 1},
                                                                    {"aac", 2048},
                                                                    {"vorbis", 2048},
                                                                    {"mp3", 1152},
                                                                    {"eac3", 1536},
                                                                    {"opus", 960},
                                                                    {"flac", 4608},
                                                                    {"alac", 4096},
                                                                    {"pcm", 4096}})
    EXPECT_EQ(codec_frame_samples(codec), n) << codec;

  auto s = silent_stand_in(video_only(10'000'000, 1001, tb(1, 30000)));
  ASSERT_TRUE(s);
  EXPECT_TRUE(is_silent(*s));
  EXPECT_EQ(s->duration_ts, 480000);
  EXPECT_EQ(s->start_pts, 1602);
  EXPECT_EQ(s->sample_rate.get(), 48000u);
  EXPECT_EQ(s->time_base, tb(1, 48000));
  EXPECT_EQ(s->layout, "mono");
  EXPECT_EQ(s->priming_samples, 0);

  auto with_audio = video_only(10'000'000, 0, tb(1, 30000));
  with_audio.audio.push_back(audio("aac", 48000, 2, 1, tb(1, 48000)));
  EXPECT_FALSE(silent_stand_in(with_audio));
  EXPECT_FALSE(silent_stand_in(video_only(0, 0, tb(1, 30000))));

  // The recording's sound is the stand-in only when its first stream is.
  auto stood_in = video_only(10'000'000, 0, tb(1, 30000));
  EXPECT_FALSE(has_silent_track(stood_in));
  stood_in.audio.push_back(*s);
  EXPECT_TRUE(has_silent_track(stood_in));
  stood_in.audio.insert(stood_in.audio.begin(), audio("silence", 48000, 1, 1, tb(1, 48000)));
  EXPECT_FALSE(has_silent_track(stood_in));
}

TEST(DecodePcm, SilentTrackComesInOneSecondSlices) {
  auto silent = audio("silence", 48000, 1, 100000, tb(1, 48000));
  silent.index = kSilentIndex;
  std::vector<std::size_t> slices;
  auto tools = vx_media::sidecar::Sidecar("/nonexistent", "/nonexistent");
  auto n = decode_pcm(tools, "/v.mov", silent, nullptr, [&](std::span<const float> s) {
    for (float f : s) ASSERT_EQ(f, 0.0f);
    slices.push_back(s.size());
  });
  ASSERT_TRUE(n) << n.error().message();
  EXPECT_EQ(*n, 100000u);
  EXPECT_EQ(slices, (std::vector<std::size_t>{48000, 48000, 4000}));

  silent.duration_ts.reset();
  EXPECT_EQ(*decode_pcm(tools, "/v.mov", silent, nullptr, [](auto) { FAIL(); }), 0u);

  silent.duration_ts = 100000;
  vx_media::sidecar::CancelToken token;
  token.cancel();
  auto c = decode_pcm(tools, "/v.mov", silent, &token, [](auto) {});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message(), "[extracting] /v.mov: cancelled");
}

TEST(DecodePcm, RealStreamMixesToMonoAndChecksTheLength) {
  TempDir dir;
  // Left 0.5, right -0.25: the mono mean is 0.125 in every frame.
  auto wav = vx_media::testing::make_media(
      dir / "st.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5|-0.25:s=8000:d=1", "-c:a", "pcm_f32le"});
  auto a = audio("pcm_f32le", 8000, 2, 8000, tb(1, 8000));
  MediaInfo m;
  m.path = wav;
  std::vector<float> fractions;
  auto mono = decode_mono_progress(vx_media::testing::system_tools(), m, a, nullptr,
                                   [&](float f) { fractions.push_back(f); });
  ASSERT_TRUE(mono) << mono.error().message();
  EXPECT_EQ(mono->decoded_samples, 8000u);
  ASSERT_EQ(mono->samples.size(), 8000u);
  EXPECT_FLOAT_EQ(mono->samples[0], 0.125f);
  EXPECT_FLOAT_EQ(mono->samples[7999], 0.125f);
  EXPECT_EQ(mono->channels, 2u);
  ASSERT_FALSE(fractions.empty());
  EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST(DecodePcm, LengthCheckAgainstTheContainer) {
  TempDir dir;
  struct Case {
    std::uint64_t decoded;
    std::string codec;
    std::int64_t declared;
    std::optional<std::size_t> kept;  // none: SampleCount
  } cases[] = {
      {50048, "aac", 48000, 48000},       {50049, "aac", 48000, std::nullopt},
      {47000, "aac", 48000, 47000},       {48002, "pcm_s16le", 48000, std::nullopt},
      {48001, "pcm_s16le", 48000, 48000},
  };
  MediaInfo m;
  m.path = "/v.m4a";
  for (const auto& c : cases) {
    auto tools = zero_bytes_tool(dir, c.decoded * 4);
    auto a = audio(c.codec, 48000, 1, c.declared, tb(1, 48000));
    float last = 0;
    auto mono = decode_mono_progress(tools, m, a, nullptr, [&](float f) { last = f; });
    if (c.kept) {
      ASSERT_TRUE(mono) << mono.error().message();
      EXPECT_EQ(mono->samples.size(), *c.kept);
      EXPECT_EQ(mono->decoded_samples, c.decoded);
      EXPECT_LE(last, 1.0f);
    } else {
      ASSERT_FALSE(mono);
      auto* e = mono.error().get_if<MediaError::SampleCount>();
      ASSERT_TRUE(e) << mono.error().message();
      EXPECT_EQ(e->decoded, static_cast<std::int64_t>(c.decoded));
    }
  }

  // Without a declared duration: a warning, no progress, every sample.
  vx_core::log::Capture log("warn");
  bool reported = false;
  auto a = audio("aac", 48000, 1, std::nullopt, tb(1, 48000));
  auto mono = decode_mono_progress(zero_bytes_tool(dir, 4000), m, a, nullptr,
                                   [&](float) { reported = true; });
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->samples.size(), 1000u);
  EXPECT_FALSE(reported);
  auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "container declares no audio duration; sample-count check skipped");
  EXPECT_EQ(*records[0].field("path"), "/v.m4a");
}

TEST(DecodePcm, OutputEndingInsideAFrameFails) {
  TempDir dir;
  auto r = decode_pcm(zero_bytes_tool(dir, 8 + 6), "/v.wav",
                      audio("pcm_f32le", 8000, 2, 1, tb(1, 8000)), nullptr, [](auto) {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "[extracting] /v.wav: could not parse decoded PCM: 6 trailing bytes are not a whole "
            "2-channel frame");
  // No channels count as one.
  auto zero = decode_pcm(zero_bytes_tool(dir, 12), "/v.wav",
                         audio("pcm_f32le", 8000, 0, 1, tb(1, 8000)), nullptr, [](auto) {});
  EXPECT_EQ(*zero, 3u);
}

}  // namespace decode_test
