// Segment assembly and range renders against the real ffmpeg: how an edit is
// cut into segments, what a join list may hold, and the frames of a joined
// edit compared with the edit's own.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "media_fixture.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/time.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/packets.hpp"
#include "vx_render/segments.hpp"
#include "vx_render/splice.hpp"
#include "vx_render/transitions.hpp"
#include "vx_render/verify.hpp"

namespace segments_test {

namespace seg = vx_render::segments;
namespace splice = vx_render::splice;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;
using vx_core::schema::plan::EditPlan;
using vx_render::transitions::Kind;
using vx_render::transitions::Transition;

EditPlan plan_of(std::vector<std::pair<std::int64_t, std::int64_t>> keeps,
                 std::vector<vx_core::schema::plan::Gap> gaps = {}) {
  EditPlan plan;
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  for (auto [a, b] : keeps) plan.keeps.push_back({{a * 1600}, {b * 1600}, a, b});
  plan.gaps = std::move(gaps);
  return plan;
}

std::vector<std::int64_t> every_tick(std::int64_t n) {
  std::vector<std::int64_t> v(n);
  for (std::int64_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Partition, CutsKeepsAtEveryFortyEighthSourceFrameAndKeepsGapsApart) {
  const auto frames = every_tick(400);
  const struct {
    EditPlan plan;
    std::vector<Transition> transitions;
    std::vector<seg::Segment> want;
  } cases[] = {
      {plan_of({{40, 130}}), {}, {{0, 8}, {8, 56}, {56, 90}}},
      {plan_of({{0, 10}, {200, 210}}, {{0, 5, 8000}, {1, 3, 4800}, {2, 2, 3200}}),
       {},
       {{0, 5}, {5, 15}, {15, 18}, {18, 28}, {28, 30}}},
      // A drawn span over the join and the cut at 48 keeps both in one piece.
      {plan_of({{40, 50}, {96, 140}}), {{0, Kind::Dissolve, 3, 3}}, {{0, 7}, {7, 13}, {13, 54}}},
  };
  for (const auto& c : cases) EXPECT_EQ(seg::partition(c.plan, frames, c.transitions), c.want);
}

TEST(OutputIndex, NumbersKeptFramesAroundGaps) {
  std::vector<std::int64_t> frames;
  for (std::int64_t t = 0; t < 400; t += 10) frames.push_back(t);
  auto plan = plan_of({{0, 100}, {200, 300}}, {{1, 10, 16000}});
  const auto index = splice::output_index(plan, frames);
  ASSERT_EQ(index.size(), 20u);
  EXPECT_EQ(index.at(0), 0u);
  EXPECT_EQ(index.at(90), 9u);
  EXPECT_EQ(index.at(200), 20u);
  EXPECT_EQ(index.at(290), 29u);
  EXPECT_TRUE(splice::output_index(plan, {}).empty());

  auto joined = plan_of({{0, 50}, {100, 150}});
  const auto spans = splice::drawn(joined, every_tick(200), {{0, Kind::Wipe, 3, 3}});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 47u);
  EXPECT_EQ(spans[0].end, 53u);
  // No transition is drawn across a gap.
  joined.gaps = {{1, 4, 6400}};
  EXPECT_TRUE(splice::drawn(joined, every_tick(200), {{0, Kind::Wipe, 3, 3}}).empty());
}

TEST(ConcatList, QuotesTimesAndRefusesNamesThatCouldAddDirectives) {
  EXPECT_EQ(splice::concat_time(30720, 1, 15360), "2.000000");
  EXPECT_EQ(splice::concat_time(1, 1001, 30000), "0.033366");
  EXPECT_EQ(splice::concat_time(0, 1, 600), "0.000000");

  auto list = splice::concat_list({{"/s/a.mp4", "2.500000"}, {"/s/b.mp4", std::nullopt}});
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, "ffconcat version 1.0\nfile '/s/a.mp4'\noutpoint 2.500000\nfile '/s/b.mp4'\n");
  for (const char* bad :
       {"/s/a'\nfile '/etc/passwd", "/s/a\rb.mp4", "relative.mp4", "http://host/x.mp4"}) {
    auto refused = splice::concat_list({{"/s/ok.mp4", std::nullopt}, {bad, std::nullopt}});
    ASSERT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().message().find("can't be named in a join list"), std::string::npos);
  }
  // A tab or a byte that is not UTF-8 is carried inside the quotes as it is.
  auto odd = splice::concat_list({{"/s/\xff\tb.mp4", std::nullopt}});
  ASSERT_TRUE(odd);
  EXPECT_EQ(*odd, "ffconcat version 1.0\nfile '/s/\xff\tb.mp4'\n");
}

