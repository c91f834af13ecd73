#include <gtest/gtest.h>

#include "probe/media_info.hpp"

namespace media_info_test {

using namespace vx_media::probe;
using vx_core::rational::Rational;
using vx_core::schema::media::Hdr;

RawStream video(std::uint32_t index) {
  RawStream s;
  s.index = index;
  s.codec_type = "video";
  s.codec_name = "h264";
  s.time_base = "1/15360";
  s.width = 1920;
  s.height = 1080;
  return s;
}

RawStream audio(std::uint32_t index) {
  RawStream s;
  s.index = index;
  s.codec_type = "audio";
  s.codec_name = "aac";
  s.time_base = "1/48000";
  s.sample_rate = "48000";
  s.channels = 2;
  return s;
}

RawProbe with(std::vector<RawStream> streams, std::optional<std::string> duration = "10.5") {
  RawProbe p;
  p.streams = std::move(streams);
  p.format = RawFormat{"mov,mp4,m4a,3gp,3g2,mj2", std::move(duration)};
  return p;
}

std::string error_of(const RawProbe& p) {
  auto m = media_info_from(p, "/v.mov", 1, "h");
  return m ? "ok" : m.error().message();
}

RawSideData rotation(RawNumber n) {
  return {std::nullopt, n};
}
RawNumber integer(std::int64_t v) {
  return v < 0 ? RawNumber{RawNumber::Kind::NegInt, 0, v, 0}
               : RawNumber{RawNumber::Kind::PosInt, static_cast<std::uint64_t>(v), 0, 0};
}

TEST(MediaInfoFrom, ChoosesTheVideoAndTakesEveryAudio) {
  auto m = media_info_from(with({video(0), audio(1), audio(2)}), "/v.mov", 42, "abc");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->path, "/v.mov");
  EXPECT_EQ(m->size, 42u);
  EXPECT_EQ(m->blake3, "abc");
  EXPECT_EQ(m->container, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(m->duration_pts, 10500000);
  ASSERT_TRUE(m->video);
  EXPECT_EQ(m->video->width, 1920u);
  EXPECT_EQ(m->audio.size(), 2u);
  EXPECT_EQ(m->audio[1].index, 2u);

  auto cover = video(0);
  cover.disposition = RawDisposition{1};
  auto cover_only = media_info_from(with({cover, audio(1)}), "/a.mp3", 1, "h");
  ASSERT_TRUE(cover_only);
  EXPECT_FALSE(cover_only->video);
  EXPECT_EQ(cover_only->audio.size(), 1u);

  auto after_cover = media_info_from(with({cover, video(1)}), "/v.mkv", 1, "h");
  EXPECT_EQ(after_cover->video->index, 1u);
  auto two = media_info_from(with({video(0), video(1)}), "/v.mkv", 1, "h");
  EXPECT_EQ(two->video->index, 0u);
  EXPECT_TRUE(two->audio.empty());

  EXPECT_FALSE(media_info_from(with({video(0)}, "N/A"), "/v", 1, "h")->duration_pts);
  EXPECT_FALSE(media_info_from(with({video(0)}, std::nullopt), "/v", 1, "h")->duration_pts);
}

TEST(MediaInfoFrom, VideoFields) {
  struct Case {
    std::function<void(RawStream&)> set;
    std::function<void(const vx_core::schema::media::VideoInfo&)> check;
  } cases[] = {
      {[](RawStream& s) { s.level = -99; }, [](auto& v) { EXPECT_FALSE(v.level); }},
      {[](RawStream& s) { s.level = 40; }, [](auto& v) { EXPECT_EQ(v.level, 40); }},
      {[](RawStream& s) {
         s.avg_frame_rate = "30000/1001";
         s.r_frame_rate = "60000/2002";
       },
       [](auto& v) {
         EXPECT_FALSE(v.is_vfr);
         EXPECT_EQ(v.avg_frame_rate, *Rational::make(30000, 1001));
       }},
      {[](RawStream& s) {
         s.avg_frame_rate = "30000/1001";
         s.r_frame_rate = "30/1";
       },
       [](auto& v) { EXPECT_TRUE(v.is_vfr); }},
      {[](RawStream& s) {
         s.avg_frame_rate = "0/0";
         s.r_frame_rate = "30/1";
       },
       [](auto& v) {
         EXPECT_FALSE(v.avg_frame_rate);
         EXPECT_FALSE(v.is_vfr);
       }},
      {[](RawStream& s) { s.side_data_list = {rotation(integer(-90))}; },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 270); }},
      {[](RawStream& s) {
         s.tags = RawTags{"90", std::nullopt};
       },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 90); }},
      {[](RawStream& s) {
         s.side_data_list = {rotation({RawNumber::Kind::Float, 0, 0, -90.0})};
         s.tags = RawTags{"90", std::nullopt};
       },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 90); }},
      {[](RawStream& s) {
         s.tags = RawTags{"abc", std::nullopt};
       },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 0); }},
      {[](RawStream& s) {
         s.side_data_list = {RawSideData{"Display Matrix", std::nullopt}, rotation(integer(450))};
         s.tags = RawTags{"180", std::nullopt};
       },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 90); }},
      {[](RawStream& s) { s.side_data_list = {rotation(integer(-360))}; },
       [](auto& v) { EXPECT_EQ(v.rotation_deg, 0); }},
      {[](RawStream& s) {
         s.side_data_list = {RawSideData{"DOVI configuration record", std::nullopt}};
         s.color_transfer = "smpte2084";
       },
       [](auto& v) { EXPECT_EQ(v.hdr, Hdr::DolbyVision); }},
      {[](RawStream& s) { s.color_transfer = "SMPTE2084"; },
       [](auto& v) { EXPECT_EQ(v.hdr, Hdr::Sdr); }},
      {[](RawStream& s) { s.color_transfer = "smpte2084"; },
       [](auto& v) { EXPECT_EQ(v.hdr, Hdr::Pq); }},
      {[](RawStream& s) { s.color_transfer = "arib-std-b67"; },
       [](auto& v) { EXPECT_EQ(v.hdr, Hdr::Hlg); }},
      {[](RawStream& s) {
         s.color_space = "unknown";
         s.color_primaries = "bt709";
       },
       [](auto& v) {
         EXPECT_FALSE(v.color.matrix);
         EXPECT_EQ(v.color.primaries, "bt709");
       }},
      {[](RawStream& s) {
         s.nb_frames = "+300";
         s.bit_rate = "-5";
       },
       [](auto& v) {
         EXPECT_EQ(v.nb_frames, 300u);
         EXPECT_FALSE(v.bit_rate);
       }},
      {[](RawStream& s) {
         s.tags = RawTags{std::nullopt, "00:00:10.000000000"};
       },
       [](auto& v) { EXPECT_FALSE(v.duration_ts); }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto s = video(0);
    cases[i].set(s);
    auto m = media_info_from(with({s}), "/v.mov", 1, "h");
    ASSERT_TRUE(m && m->video) << "case " << i;
    SCOPED_TRACE(i);
    cases[i].check(*m->video);
  }
}

