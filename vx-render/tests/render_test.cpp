// Edit plans rendered by the real ffmpeg on clips made here: the frames that
// come out, their order, the captions, and what a failing render leaves.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "media_fixture.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"
#include "vx_render/driver.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/layers_render.hpp"

namespace render_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

constexpr const char* kNumbered = "16+mod(N\\,100)*2";

// Ten seconds of 64×48 at 30 fps whose luma steps with the frame number, so
// every frame can be recognised in an output; tagged BT.709.
fs::path numbered_clip(const mt::TempDir& dir, const std::string& luma) {
  return mt::make_media(dir / "source.mp4",
                        {"-f",
                         "lavfi",
                         "-i",
                         "color=c=black:s=64x48:r=30:d=10,geq=lum='" + luma + "':cb=128:cr=128",
                         "-f",
                         "lavfi",
                         "-i",
                         "sine=f=440:r=48000:d=10",
                         "-c:v",
                         "libx264",
                         "-qp",
                         "0",
                         "-pix_fmt",
                         "yuv420p",
                         "-color_primaries",
                         "bt709",
                         "-color_trc",
                         "bt709",
                         "-colorspace",
                         "bt709",
                         "-color_range",
                         "tv",
                         "-c:a",
                         "aac",
                         "-shortest"});
}

// The average luma of every stored frame of a file, in order. The edit list
// is not applied: the output check counts stored frames too.
std::vector<int> frame_lumas(const fs::path& file) {
  const fs::path out = file.string() + ".luma.txt";
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-ignore_editlist", "1", "-i",
                             file.string(), "-fps_mode", "passthrough", "-vf",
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

struct Job {
  mt::TempDir dir;
  vx_media::sidecar::Sidecar tools = mt::system_tools();
  video::RenderRequest request;
};

// Keeps source frames [30, 60) and [150, 180), with ten black frames between.
void prepare(Job& job, const std::string& luma = kNumbered) {
  const fs::path src = numbered_clip(job.dir, luma);
  auto media = vx_media::probe::probe(job.tools, src, nullptr);
  ASSERT_TRUE(media) << media.error().message();
  auto index = vx_media::index::build_frame_index(job.tools, src, media->video->index,
                                                  std::chrono::seconds(60), nullptr);
  ASSERT_TRUE(index) << index.error().message();
  const auto& pts = index->pts();
  ASSERT_GE(pts.size(), 181u);
  auto& r = job.request;
  r.media = *media;
  r.frame_pts = pts;
  r.plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  r.plan.source_rate = *vx_core::time::SampleRate::make(48000);
  r.plan.keeps = {{{48000}, {96000}, pts[30], pts[60]}, {{240000}, {288000}, pts[150], pts[180]}};
  r.plan.gaps = {{1, 10, 16000}};
  // The edit's audio: both keeps and the gap.
  r.audio_samples = 96000 + 16000;
  r.audio = mt::make_media(job.dir / "edit.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000", "-af",
                                                  "atrim=end_sample=112000", "-c:a", "pcm_s16le"});
  r.audio_codec = "pcm_s16le";
  r.work_dir = job.dir / "work";
  r.sidecar = &job.tools;
  r.frame = {std::nullopt, 1080, 1920};
}

std::vector<int> expected_lumas() {
  std::vector<int> out;
  for (int n = 30; n < 60; ++n) out.push_back(16 + n * 2);
  for (int i = 0; i < 10; ++i) out.push_back(16);
  for (int n = 150; n < 180; ++n) out.push_back(16 + (n % 100) * 2);
  return out;
}

// Every stored frame of `file` is the planned one, in order.
void expect_planned_lumas(const fs::path& file, int tolerance) {
  const auto lumas = frame_lumas(file);
  const auto want = expected_lumas();
  ASSERT_EQ(lumas.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(lumas[i], want[i], tolerance) << "frame " << i;
}

TEST(Render, FileKindKeepsThePlannedFramesInOrderWithTheGap) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "out.mov";
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  // A generous bit rate keeps the re-encoded flat frames at their level.
  r.media.video->bit_rate = 40'000'000;
  std::vector<float> progress;
  r.progress = [&](float f) { progress.push_back(f); };
  auto done = video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->path, r.output);
  EXPECT_EQ(done->frames, 70u);
  EXPECT_EQ(done->audio_samples, 112000);
  expect_planned_lumas(r.output, 1);
  EXPECT_FALSE(fs::exists(r.output.string() + ".part"));
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

