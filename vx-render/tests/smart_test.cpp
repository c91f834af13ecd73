// Smart render: how keeps split into copied GOPs and re-encoded ends, what it
// refuses before touching a file, and real exports of H.264 sources checked
// frame by frame against the source.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "media_fixture.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/smart.hpp"

namespace smart_test {

namespace sm = vx_render::smart;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using vx_core::schema::plan::Keep;

std::vector<std::int64_t> ticks(std::size_t n) {
  std::vector<std::int64_t> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<std::int64_t>(i) * 512;
  return t;
}

std::vector<bool> keys_at(std::size_t n, std::vector<std::size_t> at) {
  std::vector<bool> k(n, false);
  for (auto i : at) k[i] = true;
  return k;
}

Keep frames(std::int64_t a, std::int64_t b) {
  return {{0}, {0}, a * 512, b * 512};
}

TEST(SmartPieces, KeepsSplitAtKeyframes) {
  const auto t = ticks(120);
  const auto k = keys_at(120, {0, 30, 60, 90});
  const struct {
    Keep keep;
    std::vector<sm::SmartPiece> want;
  } cases[] = {
      {frames(30, 60), {{true, 30, 60}}},
      {frames(5, 70), {{false, 5, 30}, {true, 30, 60}, {false, 60, 70}}},
      {frames(31, 50), {{false, 31, 50}}},   // no keyframe
      {frames(40, 61), {{false, 40, 61}}},   // only keyframe last, next not a key
      {frames(90, 200), {{true, 90, 120}}},  // to the end of the file
      {frames(50, 50), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sm::plan_pieces({c.keep}, t, k), c.want) << c.keep.v_in_pts / 512;
  // The only keyframe last, followed by another: that one frame is copied.
  EXPECT_EQ(sm::plan_pieces({frames(25, 31)}, t, keys_at(120, {0, 30, 31})),
            (std::vector<sm::SmartPiece>{{false, 25, 30}, {true, 30, 31}}));
}

TEST(SmartPieces, StreamBytesHashesAndSettings) {
  using namespace std::string_literals;
  const std::string h264 = "\0\0\x01\x67\xAA\0\0\0\x01\x68\xBB\0\0\x01\x65\x01\0\0\x01\x67\xAA"s;
  EXPECT_EQ(sm::param_sets(h264, false), (std::vector<std::string>{"\x67\xAA"s, "\x68\xBB"s}));
  const std::string hevc = "\0\0\x01\x42\x01\x02\0\0\x01\x40\x01\0\0\x01\x26\x01"s;
  EXPECT_EQ(sm::param_sets(hevc, true), (std::vector<std::string>{"\x40\x01"s, "\x42\x01\x02"s}));
  EXPECT_TRUE(sm::param_sets("\0\0"s, false).empty());

  EXPECT_EQ(sm::frame_hashes("#format: frame checksums\n0,          0,          0,        1,   "
                             "460800, 0123abcd\r\nnocomma \n\n"),
            (std::vector<std::string>{"0123abcd", "nocomma", ""}));
  EXPECT_TRUE(sm::check_copied({"a", "b"}, {"a", "b"}, {{0, 0}, {1, 1}}));
  EXPECT_EQ(sm::check_copied({"a", "b"}, {"a"}, {{0, 0}, {1, 1}}).error(),
            "framemd5: 1 of 2 copied frames differ from the source");

  EXPECT_EQ(sm::end_pts({0, 512, 1024}, 1), 512);
  EXPECT_EQ(sm::end_pts({0, 512, 1024}, 3), 1536);
  EXPECT_EQ(sm::end_pts({7}, 1), 8);
  EXPECT_EQ(sm::gop_path("/g", "hevc", 12), fs::path("/g/g000012.hevc"));

  const struct {
    std::string fmt;
    std::optional<bool> ten;
  } formats[] = {{"yuv420p", false},  {"yuvj420p", false}, {"yuv420p10le", true},
                 {"yuv420p12le", {}}, {"yuv422p", {}},     {"", {}}};
  for (const auto& f : formats) {
    const auto d = sm::pixel_depth(f.fmt);
    if (f.ten) {
      EXPECT_EQ(d, *f.ten) << f.fmt;
    } else {
      ASSERT_FALSE(d) << f.fmt;
      EXPECT_EQ(d.error(), f.fmt + " can't be matched by the hardware encoder");
    }
  }
  EXPECT_EQ(sm::encode_profile(false, "Constrained Baseline", false), "baseline");
  EXPECT_EQ(sm::encode_profile(false, "Baseline", false), "baseline");
  EXPECT_EQ(sm::encode_profile(false, "Main", false), "main");
  EXPECT_EQ(sm::encode_profile(false, "main", false), "high");
  EXPECT_EQ(sm::encode_profile(false, std::nullopt, false), "high");
  EXPECT_EQ(sm::encode_profile(true, "Main 10", true), "main10");
}

struct Source {
  mt::TempDir dir;
  vx_media::sidecar::Sidecar tools = mt::system_tools();
  vx_render::video::RenderRequest job;
  vx_media::index::FrameIndex index;
};

// Four seconds of 30 fps H.264 with a keyframe every 30 frames, the edit's
// sound as PCM of the keeps' length.
void make_source(Source& s, const std::vector<std::pair<int, int>>& keeps,
                 std::vector<std::string> encoder) {
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=4"};
  args.insert(args.end(), encoder.begin(), encoder.end());
  args.insert(args.end(), {"-g", "30", "-keyint_min", "30", "-sc_threshold", "0", "-pix_fmt",
                           "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709",
                           "-colorspace", "bt709", "-color_range", "tv"});
  const auto src = mt::make_media(s.dir / "camera.mp4", args);
  auto media = vx_media::probe::probe(s.tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  auto index = vx_media::index::build_frame_index(s.tools, src, media->video->index,
                                                  std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(index) << index.error().message();
  s.index = *index;
  const auto& t = s.index.pts();
  auto& j = s.job;
  j.sidecar = &s.tools;
  j.media = *media;
  j.frame_pts = t;
  j.plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  j.plan.source_rate = *vx_core::time::SampleRate::make(48000);
  int total = 0;
  for (auto [a, b] : keeps) {
    j.plan.keeps.push_back({{a * 1600}, {b * 1600}, t[a], b < 120 ? t[b] : t.back() + 1});
    total += b - a;
  }
  j.audio_samples = total * 1600;
  j.audio_codec = "pcm_s16le";
  j.audio = mt::make_media(s.dir / "edit.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000", "-af",
                                                fmt::format("atrim=end_sample={}", j.audio_samples),
                                                "-c:a", "pcm_s16le"});
  j.output = s.dir / "smart.mov";
  j.work_dir = s.dir / "work";
}

TEST(SmartRender, RefusesBeforeTouchingAFile) {
  Source s;
  make_source(s, {{30, 60}}, {"-c:v", "libx264"});
  const auto refused = [&](auto change) {
    auto job = s.job;
    auto index = s.index;
    change(job, index);
    auto r = sm::render_smart(job, index);
    EXPECT_FALSE(fs::exists(job.work_dir / "smart"));
    return r ? std::string{} : r.error();
  };
  using Job = vx_render::video::RenderRequest;
  using Index = vx_media::index::FrameIndex;
  EXPECT_EQ(refused([](Job& j, Index&) { j.media.video.reset(); }), "no video");
  EXPECT_EQ(refused([](Job& j, Index&) { j.media.video->codec = "vp9"; }),
            "smart render copies H.264/HEVC only; this source is vp9");
  EXPECT_EQ(refused([](Job& j, Index&) {
              j.media.video->hdr = vx_core::schema::media::Hdr::DolbyVision;
            }),
            "Dolby Vision: re-encoded GOPs would lose the RPU metadata");
  EXPECT_EQ(refused([](Job& j, Index&) {
              j.plan.gaps.push_back({0, 3, 4800});
            }),
            "the edit has gaps (black frames), which smart render doesn't make");
  EXPECT_EQ(refused([](Job& j, Index&) { j.media.video->is_vfr = true; }),
            "variable frame rate: the joined stream can't carry the original timing");
  EXPECT_EQ(refused([](Job& j, Index&) { j.media.video->pix_fmt = "yuv422p"; }),
            "yuv422p can't be matched by the hardware encoder");
  EXPECT_EQ(refused([](Job& j, Index&) { j.media.video->avg_frame_rate.reset(); }),
            "no frame rate");
  EXPECT_EQ(refused([](Job&, Index& i) { i = {}; }), "no keyframe index");
  EXPECT_EQ(refused([&](Job& j, Index&) {
              j.plan.keeps = {{{0}, {0}, s.index.pts()[31], s.index.pts()[50]}};
            }),
            "no whole GOP inside any keep; nothing to copy");
}

TEST(SmartRender, CopiesWholeGopsFrameIdentical) {
  Source s;
  make_source(s, {{30, 60}, {90, 120}}, {"-c:v", "libx264", "-crf", "23", "-bf", "0"});
  auto done = sm::render_smart(s.job, s.index);
  ASSERT_TRUE(done) << "[" << done.error() << "]";
  EXPECT_EQ(done->encoder_label, "smart: 60 of 60 frames stream-copied, framemd5-identical");
  EXPECT_EQ(done->notes, (std::vector<std::string>{"Smart render is experimental."}));
  EXPECT_TRUE(fs::exists(s.job.output));
  EXPECT_FALSE(fs::exists(s.job.output.string() + ".part"));
  EXPECT_FALSE(fs::exists(s.job.work_dir / "smart"));
  // An output already there is never replaced.
  mt::write_file(s.dir / "taken.mov", "mine");
  s.job.output = s.dir / "taken.mov";
  EXPECT_FALSE(sm::render_smart(s.job, s.index));
  EXPECT_EQ(mt::read_file(s.dir / "taken.mov"), "mine");
}

TEST(SmartRender, ReEncodedEndsNeedTheSourcesParameterSets) {
  // A camera-like source (B-frames, its own rate control) rarely gives the
  // stand-in encoder's parameter sets: the export must fall back.
  Source s;
  make_source(s, {{35, 100}}, {"-c:v", "libx264", "-crf", "20", "-bf", "3"});
  auto r = sm::render_smart(s.job, s.index);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("the re-encoded pieces' parameter sets differ from the source's (", 0),
            0u)
      << r.error();
  EXPECT_FALSE(fs::exists(s.job.output));
  EXPECT_TRUE(fs::exists(s.job.work_dir / "smart" / "p00000.h264"));  // kept for a look
}

}  // namespace smart_test