TEST(Packets, FrameAnswersAndTheStoredForm) {
  auto p = splice::packets_from_answer(
      R"({"packets":[{"pts":0,"flags":"K__"},{"pts":20,"flags":"_K"},{"pts":40}],
          "streams":[{"time_base":"1/600"}]})");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(splice::packets_json(*p),
            R"({"pts":[0,20,40],"keys":[0],"tb":[1,600],"extradata":""})");
  auto back = vx_core::json::parse_json_bytes<splice::Packets>(splice::packets_json(*p));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *p);
  EXPECT_FALSE(
      vx_core::json::parse_json_bytes<splice::Packets>(R"({"pts":[],"tb":[1,2],"extradata":""})"));
  EXPECT_FALSE(vx_core::json::parse_json_bytes<splice::Packets>(
      R"({"pts":[],"keys":[],"tb":[1],"extradata":""})"));

  const struct {
    std::string base;
    std::optional<std::pair<std::int64_t, std::int64_t>> want;
  } bases[] = {{"+1/600", std::pair{1, 600}}, {"-1/600", std::pair{-1, 600}},
               {"1/0", std::pair{1, 0}},      {"1/", std::nullopt},
               {"/600", std::nullopt},        {"1:600", std::nullopt},
               {" 1/600", std::nullopt},      {"1/600/2", std::nullopt}};
  for (const auto& b : bases) {
    auto r = splice::packets_from_answer(R"({"streams":[{"time_base":")" + b.base + R"("}]})");
    if (b.want) {
      ASSERT_TRUE(r) << b.base;
      EXPECT_EQ(r->tb, *b.want);
    } else {
      ASSERT_FALSE(r) << b.base;
      EXPECT_EQ(r.error(), "no video time base");
    }
  }
  auto untimed = splice::packets_from_answer(
      R"({"streams":[{"time_base":"1/600"}],"packets":[{"pts":12.0}]})");
  ASSERT_FALSE(untimed);
  EXPECT_EQ(untimed.error(), "a packet without a time");
}

TEST(Playhead, EmptyUntilSetAndNeverNegative) {
  seg::Playhead head;
  EXPECT_FALSE(head.get());
  head.set(-5);
  EXPECT_EQ(head.get(), 0);
  head.set(4800);
  EXPECT_EQ(head.get(), 4800);
  EXPECT_EQ(seg::partial_path("/x/preview.mp4"), fs::path("/x/preview.partial.mp4"));
  EXPECT_GE(seg::parallel(), 2u);
  EXPECT_LE(seg::parallel(), 4u);
}

// Real renders: eight seconds of 64×48 at 30 fps whose luma steps by 4 with
// the frame number, so every output frame can be traced to its source frame
// through the preview encoder's small level errors.
struct Clip {
  mt::TempDir dir;
  vx_media::sidecar::Sidecar tools = mt::system_tools();
  vx_core::schema::media::MediaInfo media;
  std::vector<std::int64_t> pts;
};

void make_clip(Clip& c) {
  const fs::path src = mt::make_lossless_picture(
      c.dir / "source.mp4",
      "color=c=black:s=64x48:r=30:d=8,geq=lum='16+mod(N\\,50)*4':cb=128:cr=128");
  auto media = vx_media::probe::probe(c.tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  auto index = vx_media::index::build_frame_index(c.tools, src, media->video->index,
                                                  std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(index) << index.error().message();
  c.media = *media;
  c.pts = index->pts();
}

std::vector<int> frame_lumas(const fs::path& file) {
  const fs::path out = file.string() + ".luma.txt";
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-fps_mode",
                             "passthrough", "-vf",
                             "scale=64:48,format=yuv420p,signalstats,metadata=print:key=lavfi."
                             "signalstats.YAVG:file=" +
                                 out.string(),
                             "-f", "null", "-"}),
            0);
  std::vector<int> lumas;
  std::istringstream in(mt::read_file(out));
  for (std::string line; std::getline(in, line);)
    if (auto at = line.find("YAVG="); at != std::string::npos)
      lumas.push_back(static_cast<int>(std::lround(std::stod(line.substr(at + 5)))));
  return lumas;
}

