// Transitions at the joins of an edit: the drawing run's graph and windows,
// the overlay, the flash limit, and a dissolve drawn by the real ffmpeg into
// range renders whose frames are checked one by one.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "media_fixture.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/driver.hpp"
#include "vx_render/joins.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/splice.hpp"

namespace joins_test {

namespace tr = vx_render::transitions;
namespace splice = vx_render::splice;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using tr::Kind;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;

// Keeps of whole frames at 30 fps, the source's time base 1/30.
EditPlan keeps_of(std::vector<std::pair<std::int64_t, std::int64_t>> keeps) {
  EditPlan plan;
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  for (auto [a, b] : keeps) plan.keeps.push_back({{a * 1600}, {b * 1600}, a, b});
  return plan;
}

MediaInfo small_media() {
  MediaInfo m;
  m.path = "/m/source.mp4";
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 30);
  v.width = 64;
  v.height = 36;
  m.video = v;
  return m;
}

std::vector<std::int64_t> ticks(std::int64_t n) {
  std::vector<std::int64_t> v(n);
  for (std::int64_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TransitionDrawing, GraphInputsAndWindows) {
  const auto plan = keeps_of({{0, 10}, {10, 20}});
  auto d = tr::drawing(small_media(), plan, ticks(20), {{0, Kind::Dissolve, 2, 2}}, "[cat],", "");
  ASSERT_TRUE(d) << d.error().message();
  ASSERT_TRUE(*d);
  // Two pictures per output frame: eight inputs for four frames, read from
  // one run of source frames.
  EXPECT_EQ((*d)->frames, 4u);
  EXPECT_EQ(count((*d)->graph, "select='eq(pts,"), 8u);
  EXPECT_TRUE((*d)->graph.starts_with("[0:v]select='between(pts,8,11)'[cat];[cat]scale="))
      << (*d)->graph;
  EXPECT_NE((*d)->graph.find("format=rgb24,split=8[u0]"), std::string::npos);
  EXPECT_NE((*d)->graph.find("[t0s1f1_o]setsar=1,setpts=11[o3]"), std::string::npos);
  // Both pictures of a frame meet at its output time, so it is drawn once.
  EXPECT_NE((*d)->graph.find(";[u6]select='eq(pts,9)',setpts=11[t0s1f1L];[u7]select='eq(pts,11)',"
                             "setpts=11[t0s1f1R]"),
            std::string::npos)
      << (*d)->graph;
  EXPECT_TRUE((*d)->graph.ends_with(";[o0][o1][o2][o3]interleave=n=4,format=gbrp[out]"));
  EXPECT_EQ((*d)->matrix, "bt709");
  EXPECT_EQ((*d)->range, "tv");
  // Half a frame before the first drawn frame to half a frame after the last.
  ASSERT_EQ((*d)->windows.size(), 1u);
  EXPECT_DOUBLE_EQ((*d)->windows[0].first, 7.5 / 30);
  EXPECT_DOUBLE_EQ((*d)->windows[0].second, 11.5 / 30);

  // A one-picture kind reads one input per frame; a colour chain is kept
  // with its own output pad; the BT.601 hint and a full-range SDR source.
  auto media = small_media();
  media.video->color.range = "pc";
  auto flash = tr::drawing(media, plan, ticks(20), {{0, Kind::Flash, 2, 2}}, "[cat]transpose=1,",
                           ":in_color_matrix=bt601");
  ASSERT_TRUE(flash && *flash);
  EXPECT_EQ(count((*flash)->graph, "select='eq(pts,"), 4u);
  EXPECT_NE(
      (*flash)->graph.find("[cat]transpose=1[up];[up]scale=in_color_matrix=bt601:in_range=pc"),
      std::string::npos);
  media.video->color.transfer = "arib-std-b67";
  auto hlg = tr::drawing(media, plan, ticks(20), {{0, Kind::Flash, 2, 2}}, "[cat]", "");
  ASSERT_TRUE(hlg && *hlg);
  EXPECT_EQ((*hlg)->range, "tv");
}

TEST(TransitionDrawing, WhatCanBeDrawn) {
  const auto frames = ticks(40);
  // Past the last join, and across a gap, nothing is drawn.
  auto last = tr::drawing(small_media(), keeps_of({{0, 10}, {10, 20}}), frames,
                          {{1, Kind::Wipe, 3, 3}}, "[cat]", "");
  ASSERT_TRUE(last);
  EXPECT_FALSE(*last);
  auto gapped = keeps_of({{0, 10}, {10, 20}});
  gapped.gaps = {{1, 4, 6400}};
  auto across = tr::drawing(small_media(), gapped, frames, {{0, Kind::Wipe, 3, 3}}, "[cat]", "");
  ASSERT_TRUE(across);
  EXPECT_FALSE(*across);

  // 0 frames draw one, 45 draw 30; a keep of 7 frames between two
  // transitions gives each of them 3.
  const auto wide =
      tr::source_frames(keeps_of({{0, 40}, {40, 80}}), ticks(80), {{0, Kind::Dip, 0, 45}});
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].a, (std::vector<std::int64_t>{39}));
  EXPECT_EQ(wide[0].b.size(), 30u);
  const auto shared = tr::source_frames(keeps_of({{0, 10}, {10, 17}, {17, 30}}), ticks(30),
                                        {{0, Kind::Dip, 10, 10}, {1, Kind::Dip, 10, 10}});
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0].b, (std::vector<std::int64_t>{10, 11, 12}));
  EXPECT_EQ(shared[1].a, (std::vector<std::int64_t>{14, 15, 16}));

  // A gap before the first keep moves every output time.
  auto later = keeps_of({{0, 10}, {10, 20}});
  later.gaps = {{0, 3, 4800}};
  auto moved = tr::drawing(small_media(), later, ticks(20), {{0, Kind::Dip, 1, 1}}, "[cat]", "");
  ASSERT_TRUE(moved && *moved);
  EXPECT_NE((*moved)->graph.find("setpts=12[o0]"), std::string::npos) << (*moved)->graph;

  auto silent = small_media();
  silent.video.reset();
  auto none = tr::drawing(silent, keeps_of({{0, 10}, {10, 20}}), frames, {{0, Kind::Dip, 1, 1}},
                          "[cat]", "");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "[rendering] /m/source.mp4: this file has no video");
}