// The last frame of an interleaved graph must reach the muxer with a
// duration, or the .mov's edit list ends one frame short of its samples.
TEST(Render, ProResWithAGapVerifiesWithEveryPlannedFrame) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "master.mov";
  r.choice = video::pack_choice({0, false, video::RenderKind::ProRes});
  auto done = video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 70u);
  // Decoded the way players do, through the edit list.
  const fs::path count = job.dir / "count.txt";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams",
                             "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                             "-o", count.string(), r.output.string()}),
            0);
  EXPECT_EQ(std::stoi(mt::read_file(count)), 70);
}

// A caption over the whole edit, big and white in the lower part of the frame.
void burn_captions(Job& job) {
  mt::write_file(job.dir / "cap.ass",
                 "[Script Info]\nScriptType: v4.00+\nPlayResX: 1080\nPlayResY: 1920\n\n"
                 "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                 "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                 "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
                 "MarginV, Encoding\nStyle: Default,DejaVu Sans,160,&H00FFFFFF,&H00FFFFFF,"
                 "&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,4,0,2,10,10,300,1\n\n"
                 "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                 "Effect, Text\nDialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,HELLO\n");
  video::Subtitles subs;
  subs.ass = job.dir / "cap.ass";
  subs.fonts = "/usr/share/fonts/truetype/dejavu";
  job.request.subtitles = subs;
}

TEST(Render, SocialFileIsTallWithBurnedCaptionsAndAudioAt48k) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "social.mp4";
  r.choice = video::pack_choice({500, false, video::RenderKind::Social});
  burn_captions(job);
  auto done = video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 70u);
  EXPECT_EQ(done->audio_samples, 112000);
  EXPECT_TRUE(done->notes.empty());
  // The caption's white glyphs sit over the lower part of the frame.
  const fs::path crop = job.dir / "crop.txt";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", r.output.string(), "-vf",
                             "select='eq(n\\,35)',crop=1080:400:0:1200,signalstats,metadata=print:"
                             "key=lavfi.signalstats.YMAX:file=" +
                                 crop.string(),
                             "-f", "null", "-"}),
            0);
  const std::string text = mt::read_file(crop);
  const auto at = text.find("YMAX=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stoi(text.substr(at + 5)), 200);  // gap frames are black but for the caption
}

// The luma of output frame `n`, shrunk to 54×96.
std::string small_frame(const fs::path& file, int n) {
  const fs::path out = file.string() + "." + std::to_string(n) + ".frame";
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file.string(), "-vf",
                             "select='eq(n\\," + std::to_string(n) + ")',scale=54:96", "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "gray", out.string()}),
            0);
  return mt::read_file(out);
}

double mean_difference(const std::string& a, const std::string& b) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
  return sum / double(std::max<std::size_t>(a.size(), 1));
}

// A zoom to 2× on the frame's middle from edit frame `from` to the end.
video::Motion centre_zoom(int from) {
  video::Motion m;
  m.expr = fmt::format("if(gte(t\\,{:.2f})\\,2\\,1)", (from - 0.3) / 30.0);
  m.max_zoom = 2;
  for (int k = from; k < 70; ++k) m.keys.push_back({k / 30.0, 2, 0.5, 0.5});
  return m;
}