int luma_of(int source_frame) {
  return 16 + (source_frame % 50) * 4;
}

TEST(RenderRange, ARangeFarIntoAPlanWithGapsSeeksAndKeepsItsFrames) {
  Clip c;
  make_clip(c);
  const auto& p = c.pts;
  EditPlan plan = plan_of({});
  plan.keeps = {{{0}, {48000}, p[0], p[30]}, {{96000}, {192000}, p[150], p[210]}};
  plan.gaps = {{1, 6, 9600}};
  splice::RangeInputs in{&c.tools, c.media, plan, p, {}, nullptr, {}, {}};
  const auto times = vx_render::video::output_frame_times(plan, *c.media.video, p);
  ASSERT_EQ(times.size(), 96u);
  // Output frames 50..80 show source frames 164..194.
  const fs::path work = c.dir / "range";
  fs::create_directories(work);
  auto run = splice::range_run(in, times, 50, 80, 15360, c.dir / "r.mp4", work);
  ASSERT_TRUE(run) << run.error().message();
  ASSERT_TRUE(run->seek.has_value());
  EXPECT_NEAR(*run->seek, 164.0 / 30 - 0.1, 0.01);
  ASSERT_TRUE(splice::render_range(in, times, 50, 80, 15360, c.dir / "r.mp4", work));
  std::vector<int> want;
  for (int f = 164; f < 194; ++f) want.push_back(luma_of(f));
  const auto got = frame_lumas(c.dir / "r.mp4");
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 2) << i;
  auto packets = splice::frame_query(c.tools, c.dir / "r.mp4");
  ASSERT_TRUE(packets) << packets.error();
  EXPECT_EQ(packets->tb, (std::pair<std::int64_t, std::int64_t>{1, 15360}));
  ASSERT_FALSE(packets->keys.empty());
  EXPECT_EQ(packets->keys.front(), 0u);
  EXPECT_EQ(packets->pts.front(), 0);
}

// Workers side by side hold each encoder to a share of the cores; a
// segment encoded on fewer or more threads must still join the others, so
// its encoder settings (the codec configuration) stay the same.
TEST(RenderRange, TheEncodersThreadCountIsAnOutputOptionAndLeavesTheSettingsAlone) {
  Clip c;
  make_clip(c);
  const auto& p = c.pts;
  EditPlan plan = plan_of({});
  plan.keeps = {{{0}, {160000}, p[0], p[100]}};
  const auto times = vx_render::video::output_frame_times(plan, *c.media.video, p);
  std::vector<std::string> configurations;
  for (const int threads : {0, 1, 3}) {
    splice::RangeInputs in{&c.tools, c.media, plan, p, {}, nullptr, {}, {}, threads};
    const fs::path work = c.dir / fmt::format("threads{}", threads);
    fs::create_directories(work);
    const fs::path out = work / "r.mp4";
    auto run = splice::range_run(in, times, 20, 70, 15360, out, work);
    ASSERT_TRUE(run) << run.error().message();
    const auto& a = run->args;
    const auto input = std::find(a.begin(), a.end(), "-i");
    const auto last = std::find(a.rbegin(), a.rend(), "-threads");
    if (threads == 0) {
      EXPECT_TRUE(last == a.rend() || last.base() <= input);
    } else {
      ASSERT_NE(last, a.rend());
      EXPECT_GT(last.base(), input);
      EXPECT_EQ(*(last.base()), std::to_string(threads));
    }
    ASSERT_TRUE(splice::render_range(in, times, 20, 70, 15360, out, work));
    auto packets = splice::frame_query(c.tools, out);
    ASSERT_TRUE(packets) << packets.error();
    EXPECT_EQ(packets->pts.size(), 50u);
    configurations.push_back(packets->extradata);
  }
  EXPECT_EQ(configurations[1], configurations[0]);
  EXPECT_EQ(configurations[2], configurations[0]);
}