TEST(TransitionDrawing, OverlayText) {
  tr::Prepared p{"/w/transitions.nut", {{0.25, 0.5}, {1, 1.5}, {2, 2.5}}, "bt601", "pc"};
  EXPECT_EQ(p.overlay("F", "tr_up", "tr_out"),
            "movie=filename='F',scale=out_color_matrix=bt601:out_range=pc:flags=accurate_rnd+"
            "full_chroma_int,format=yuv444p[trv];[tr_up]setparams=range=pc:colorspace=smpte170m["
            "trm];[trm][trv]overlay=x=0:y=0:eof_action=pass:format=auto:enable='(between(t,0."
            "250000,0.500000)+(between(t,1.000000,1.500000)+between(t,2.000000,2.500000)))'[tr_"
            "out]");
  p.windows.clear();
  p.matrix = "bt709";
  const auto none = p.overlay("F", "a", "b");
  EXPECT_NE(none.find("colorspace=bt709[trm]"), std::string::npos);
  EXPECT_NE(none.find("enable='0'[b]"), std::string::npos);
}

TEST(TransitionDrawing, FlashLimit) {
  auto crowded = tr::flash_safe({1.9, 1.0, 1.4, 1.2});
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error(),
            "Too many flashes close together: at most 3 flashing transitions (white flash, dip to "
            "black, glitch) in any second, for viewers sensitive to flashing light. There'd be 4 "
            "within a second from 1.0 s: space them out or pick another look.");
  EXPECT_TRUE(tr::flash_safe({1.0, 1.2, 1.4, 2.0}));
  EXPECT_TRUE(tr::flash_safe({}));
  EXPECT_TRUE(tr::flashing(Kind::Glitch));
  EXPECT_FALSE(tr::flashing(Kind::Dissolve));
}

// Five seconds of 64×36 at 30 fps: black up to frame 130, white after, cut
// into two keeps at frame 130.
struct Clip {
  mt::TempDir dir;
  vx_media::sidecar::Sidecar tools = mt::system_tools();
  MediaInfo media;
  std::vector<std::int64_t> pts;
  EditPlan plan;
};

void make_clip(Clip& c) {
  const fs::path src = mt::make_lossless_picture(
      c.dir / "source.mp4",
      "color=c=black:s=64x36:r=30:d=5,geq=lum='if(lt(N\\,130)\\,16\\,235)':cb=128:cr=128");
  auto media = vx_media::probe::probe(c.tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  auto index = vx_media::index::build_frame_index(c.tools, src, media->video->index,
                                                  std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(index) << index.error().message();
  c.media = *media;
  c.pts = index->pts();
  ASSERT_EQ(c.pts.size(), 150u);
  const auto& p = c.pts;
  c.plan = keeps_of({});
  c.plan.keeps = {{{0}, {208000}, p[0], p[130]},
                  {{208000}, {240000}, p[130], p[149] + (p[149] - p[148])}};
}

std::vector<int> frame_lumas(const fs::path& file) {
  const fs::path out = file.string() + ".luma.txt";
  EXPECT_EQ(
      mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-fps_mode",
                       "passthrough", "-vf",
                       "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=" + out.string(),
                       "-f", "null", "-"}),
      0);
  std::vector<int> lumas;
  std::istringstream in(mt::read_file(out));
  for (std::string line; std::getline(in, line);)
    if (auto at = line.find("YAVG="); at != std::string::npos)
      lumas.push_back(static_cast<int>(std::lround(std::stod(line.substr(at + 5)))));
  return lumas;
}