// A zoom to 2× on the frame's middle from one second on: the frames fed
// through the pipe show what v360 shows, and the zoom is seen.
TEST(Render, SocialZoomFedThroughThePipeMatchesTheFilterZoom) {
  Job job;
  prepare(job, "16+mod(N\\,50)*2+X*2");
  auto& r = job.request;
  r.choice = video::pack_choice({500, false, video::RenderKind::Social});
  r.frame = {std::nullopt, 216, 384};  // small, so the 2× prescale stays quick
  r.motion = centre_zoom(30);
  r.output = job.dir / "fast.mp4";
  auto fast = video::render(r);
  ASSERT_TRUE(fast) << fast.error().message();
  EXPECT_EQ(fast->frames, 70u);
  EXPECT_FALSE(fs::exists(r.work_dir / "zoom_frames.fifo"));
  EXPECT_TRUE(fs::exists(r.work_dir / "zoom_input.txt"));

  r.output = job.dir / "filter.mp4";
  std::optional<std::string> reason;
  auto filtered = video::render_once(r, false, reason);
  ASSERT_TRUE(filtered) << filtered.error().message();
  EXPECT_FALSE(reason);
  EXPECT_TRUE(fs::exists(r.work_dir / "motion_social.cmds"));

  r.motion.reset();
  r.output = job.dir / "plain.mp4";
  auto plain = video::render(r);
  ASSERT_TRUE(plain) << plain.error().message();

  const auto fast_frame = small_frame(job.dir / "fast.mp4", 55);
  EXPECT_LT(mean_difference(fast_frame, small_frame(job.dir / "filter.mp4", 55)), 2.0);
  EXPECT_GT(mean_difference(fast_frame, small_frame(job.dir / "plain.mp4", 55)), 4.0);
  // Before the zoom starts the three agree.
  EXPECT_LT(mean_difference(small_frame(job.dir / "fast.mp4", 10),
                            small_frame(job.dir / "plain.mp4", 10)),
            1.0);
}

// The portrait effect in a file kind returns to the stored form and keeps
// every planned frame; where the mask is white the picture is the source's.
TEST(Render, PortraitInAFileKindKeepsThePlannedFrames) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "portrait.mov";
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  r.media.video->bit_rate = 40'000'000;
  video::Portrait p;
  p.mask =
      mt::make_media(job.dir / "mask.mp4", {"-f", "lavfi", "-i", "color=c=white:s=64x48:r=30:d=10",
                                            "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  p.blur = 0.05;
  r.portrait = p;
  auto done = video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 70u);
  expect_planned_lumas(r.output, 2);
}

// A cancelled job stops the fast zoom's pass with the pipe still unopened;
// the feeder ends, nothing is left behind and no second try is made.
TEST(Render, ACancelledFastZoomEndsWithoutARetry) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.choice = video::pack_choice({500, false, video::RenderKind::Social});
  r.frame = {std::nullopt, 216, 384};
  r.motion = video::Motion{"2", {{0, 2, 0.5, 0.5}}, 2};
  r.output = job.dir / "cancelled.mp4";
  vx_media::sidecar::CancelToken token;
  token.cancel();
  r.cancel = &token;
  std::optional<std::string> reason;
  auto once = video::render_once(r, true, reason);
  ASSERT_FALSE(once);
  ASSERT_TRUE(reason);
  EXPECT_NE(once.error().message().find(*reason), std::string::npos);
  auto done = video::render(r);
  ASSERT_FALSE(done);
  EXPECT_FALSE(fs::exists(r.work_dir / "motion_social.cmds"));  // no filter-zoom retry
  EXPECT_FALSE(fs::exists(r.work_dir / "zoom_frames.fifo"));
  EXPECT_FALSE(fs::exists(r.output.string() + ".part"));
}

TEST(Render, PreviewRendersToAVerifiedFile) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "preview.mp4";
  r.choice = video::pack_choice({0, false, video::RenderKind::Preview});
  auto done = video::render(r);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->frames, 70u);
  EXPECT_TRUE(fs::exists(r.work_dir / "filtergraph.txt"));
  EXPECT_TRUE(fs::exists(r.output));
}

// The packed RGB of a 2×2 block at (x, y) of output frame `n`.
std::string rgb_at(const fs::path& file, int n, int x, int y) {
  const fs::path out = file.string() + fmt::format(".{}.rgb", n);
  EXPECT_EQ(
      mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-vf",
                       fmt::format("select='eq(n\\,{})',crop=2:2:{}:{},format=rgb24", n, x, y),
                       "-frames:v", "1", "-f", "rawvideo", out.string()}),
      0);
  return mt::read_file(out);
}