struct Assembly {
  Clip clip;
  seg::AssembleJob job;
};

void prepare(Assembly& a) {
  make_clip(a.clip);
  const auto& p = a.clip.pts;
  auto& j = a.job;
  j.runner = &a.clip.tools;
  j.source = a.clip.media;
  j.plan = plan_of({});
  // Keeps of source frames [10, 70) and [120, 200) with six black frames
  // between them: cuts at source frames 48, 144 and 192.
  j.plan.keeps = {{{16000}, {112000}, p[10], p[70]}, {{192000}, {320000}, p[120], p[200]}};
  j.plan.gaps = {{1, 6, 9600}};
  j.frames = p;
  j.audio_samples = 96000 + 9600 + 128000;
  j.edited_audio =
      mt::make_media(a.clip.dir / "edit.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000", "-af",
                                               "atrim=end_sample=233600", "-c:a", "pcm_s16le"});
  j.segments_dir = a.clip.dir / "segments";
  j.output = a.clip.dir / "preview.mp4";
  j.work_dir = a.clip.dir / "work";
}

std::vector<int> expected_lumas() {
  std::vector<int> out;
  for (int f = 10; f < 70; ++f) out.push_back(luma_of(f));
  for (int i = 0; i < 6; ++i) out.push_back(16);
  for (int f = 120; f < 200; ++f) out.push_back(luma_of(f));
  return out;
}

TEST(Assemble, JoinsSegmentsWithTheEditsFramesAndReusesThem) {
  Assembly a;
  prepare(a);
  std::vector<float> progress;
  std::vector<seg::PreviewReady> ready;
  a.job.progress = [&](float f) { progress.push_back(f); };
  a.job.ready = [&](const seg::PreviewReady& r) { ready.push_back(r); };
  auto done = seg::assemble(a.job, "preview v1");
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 146u);
  EXPECT_EQ(done->rendered_frames, 146u);
  // [0,38) [38,60) gap [60,66) [66,90) [90,138) [138,146)
  EXPECT_EQ(done->keys.size(), 6u);
  const auto got = frame_lumas(a.job.output);
  const auto want = expected_lumas();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 2) << "frame " << i;
  EXPECT_FALSE(fs::exists(a.job.output.string() + ".part"));
  const auto list = mt::read_file(a.job.work_dir / "segments.ffconcat");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1 + 6 + 5);
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  ASSERT_FALSE(ready.empty());
  EXPECT_EQ(ready.back().spans, (std::vector<seg::ReadySpan>{{0, 233600}}));

  // Everything cached: nothing renders, a lost packet record is rebuilt, and
  // an output that appeared meanwhile is never replaced.
  fs::remove(a.job.segments_dir / (done->keys[2] + ".json"));
  mt::write_file(a.job.output, "mine");
  ready.clear();
  progress.clear();
  auto again = seg::assemble(a.job, "preview v1");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message().rfind("[rendering] renaming the verified output", 0), 0u)
      << again.error().message();
  EXPECT_EQ(mt::read_file(a.job.output), "mine");
  EXPECT_TRUE(fs::exists(a.job.segments_dir / (done->keys[2] + ".json")));
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].spans, (std::vector<seg::ReadySpan>{{0, 233600}}));
  EXPECT_FALSE(ready[0].partial);
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.front(), 0.8f);
}