// Output frame o of the edit with a four-and-four dissolve at the join.
int dissolved_luma(int o) {
  if (o < 126) return 16;
  if (o >= 134) return 235;
  const double p = (o - 126 + 0.5) / 8;
  return static_cast<int>(std::lround(16 + 219 * p * p * (3 - 2 * p)));
}

// A range that seeks its input and a range from the start each show the
// dissolve's frames exactly where the edit has them, and keep their counts.
TEST(TransitionDrawing, DissolveInRangeRenders) {
  Clip c;
  make_clip(c);
  const std::vector<tr::Transition> dissolve = {{0, Kind::Dissolve, 4, 4}};
  splice::RangeInputs in{&c.tools, c.media, c.plan, c.pts, dissolve, nullptr, {}, {}};
  const auto times = vx_render::video::output_frame_times(c.plan, *c.media.video, c.pts);
  ASSERT_EQ(times.size(), 150u);
  for (auto [start, end] : {std::pair<int, int>{120, 150}, {0, 128}}) {
    // A work folder whose name a filter graph must escape.
    const fs::path work = c.dir / fmt::format("range{} it's [a]:b,c;d", start);
    const fs::path out = c.dir / fmt::format("r{}.mp4", start);
    auto done = splice::render_range(in, times, start, end, 15360, out, work);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_TRUE(fs::is_regular_file(work / "transitions.nut"));
    const auto got = frame_lumas(out);
    ASSERT_EQ(got.size(), std::size_t(end - start));
    for (int o = start; o < end; ++o)
      EXPECT_NEAR(got[o - start], dissolved_luma(o), 3) << "output frame " << o;
    // Across the join's midpoint the picture is mid-grey.
    if (start == 120) {
      EXPECT_NEAR((got[9] + got[10]) / 2.0, (16 + 235) / 2.0, 3);
    }
  }
}

// The preview render draws the transitions itself when no hook is given and
// lays them over its own frames at the join.
TEST(TransitionDrawing, DissolveInThePreviewRender) {
  Clip c;
  make_clip(c);
  vx_render::video::RenderRequest r;
  r.media = c.media;
  r.frame_pts = c.pts;
  r.plan = c.plan;
  r.transitions = {{0, Kind::Dissolve, 4, 4}};
  r.audio_samples = 240000;
  r.audio = mt::make_media(c.dir / "edit.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000", "-af",
                                                "atrim=end_sample=240000", "-c:a", "pcm_s16le"});
  r.audio_codec = "pcm_s16le";
  r.work_dir = c.dir / "work";
  r.sidecar = &c.tools;
  r.frame = {std::nullopt, 1080, 1920};
  r.output = c.dir / "preview.mp4";
  r.choice = vx_render::video::pack_choice({0, false, vx_render::video::RenderKind::Preview});
  auto done = vx_render::video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 150u);
  const auto got = frame_lumas(r.output);
  ASSERT_EQ(got.size(), 150u);
  for (int o = 120; o < 140; ++o) EXPECT_NEAR(got[o], dissolved_luma(o), 3) << "output frame " << o;
}

// A drawing run that fails leaves no frames file and says why.
TEST(TransitionDrawing, AFailedDrawingRun) {
  Clip c;
  make_clip(c);
  const fs::path work = c.dir / "work";
  auto p = tr::prepare_in(c.tools, c.media, c.plan, c.pts, {{0, Kind::Dissolve, 4, 4}},
                          "[cat]nosuchfilter,", "", work);
  ASSERT_FALSE(p);
  const std::string nut = (work / "transitions.nut").string();
  EXPECT_TRUE(p.error().message().starts_with("[rendering] " + nut +
                                              ": output failed verification: the transitions' "
                                              "frames: "))
      << p.error().message();
  EXPECT_FALSE(fs::exists(nut));
  EXPECT_TRUE(fs::exists(work / "transitions_graph.txt"));

  // Nothing to draw touches nothing.
  const fs::path untouched = c.dir / "untouched";
  auto nothing = tr::prepare_in(c.tools, c.media, c.plan, c.pts, {{1, Kind::Dissolve, 4, 4}},
                                "[cat]", "", untouched);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
  EXPECT_FALSE(fs::exists(untouched));

  // A cancelled job stops the drawing.
  vx_media::sidecar::CancelToken cancel;
  cancel.cancel();
  auto stopped = tr::prepare_in(c.tools, c.media, c.plan, c.pts, {{0, Kind::Dissolve, 4, 4}},
                                "[cat]", "", work, std::nullopt, &cancel);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(),
            "[drawing the transitions] " + c.media.path.string() + ": cancelled");
}

}  // namespace joins_test
