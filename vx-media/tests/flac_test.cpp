#include <gtest/gtest.h>

#include <cstring>

#include "media_fixture.hpp"
#include "vx_media/decode.hpp"
#include "vx_media/sidecar.hpp"

namespace flac_test {

using namespace vx_media::decode;
using vx_media::MediaError;
using vx_media::testing::read_file;
using vx_media::testing::TempDir;

AudioInfo stream0(std::string codec, std::uint32_t rate, std::uint32_t channels) {
  AudioInfo a;
  a.index = 0;
  a.codec = std::move(codec);
  a.sample_rate = *vx_core::time::SampleRate::make(rate);
  a.channels = channels;
  a.time_base = *vx_core::time::TimeBase::from_parts(1, rate);
  return a;
}

std::string stream_facts(const std::filesystem::path& flac) {
  auto out = vx_media::testing::system_tools().run(
      vx_media::sidecar::Tool::Ffprobe,
      {"-v", "error", "-show_entries",
       "stream=codec_name,sample_rate,channels,bits_per_raw_sample:format=format_name", "-of",
       "compact=p=0:nk=1", flac.string()},
      vx_media::sidecar::RunOptions{});
  return out ? out->stdout_bytes : out.error().message();
}

TEST(AnalysisFlac, WritesSixteenKilohertzMonoBitExactAndReadsBack) {
  TempDir dir;
  auto tools = vx_media::testing::system_tools();
  auto input = vx_media::testing::make_media(
      dir / "in.wav", {"-f", "lavfi", "-i", "sine=f=440:d=2:sample_rate=44100", "-ac", "2"});
  auto out = dir / "analysis_16k.flac";
  vx_media::testing::write_file(dir / "analysis_16k.flac.part", "leftover of a killed run");

  ASSERT_TRUE(write_analysis_flac(tools, input, stream0("pcm_s16le", 44100, 2), out, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir / "analysis_16k.flac.part"));
  EXPECT_EQ(stream_facts(out), "flac|16000|1|24\nflac\n");
  auto first = read_file(out);
  ASSERT_TRUE(write_analysis_flac(tools, input, stream0("pcm_s16le", 44100, 2), out, nullptr));
  EXPECT_EQ(read_file(out), first);

  auto samples = read_analysis_flac(tools, out, nullptr);
  ASSERT_TRUE(samples) << samples.error().message();
  EXPECT_NEAR(static_cast<double>(samples->size()), 32000.0, 16.0);
  float peak = 0;
  for (float s : *samples) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.05f);
}

// One decode feeding both the mono track and the FLAC gives what the two
// separate passes give, sample for sample and byte for byte.
TEST(AnalysisFlac, OneDecodeGivesTheSameTrackAndBytesAsTwo) {
  TempDir dir;
  auto tools = vx_media::testing::system_tools();
  auto input = vx_media::testing::make_media(
      dir / "in.m4a",
      {"-f", "lavfi", "-i", "aevalsrc=0.4*sin(440*2*PI*t)|0.2*sin(97*2*PI*t):s=44100:d=3", "-c:a",
       "aac", "-b:a", "96k"});
  AudioInfo a = stream0("aac", 44100, 2);
  vx_core::schema::media::MediaInfo media;
  media.path = input;

  auto apart = decode_mono_progress(tools, media, a, nullptr, nullptr);
  ASSERT_TRUE(apart) << apart.error().message();
  ASSERT_TRUE(write_analysis_flac(tools, input, a, dir / "two.flac", nullptr));

  auto together = decode_mono_and_flac(tools, media, a, dir / "one.flac", nullptr, nullptr);
  ASSERT_TRUE(together) << together.error().message();
  EXPECT_EQ(together->samples, apart->samples);
  EXPECT_EQ(together->decoded_samples, apart->decoded_samples);
  EXPECT_EQ(read_file(dir / "one.flac"), read_file(dir / "two.flac"));
  EXPECT_FALSE(std::filesystem::exists(dir / "one.flac.part"));

  // The FLAC never replaces the input it is made from.
  auto refused = decode_mono_and_flac(tools, media, a, input, nullptr, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("inputs are never overwritten"), std::string::npos);
}