TEST(SegmentKey, ChangesWithTheSettingsAndWhatReachesIntoTheSegment) {
  const auto frames = every_tick(200);
  auto plan = plan_of({{0, 50}, {100, 150}});
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 30);
  const auto output = vx_render::video::output_frames(plan, v, frames);
  std::vector<splice::DrawnTransition> none;
  const std::string a = "a", b = "b";
  const auto key = [&](const std::string& settings, const EditPlan& p,
                       const std::vector<splice::DrawnTransition>& d, seg::Segment s) {
    return seg::segment_key({&settings, &output, &d, &p}, s);
  };
  const auto base = key(a, plan, none, {0, 48});
  EXPECT_EQ(base.size(), 24u);
  EXPECT_EQ(base, key(a, plan, none, {0, 48}));
  EXPECT_NE(base, key(b, plan, none, {0, 48}));
  EXPECT_NE(base, key(a, plan, none, {0, 47}));
  const std::vector<splice::DrawnTransition> near = {{{0, Kind::Flash, 2, 2}, 48, 52}};
  const std::vector<splice::DrawnTransition> far = {{{0, Kind::Flash, 2, 2}, 47, 52}};
  EXPECT_EQ(base, key(a, plan, near, {0, 48}));
  EXPECT_NE(base, key(a, plan, far, {0, 48}));
  auto still = plan;
  still.stills.push_back({10, 20, "/x/logo.png", 0, 0, 10, 10, 0});
  EXPECT_NE(base, key(a, still, none, {0, 48}));
  still.stills[0] = {60, 70, "/x/logo.png", 0, 0, 10, 10, 0};
  EXPECT_EQ(base, key(a, still, none, {0, 48}));
}

TEST(Assemble, ASegmentFromOtherEncoderSettingsFailsTheCheckAndIsRemoved) {
  Assembly a;
  prepare(a);
  auto done = seg::assemble(a.job, "s");
  ASSERT_TRUE(done) << done.error().message();
  // Re-encode segment 3 with other settings under its own key.
  const fs::path third = a.job.segments_dir / (done->keys[3] + ".mp4");
  const fs::path moved = a.clip.dir / "third.mp4";
  fs::rename(third, moved);
  mt::make_media(third,
                 {"-i", moved.string(), "-c:v", "libx264", "-crf", "40", "-bf", "0", "-fps_mode",
                  "passthrough", "-enc_time_base:v", "-1", "-video_track_timescale", "15360"});
  fs::remove(a.job.segments_dir / (done->keys[3] + ".json"));
  fs::remove(a.job.output);
  auto again = seg::assemble(a.job, "s");
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().message().find("segment 3's encoder settings differ from the others'"),
            std::string::npos)
      << again.error().message();
  EXPECT_FALSE(fs::exists(third));
  EXPECT_FALSE(fs::exists(a.job.output));
}

TEST(Assemble, AMissingVideoOrAWrongFrameCountStopsBeforeAnyFolder) {
  Assembly a;
  prepare(a);
  a.job.plan.keeps.clear();
  a.job.plan.gaps.clear();
  auto r = seg::assemble(a.job, "s");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("0 output frames for 0"), std::string::npos);
  EXPECT_FALSE(fs::exists(a.job.segments_dir));
  a.job.source.video.reset();
  auto none = seg::assemble(a.job, "s");
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().message().find("this file has no video"), std::string::npos);
}

TEST(Splice, ChangedSpansWidenToWholeGops) {
  const std::vector<std::uint64_t> keys{0, 30, 60, 90};
  const struct {
    std::vector<splice::Span> in;
    std::vector<splice::Span> out;
  } cases[] = {
      {{{35, 40}}, {{30, 60}}},         {{{60, 61}}, {{60, 90}}},
      {{{59, 61}}, {{30, 90}}},         {{{100, 130}}, {{90, 120}}},
      {{{120, 125}, {10, 10}}, {}},     {{{35, 40}, {45, 70}}, {{30, 90}}},
      {{{0, 30}, {30, 31}}, {{0, 60}}},  // touching spans merge
  };
  for (const auto& c : cases) EXPECT_EQ(splice::segments(c.in, keys, 120), c.out);
  EXPECT_EQ(splice::segments({{50, 52}}, {0}, 120), (std::vector<splice::Span>{{0, 120}}));

  const auto frames = every_tick(400);
  const auto plan = plan_of({{40, 50}, {96, 140}});
  const Transition dissolve{0, Kind::Dissolve, 3, 3};
  EXPECT_TRUE(splice::changed_frames(plan, frames, {dissolve}, {dissolve}).empty());
  const auto added = splice::changed_frames(plan, frames, {}, {dissolve});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_LT(added[0].first, 10u);
  EXPECT_GT(added[0].second, 10u);
  auto wipe = dissolve;
  wipe.kind = Kind::Wipe;
  EXPECT_EQ(splice::changed_frames(plan, frames, {dissolve}, {wipe}),
            (std::vector<splice::Span>{added[0], added[0]}));
}