bool reddish(const std::string& rgb) {
  if (rgb.size() < 3) return false;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rgb[i]); };
  return at(0) > 180 && at(1) < 80 && at(2) < 80;
}

// A red square over the middle of the output frame for the first second: the
// social file composites it in its chain, the file kinds draw it back into
// the stored picture (64×48 here, where the square covers the middle).
TEST(Render, ALayerItemIsDrawnDuringItsTime) {
  struct Case {
    video::RenderKind kind;
    const char* name;
    int x, y;  // the square's middle in the output's stored picture
  };
  const Case cases[] = {{video::RenderKind::Social, "social.mp4", 539, 959},
                        {video::RenderKind::SourceCodec, "file.mov", 31, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    prepare(job);
    auto& r = job.request;
    r.output = job.dir / c.name;
    r.choice = video::pack_choice({500, false, c.kind});
    r.media.video->bit_rate = 40'000'000;
    const auto red = mt::make_media(job.dir / "red.png",
                                    {"-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1"});
    vx_render::layers::Layers layers;
    layers.width = 1080;
    layers.height = 1920;
    vx_render::layers::Item square;
    square.source = vx_render::layers::ImageSource{std::nullopt, red};
    square.start_s = 0;
    square.end_s = 1;
    square.x = 540;
    square.y = 960;
    square.w = square.h = 600;
    layers.top = {square};
    r.layers = vx_render::layers::prepare_layers(layers, job.tools);
    auto done = video::render(r);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(done->frames, 70u);
    EXPECT_TRUE(reddish(rgb_at(r.output, 5, c.x, c.y)));
    EXPECT_FALSE(reddish(rgb_at(r.output, 50, c.x, c.y)));  // after its end
  }
}

TEST(Render, AnExistingOutputIsNeverReplaced) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "taken.mov";
  mt::write_file(r.output, "mine");
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  auto done = video::render(r);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message().rfind("[rendering] renaming the verified output: ", 0), 0u)
      << done.error().message();
  EXPECT_EQ(mt::read_file(r.output), "mine");
}

TEST(Render, RefusalsComeBeforeAnyWork) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "x.mov";
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  r.media.video.reset();
  auto none = video::render(r);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "[rendering] " + r.media.path.string() +
                ": this file has no video; video render modes need a video source");
  EXPECT_FALSE(fs::exists(r.work_dir));
}

TEST(Render, AFailedPassLeavesNoPartFile) {
  Job job;
  prepare(job);
  auto& r = job.request;
  r.output = job.dir / "bad.mov";
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  r.audio = job.dir / "missing.wav";
  auto done = video::render(r);
  ASSERT_FALSE(done);
  EXPECT_FALSE(fs::exists(r.output));
  EXPECT_FALSE(fs::exists(r.output.string() + ".part"));
}

// The frame hashes of every stored frame `pick` keeps, decoded to 8-bit 4:2:0.
std::vector<std::string> frame_hashes(const fs::path& file, const std::string& pick) {
  const fs::path out = file.string() + ".framemd5";
  EXPECT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file.string(), "-vf",
                             "select='" + pick + "'", "-fps_mode", "passthrough", "-an", "-pix_fmt",
                             "yuv420p", "-f", "framemd5", out.string()}),
            0);
  std::vector<std::string> hashes;
  std::istringstream in(mt::read_file(out));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(' ') + 1));
  return hashes;
}

// The values of `key` that a filter chain on `file` prints, in order, each
// with the time of the frame it came from.
std::vector<std::pair<double, double>> printed(const fs::path& file, const std::string& chain,
                                               const std::string& key, bool audio) {
  const fs::path out = file.string() + "." + key + ".txt";
  const std::string print =
      std::string(audio ? "ametadata" : "metadata") + "=print:key=" + key + ":file=" + out.string();
  EXPECT_EQ(
      mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), audio ? "-af" : "-vf",
                       chain + "," + print, audio ? "-vn" : "-an", "-f", "null", "-"}),
      0);
  std::vector<std::pair<double, double>> values;
  double time = 0;
  std::istringstream in(mt::read_file(out));
  for (std::string line; std::getline(in, line);) {
    if (auto at = line.find("pts_time:"); at != std::string::npos)
      time = std::stod(line.substr(at + 9));
    else if (line.starts_with(key + "="))
      values.emplace_back(time, std::stod(line.substr(key.size() + 1)));
  }
  return values;
}