// The FLAC's samples given beside it by the same decode are those read back
// from it, bit for bit, and the FLAC's bytes are those of a pass of its own,
// with and without a timestamp gap to fill; nothing is left beside it.
TEST(AnalysisFlac, SamplesBesideTheFlacAreThoseReadBack) {
  struct Case {
    const char* name;
    std::vector<std::string> make;
    std::uint32_t channels;
    bool gap;
  };
  const Case cases[] = {
      {"steady.m4a",
       {"-f", "lavfi", "-i", "aevalsrc=0.4*sin(440*2*PI*t)|0.2*sin(97*2*PI*t):s=44100:d=3", "-c:a",
        "aac", "-b:a", "96k"},
       2,
       false},
      {"gap.mka",
       {"-f", "lavfi", "-i", "sine=d=2", "-af", "asetpts='PTS+gte(T,1)*0.5/TB'", "-c:a", "aac"},
       1,
       true},
  };
  auto tools = vx_media::testing::system_tools();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto input = vx_media::testing::make_media(dir / c.name, c.make);
    AudioInfo a = stream0("aac", 44100, c.channels);
    if (c.gap) a.time_base = *vx_core::time::TimeBase::from_parts(1, 1000);
    vx_core::schema::media::MediaInfo media;
    media.path = input;

    ASSERT_TRUE(write_analysis_flac(tools, input, a, dir / "apart.flac", nullptr));
    auto plain = decode_mono_and_flac(tools, media, a, dir / "plain.flac", nullptr, nullptr);
    std::vector<float> beside;
    auto with = decode_mono_and_flac(tools, media, a, dir / "with.flac", nullptr, nullptr,
                                     std::nullopt, &beside);
    ASSERT_TRUE(plain) << plain.error().message();
    ASSERT_TRUE(with) << with.error().message();
    EXPECT_EQ(with->samples, plain->samples);
    EXPECT_EQ(read_file(dir / "with.flac"), read_file(dir / "apart.flac"));
    EXPECT_EQ(read_file(dir / "plain.flac"), read_file(dir / "apart.flac"));

    auto back = read_analysis_flac(tools, dir / "with.flac", nullptr);
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_GT(back->size(), 16000u);
    ASSERT_EQ(beside.size(), back->size());
    EXPECT_EQ(std::memcmp(beside.data(), back->data(), beside.size() * sizeof(float)), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "with.flac.part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "with.flac.s32.part"));

    // Handed over a slice at a time while the decode runs, the samples are
    // the same ones, in order, and nothing else changes.
    std::vector<float> streamed;
    std::size_t slices = 0;
    auto fed = decode_mono_and_flac(tools, media, a, dir / "fed.flac", nullptr, nullptr,
                                    std::nullopt, nullptr, [&](std::span<const float> s) {
                                      streamed.insert(streamed.end(), s.begin(), s.end());
                                      ++slices;
                                    });
    ASSERT_TRUE(fed) << fed.error().message();
    EXPECT_EQ(fed->samples, plain->samples);
    EXPECT_EQ(read_file(dir / "fed.flac"), read_file(dir / "apart.flac"));
    EXPECT_GT(slices, 0u);
    ASSERT_EQ(streamed.size(), back->size());
    EXPECT_EQ(std::memcmp(streamed.data(), back->data(), streamed.size() * sizeof(float)), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "fed.flac.s32.part"));
  }
}

// A jump answer already known is the one the decode follows: given true for
// a file with a gap, the result is that of the decode's own check; given
// false, the gap is not filled.
TEST(AnalysisFlac, FollowsAJumpAnswerAlreadyKnown) {
  TempDir dir;
  auto tools = vx_media::testing::system_tools();
  auto input = vx_media::testing::make_media(
      dir / "gap.mka",
      {"-f", "lavfi", "-i", "sine=d=2", "-af", "asetpts='PTS+gte(T,1)*0.5/TB'", "-c:a", "aac"});
  AudioInfo a = stream0("aac", 44100, 1);
  a.time_base = *vx_core::time::TimeBase::from_parts(1, 1000);
  vx_core::schema::media::MediaInfo media;
  media.path = input;

  auto checked = decode_mono_and_flac(tools, media, a, dir / "checked.flac", nullptr, nullptr);
  auto known = decode_mono_and_flac(tools, media, a, dir / "known.flac", nullptr, nullptr, true);
  auto told_none =
      decode_mono_and_flac(tools, media, a, dir / "none.flac", nullptr, nullptr, false);
  ASSERT_TRUE(checked) << checked.error().message();
  ASSERT_TRUE(known) << known.error().message();
  ASSERT_TRUE(told_none) << told_none.error().message();
  EXPECT_EQ(known->samples, checked->samples);
  EXPECT_EQ(read_file(dir / "known.flac"), read_file(dir / "checked.flac"));
  // The filled half second is missing when no jump is said to be there.
  EXPECT_NEAR(static_cast<double>(checked->samples.size() - told_none->samples.size()), 22050.0,
              2048.0);
}

TEST(AnalysisFlac, SilentTrackBecomesSilence) {
  TempDir dir;
  AudioInfo silent = stream0("silence", 48000, 1);
  silent.index = kSilentIndex;
  silent.duration_ts = 480000;
  auto out = dir / "analysis_16k.flac";
  auto ok =
      write_analysis_flac(vx_media::testing::system_tools(), "/no/video.mov", silent, out, nullptr);
  ASSERT_TRUE(ok) << ok.error().message();
  auto samples = read_analysis_flac(vx_media::testing::system_tools(), out, nullptr);
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->size(), 160000u);
  EXPECT_TRUE(std::all_of(samples->begin(), samples->end(), [](float s) { return s == 0.0f; }));
}

TEST(AnalysisFlac, NeverOverwritesTheInput) {
  TempDir dir;
  auto input = dir / "in.wav";
  vx_media::testing::write_file(input, "original");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(input, dir / "link.wav");
  auto tools = vx_media::testing::system_tools();
  for (const auto& out : {input, dir / "link.wav", dir / "sub" / ".." / "in.wav"}) {
    auto r = write_analysis_flac(tools, input, stream0("pcm_s16le", 8000, 1), out, nullptr);
    ASSERT_FALSE(r) << out;
    EXPECT_EQ(r.error().message(),
              "[extracting] " + input.string() + ": refusing argument \"" + out.string() +
                  "\": output path resolves to the input file; inputs are never overwritten");
  }
  EXPECT_EQ(read_file(input), "original");
  EXPECT_TRUE(refuse_overwriting_input(input, dir / "new.flac"));
}

TEST(AnalysisFlac, ReadBackDropsAPartialSample) {
  TempDir dir;
  auto tool = vx_media::testing::write_script(dir / "tool", "printf 'abcdefgh12'");
  auto samples = read_analysis_flac(vx_media::testing::fake_tools(tool), "/a.flac", nullptr);
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->size(), 2u);
}

}  // namespace flac_test