TEST(Splice, ListCopiesTheUntouchedStretches) {
  splice::Packets base;
  base.tb = {1, 15360};
  for (std::int64_t i = 0; i < 300; ++i) base.pts.push_back(512 * i);
  const auto list = splice::splice_list("/p/base.mp4", base, {{60, 120}}, "/w");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list,
            "ffconcat version 1.0\nfile '/p/base.mp4'\noutpoint 2.000000\nfile "
            "'/w/segment_0.mp4'\noutpoint 2.000000\nfile '/p/base.mp4'\ninpoint 4.000000\n");
  EXPECT_EQ(*splice::splice_list("/p/base.mp4", base, {{0, 300}}, "/w"),
            "ffconcat version 1.0\nfile '/w/segment_0.mp4'\n");
  EXPECT_EQ(*splice::splice_list("/p/base.mp4", base, {}, "/w"),
            "ffconcat version 1.0\nfile '/p/base.mp4'\ninpoint 0.000000\n");
  EXPECT_EQ(*splice::splice_list("/p/base.mp4", base, {{30, 60}, {240, 300}}, "/w"),
            "ffconcat version 1.0\nfile '/p/base.mp4'\noutpoint 1.000000\nfile "
            "'/w/segment_0.mp4'\noutpoint 1.000000\nfile '/p/base.mp4'\ninpoint "
            "2.000000\noutpoint 8.000000\nfile '/w/segment_1.mp4'\n");
}

TEST(Splice, ReRendersOnlyTheChangedGopsOfAPreview) {
  Assembly a;
  prepare(a);
  a.job.plan.gaps.clear();
  a.job.audio_samples = 96000 + 128000;
  a.job.edited_audio =
      mt::make_media(a.clip.dir / "edit2.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000", "-af",
                                                "atrim=end_sample=224000", "-c:a", "pcm_s16le"});
  auto base = seg::assemble(a.job, "splice base");
  ASSERT_TRUE(base) << base.error().message();
  const std::vector<Transition> now{{0, Kind::Dissolve, 3, 3}};
  splice::SpliceArgs args;
  args.runner = &a.clip.tools;
  args.media = a.clip.media;
  args.plan = a.job.plan;
  args.frames = a.clip.pts;
  args.transitions = now;
  args.base = a.job.output;
  args.spans = splice::changed_frames(args.plan, args.frames, {}, now);
  ASSERT_FALSE(args.spans.empty());
  args.output = a.clip.dir / "spliced.mp4";
  args.work = a.clip.dir / "splice work";
  std::vector<float> progress;
  args.progress = [&](float f) { progress.push_back(f); };
  auto done = splice::splice(args);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 140u);
  ASSERT_FALSE(done->spans.empty());
  EXPECT_LT(done->rendered, 140u);  // not everything again
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_FALSE(fs::exists(args.output.string() + ".part"));
  // Outside the re-rendered GOPs the frames are the base preview's own.
  const auto before = frame_lumas(a.job.output);
  const auto after = frame_lumas(args.output);
  ASSERT_EQ(after.size(), before.size());
  bool differs = false;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool inside = std::ranges::any_of(
        done->spans, [&](const auto& s) { return i >= s.first && i < s.second; });
    if (!inside) {
      EXPECT_EQ(after[i], before[i]) << i;
    }
    differs = differs || after[i] != before[i];
  }
  EXPECT_TRUE(differs);  // the dissolve shows

  // A plan that no longer fits the base preview is refused before rendering.
  args.plan.keeps.back().v_out_pts = a.clip.pts[199];
  args.output = a.clip.dir / "refused.mp4";
  auto refused = splice::splice(args);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find(
                "the base preview has 140 frames (keyframe first: true), the edit 139"),
            std::string::npos)
      << refused.error().message();
  EXPECT_FALSE(fs::exists(args.output));
}

}  // namespace segments_test