// A job's edit plan rendered to the finished social file (tall, captions
// burned in, one zoom, through libx264) has exactly its planned frames; a
// file-kind render of the same plan, whose flat frames the encoder gives back
// exactly, holds the kept source frames bit for bit and in order; and a click
// at each seam of the edit's audio is heard within one frame of the picture's
// seam.
TEST(Render, SocialEditPlanKeepsEveryFrameInOrderWithTheSoundOnEachSeam) {
  Job job;
  // No two source frames of the edit alike, none of them near black.
  prepare(job, "60+mod(7*N\\,167)");
  auto& r = job.request;
  // Silence but for a 10 ms click where each keep and the gap begin.
  r.audio = mt::make_media(
      job.dir / "clicks.wav",
      {"-f", "lavfi", "-i",
       "aevalsrc=exprs='0.8*sin(2*PI*1000*t)*(lt(n\\,480)+between(n\\,48000\\,48479)+"
       "between(n\\,64000\\,64479))':s=48000:d=2.4",
       "-af", "atrim=end_sample=112000", "-c:a", "pcm_s16le"});
  r.choice = video::pack_choice({500, false, video::RenderKind::Social});
  burn_captions(job);
  r.motion = centre_zoom(15);
  r.output = job.dir / "social.mp4";
  auto social = video::render(r);
  ASSERT_TRUE(social) << social.error().message();
  EXPECT_EQ(social->frames, 70u);

  const fs::path facts = job.dir / "facts.txt";
  ASSERT_EQ(
      mt::run_program({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                       "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                       "csv=p=0", "-o", facts.string(), r.output.string()}),
      0);
  EXPECT_EQ(mt::read_file(facts), "h264,1080,1920,70\n");

  // The picture's seams, seen in the middle of the frame away from the
  // caption: the first frame, the first black one, the first one after it.
  const auto lumas =
      printed(r.output, "crop=iw/2:ih/4:iw/4:ih/4,signalstats", "lavfi.signalstats.YAVG", false);
  ASSERT_EQ(lumas.size(), 70u);
  std::vector<double> picture_seams{lumas[0].first};
  for (const auto& [time, luma] : lumas)
    if ((picture_seams.size() == 1 && luma < 30) || (picture_seams.size() == 2 && luma > 60))
      picture_seams.push_back(time);
  ASSERT_EQ(picture_seams.size(), 3u);
  EXPECT_NEAR(picture_seams[1] - picture_seams[0], 30 / 30.0, 0.001);
  EXPECT_NEAR(picture_seams[2] - picture_seams[0], 40 / 30.0, 0.001);
  // Each click ends 10 ms after it starts.
  const auto quiet =
      printed(r.output, "silencedetect=noise=-30dB:d=0.05", "lavfi.silence_start", true);
  ASSERT_EQ(quiet.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(quiet[i].second - 0.01, picture_seams[i], 1 / 30.0) << "seam " << i;

  // The same plan in a file kind, where flat frames come back exact.
  r.subtitles.reset();
  r.motion.reset();
  r.choice = video::pack_choice({0, false, video::RenderKind::SourceCodec});
  r.media.video->bit_rate = 40'000'000;
  r.output = job.dir / "exact.mov";
  auto exact = video::render(r);
  ASSERT_TRUE(exact) << exact.error().message();
  const auto kept = frame_hashes(r.output, "not(between(n\\,30\\,39))");
  const auto source = frame_hashes(r.media.path, "between(n\\,30\\,59)+between(n\\,150\\,179)");
  ASSERT_EQ(source.size(), 60u);
  EXPECT_EQ(kept, source);
}

}  // namespace render_test