TEST(MediaInfoFrom, AudioDurationFromTheTag) {
  auto a = audio(0);
  a.time_base = "1/1000";
  a.tags = RawTags{std::nullopt, "00:00:10.000000000"};
  auto m = media_info_from(with({a}), "/a.mka", 1, "h");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->audio[0].duration_ts, 10000);
  a.duration_ts = 5;
  EXPECT_EQ(media_info_from(with({a}), "/a.mka", 1, "h")->audio[0].duration_ts, 5);
}

TEST(MediaInfoFrom, ErrorsInTheOrderOfTheChecks) {
  auto no_tb = video(3);
  no_tb.time_base.reset();
  auto zero_tb = audio(2);
  zero_tb.time_base = "0/1";
  auto zero_rate = audio(1);
  zero_rate.sample_rate = "0";
  auto no_rate = audio(1);
  no_rate.sample_rate.reset();
  RawProbe no_format;
  no_format.streams = {video(0)};
  struct Case {
    RawProbe probe;
    std::string message;
  } cases[] = {
      {no_format,
       "[probing] /v.mov: could not parse ffprobe JSON: no `format` section; is this a media "
       "file?"},
      {with({video(0)}, "abc"), "[probing] /v.mov: could not parse format.duration: \"abc\""},
      {with({no_tb, zero_rate}), "[probing] /v.mov: could not parse time_base: stream 3 has none"},
      {with({zero_rate}),
       "[probing] /v.mov: could not parse sample_rate: audio stream 1: Some(\"0\")"},
      {with({no_rate}), "[probing] /v.mov: could not parse sample_rate: audio stream 1: None"},
      {with({}), "[probing] /v.mov: could not parse streams: no audio or video stream found"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.probe), c.message);
  auto bad = error_of(with({zero_tb}));
  EXPECT_TRUE(bad.starts_with("[probing] /v.mov: could not parse time_base: stream 2: ")) << bad;
}

}  // namespace media_info_test
