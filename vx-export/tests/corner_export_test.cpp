// The speaker-in-corner render: its background segments on the frame grid,
// the chunk graph's pieces, the chunk count setting, and real exports whose
// decoded frames show the background with the cut-out speaker in the corner.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "decoded_pixel.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_looks/corner/corner_render.hpp"
#include "vx_export/export_video.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"

namespace corner_export_test {

namespace fs = std::filesystem;
namespace cr = vx_jobs::corner::render;
namespace ex = vx_jobs::export_;
namespace sc = vx_media::sidecar;
using ex::ExportKind;

cr::StackedSegment picked(std::int64_t start, std::int64_t end, bool photo, double in_s) {
  vx_jobs::corner::broll::Pick pick;
  pick.cand.photo = photo;
  pick.in_s = in_s;
  return {pick, "/b/clip.mp4", start, end};
}

TEST(CornerSegments, PicksLandOnTheFrameGridAndGapsGoBlank) {
  // 100 samples a second at 10 frames a second: ten samples a frame.
  const std::vector<cr::StackedSegment> stacked = {picked(0, 50, false, 0),
                                                   picked(50, 150, false, 2),
                                                   {std::nullopt, {}, 150, 200},
                                                   picked(1000, 1001, true, 0),
                                                   picked(204, 255, true, 0)};
  const auto got = cr::segments(stacked, 100, 10, 1, 30);
  ASSERT_EQ(got.size(), 5u);
  const std::pair<std::uint64_t, std::uint64_t> spans[] = {
      {0, 5}, {5, 15}, {15, 20}, {20, 26}, {26, 30}};
  const bool blank[] = {false, false, true, false, true};
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::pair(got[i].start, got[i].end), spans[i]) << i;
    EXPECT_EQ(got[i].blank(), blank[i]) << i;
  }
  EXPECT_EQ(got[1].content->in_point, 2.0);
  EXPECT_TRUE(got[3].content->still);
  // No picks, or nothing to convert with: one blank stretch over every frame.
  EXPECT_EQ(cr::segments({}, 48000, 25, 1, 300),
            (std::vector<cr::Segment>{{std::nullopt, 0, 300}}));
  EXPECT_EQ(cr::segments(stacked, 0, 25, 1, 3), (std::vector<cr::Segment>{{std::nullopt, 0, 3}}));
  EXPECT_TRUE(cr::segments({}, 48000, 25, 1, 0).empty());
}

TEST(CornerChunkGraph, SegmentsSpeakerAndEnding) {
  cr::CornerRender job;
  job.canvas = {std::nullopt, 1080, 1920};
  job.layout.cut.fps = {24, 1};
  cr::Content boxed;
  boxed.still = true;
  boxed.path = "/b/p.png";
  boxed.size = cr::BoxSize{1, 0.5, 0.5, 0};
  boxed.angle = -90;
  job.layout.segments = {{std::nullopt, 0, 48}, {boxed, 48, 96}};
  std::vector<std::string> inputs;
  const auto graph = cr::chunk_graph(job, 0, 96, "yuv420p", inputs);
  EXPECT_EQ(std::vector<std::string>(inputs.begin(), inputs.begin() + 4),
            (std::vector<std::string>{"-f", "lavfi", "-i",
                                      "color=c=black:s=1080x1920:r=24/1:d=2.500000"}));
  EXPECT_NE(graph.find("[0:v]trim=end_frame=48,setpts=PTS-STARTPTS,"), std::string::npos);
  // A 540 × 540 box turned by −90 degrees grows by 2 each way.
  EXPECT_NE(graph.find(",scale=540:540:flags=lanczos,format=rgba,rotate=a=-1.57079633:ow=542:oh="
                       "542:c=black@0[s1t]"),
            std::string::npos)
      << graph;
  EXPECT_NE(graph.find("[s0][s1]concat=n=2:v=1:a=0[bg];[2:v]"), std::string::npos);
  EXPECT_EQ(std::vector<std::string>(inputs.end() - 2, inputs.end()),
            (std::vector<std::string>{"-i", "pipe:0"}));
  EXPECT_TRUE(
      graph.ends_with("[comp]format=yuv420p,setsar=1,setparams=color_primaries=bt709:"
                      "color_trc=bt709:colorspace=bt709:range=tv,setpts=PTS-STARTPTS[v]"));
  EXPECT_EQ(graph.find(":enable=0"), std::string::npos);
  job.layout.speaker_hidden = true;
  inputs.clear();
  EXPECT_NE(cr::chunk_graph(job, 48, 96, "yuv420p", inputs)
                .find("format=yuv420:enable=0,trim="
                      "end_frame=48"),
            std::string::npos);
}

TEST(CornerChunks, TheSettingAsksForChunksAboveZero) {
  const std::pair<std::optional<std::string_view>, std::uint64_t> cases[] = {
      {std::nullopt, 1}, {"", 1},  {"0", 1},  {"-3", 1},  {"4x", 1},
      {"+", 1},          {"3", 3}, {"+5", 5}, {"20", 20}, {"99999999999999999999999", 1}};
  for (const auto& [text, want] : cases) EXPECT_EQ(cr::parse_chunks(text), want);
  EXPECT_EQ(cr::default_chunks(), 1u);  // the environment gate never lets the name through
}

TEST(CornerCapcut, BackgroundClipsAreTimedInMicroseconds) {
  cr::Layout layout;
  layout.cut.fps = {30000, 1001};
  cr::Content video;
  video.path = "/b/v.mp4";
  video.in_point = 2.5;
  video.number = 7;
  cr::Content picture = video;
  picture.still = true;
  layout.segments = {{std::nullopt, 0, 30}, {video, 30, 60}, {picture, 60, 90}};
  EXPECT_EQ(
      cr::capcut_clips(layout),
      (std::vector<cr::CapcutClip>{{"/b/v.mp4", 2'500'000, 1'001'000, 1'001'000, 7, false, false},
                                   {"/b/v.mp4", 0, 2'002'000, 1'001'000, 7, false, true}}));
  EXPECT_EQ(cr::frame_us(5, 0, 1), 0);
}

// A red speaker talking for one second, cut out by stand-in masks that keep
// the top left quarter of the frame, over a blue picture for the first half
// second and nothing after it.
class CornerExport : public support::TempDir {
 protected:
  sc::Sidecar tools_ = support::media_tools();
  using Rgb = decoded_pixel::Rgb;

  static void make(std::vector<std::string> args) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    vx_acoustic::testing::must_run(argv);
  }

  ex::VideoInputs inputs(std::vector<ExportKind> kinds) {
    const fs::path source = dir_ / "talk.mp4";
    make({"-f", "lavfi", "-i", "color=c=red:size=180x320:rate=25:duration=2", "-f", "lavfi", "-i",
          "sine=f=440:r=48000:d=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
          "yuv420p", "-c:a", "aac", "-shortest", source.string()});
    make({"-f", "lavfi", "-i",
          "color=c=black:s=90x160:r=25:d=1,drawbox=x=0:y=0:w=45:h=80:color=white:t=fill,"
          "format=gray",
          "-c:v", "ffv1", (dir_ / "masks.mkv").string()});
    make({"-f", "lavfi", "-i", "color=c=blue:s=90x160", "-frames:v", "1",
          (dir_ / "back.png").string()});
    auto media = vx_media::probe::probe(tools_, source, nullptr);
    EXPECT_TRUE(media) << media.error().message();
    auto index = vx_media::index::build_frame_index(tools_, source, media->video->index,
                                                    std::chrono::seconds(60), nullptr);
    EXPECT_TRUE(index) << index.error().message();
    ex::VideoInputs in;
    in.audio.runner = &tools_;
    in.audio.media = *media;
    in.audio.plan.source_rate = *vx_core::time::SampleRate::make(48000);
    in.audio.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
    in.audio.plan.keeps = {{{0}, {48000}, index->pts()[0], index->pts()[25]}};
    in.audio.params = vx_core::profile::Profile::default_profile().audio;
    in.request.title = "Talk";
    in.request.kinds = std::move(kinds);
    in.request.folder = dir_ / "out";
    in.request.width = 90;
    in.request.height = 160;
    in.work = dir_ / "work";
    in.frames = [pts = index->pts()]() -> std::expected<std::vector<std::int64_t>, std::string> {
      return pts;
    };
    auto layout = std::make_shared<cr::Layout>();
    layout->cutout_key = "k";
    layout->cut.frames = 25;
    layout->cut.fps = {25, 1};
    layout->masks = dir_ / "masks.mkv";
    cr::Content back;
    back.still = true;
    back.path = dir_ / "back.png";
    layout->segments = {{back, 0, 12}, {std::nullopt, 12, 25}};
    layout->places = {{0, 1, {0.75, 0.75, 0.5, 0}}};
    in.request.corner = layout;
    fs::create_directories(in.request.folder);
    return in;
  }

  Rgb pixel(const fs::path& file, double seconds, int x, int y) {
    return decoded_pixel::at(tools_, file, seconds, x, y);
  }
  static bool near(const Rgb& got, const Rgb& want) { return decoded_pixel::near(got, want); }
  // The alpha of the pixel (x, y) of the frame shown at `seconds`.
  int alpha(const fs::path& file, double seconds, int x, int y) {
    sc::RunOptions options;
    options.stage = "reading a frame";
    auto frame = tools_.run(sc::Tool::Ffmpeg,
                            {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
                             "-vf", "crop=1:1:" + std::to_string(x) + ":" + std::to_string(y),
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
                            options);
    if (!frame || frame->stdout_bytes.size() != 4) {
      ADD_FAILURE() << "no frame at " << seconds << (frame ? "" : frame.error().message());
      return -1;
    }
    return static_cast<unsigned char>(frame->stdout_bytes[3]);
  }
  std::string probe(const fs::path& file, const std::string& entries) {
    sc::RunOptions options;
    options.stage = "probing";
    auto out = tools_.run(sc::Tool::Ffprobe,
                          {"-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", entries, "-of", "csv=p=0", file.string()},
                          options);
    return out ? out->stdout_bytes : out.error().message();
  }
};

TEST_F(CornerExport, TheSpeakerStandsInTheCornerOverTheBackground) {
  ex::VideoExports videos(inputs({ExportKind::Social, ExportKind::Prores}));
  for (ExportKind kind : {ExportKind::Social, ExportKind::Prores}) {
    std::vector<double> seen;
    auto o = videos.make(kind, [&](double f) { seen.push_back(f); });
    ASSERT_TRUE(o.ok) << o.message;
    ASSERT_TRUE(o.path && fs::is_regular_file(*o.path));
    EXPECT_TRUE(o.message.ends_with(" \xC2\xB7 Green Screen \xC2\xB7 25 frames, verified."))
        << o.message;
    EXPECT_FALSE(o.fallback_for);
    EXPECT_EQ(o.path->extension(), kind == ExportKind::Social ? ".mp4" : ".mov");
    EXPECT_EQ(probe(*o.path, "stream=nb_read_frames,width,height"), "90,160,25\n");
    // Over the picture: the drawn speaker standing in the corner of its
    // layer (the layer itself at half size in the bottom right), the
    // background around it and through the layer's transparent part.
    EXPECT_TRUE(near(pixel(*o.path, 0.2, 50, 122), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(*o.path, 0.2, 54, 96), {0, 0, 255}));
    EXPECT_TRUE(near(pixel(*o.path, 0.2, 20, 40), {0, 0, 255}));
    EXPECT_TRUE(near(pixel(*o.path, 0.2, 78, 146), {0, 0, 255}));
    // Where no background is chosen the whole picture takes the corner.
    EXPECT_TRUE(near(pixel(*o.path, 0.8, 78, 146), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(*o.path, 0.8, 20, 40), {0, 0, 0}));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0);
  }
}

TEST_F(CornerExport, AFailedCornerRenderIsAFailedOutcome) {
  auto in = inputs({ExportKind::Social});
  fs::remove(dir_ / "masks.mkv");
  ex::VideoExports videos(std::move(in));
  auto o = videos.make(ExportKind::Social, nullptr);
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(o.path);
  EXPECT_NE(o.message.find("masks.mkv"), std::string::npos) << o.message;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(CornerExport, ChunksRenderedApartJoinIntoOneFile) {
  auto in = inputs({});
  const fs::path audio = dir_ / "edit.wav";
  make({"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:a", "pcm_s24le", audio.string()});
  cr::CornerRender job;
  job.layout = *in.request.corner;
  job.audio = audio;
  job.audio_samples = 48000;
  job.work_dir = dir_ / "chunks";
  job.output = dir_ / "corner.mov";
  job.tools = &tools_;
  job.media = in.audio.media;
  job.plan = in.audio.plan;
  job.choice = ex::render_choice(ExportKind::Prores, in.request, false);
  job.canvas = {std::nullopt, 90, 160};
  job.chunks = 3;
  // A white strip over the top from half a second on: captions keep the
  // whole output's clock in every chunk.
  const fs::path ass = dir_ / "strip.ass";
  std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\nPlayResX: 90\nPlayResY: 160\n\n"
                        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                        "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                        "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
                        "Alignment, MarginL, MarginR, MarginV, Encoding\nStyle: Default,DejaVu "
                        "Sans,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
                        "0,0,7,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                        "MarginL, MarginR, MarginV, Effect, Text\nDialogue: "
                        "0,0:00:00.50,0:00:01.00,Default,,0,0,0,,{\\pos(0,0)\\p1}m 0 0 l 90 0 90 "
                        "20 0 20{\\p0}\n";
  job.subtitles = vx_render::video::Subtitles{};
  job.subtitles->ass = ass;
  job.subtitles->fonts = dir_;
  auto made = cr::render(job, nullptr);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->frames, 25u);
  EXPECT_EQ(probe(job.output, "stream=nb_read_frames,width,height"), "90,160,25\n");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(fs::exists(job.work_dir / fmt::format("corner_graph_{}.txt", i)));
    EXPECT_FALSE(fs::exists(job.work_dir / fmt::format("corner_chunk_{}.mov", i)));
  }
  EXPECT_FALSE(fs::exists(dir_ / "corner.mov.part"));
  // The background picture runs on from the first chunk into the second,
  // and the third shows the whole picture in the corner.
  EXPECT_TRUE(near(pixel(job.output, 0.4, 20, 40), {0, 0, 255}));
  EXPECT_TRUE(near(pixel(job.output, 0.4, 50, 122), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(job.output, 0.8, 78, 146), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(job.output, 0.8, 20, 40), {0, 0, 0}));
  EXPECT_TRUE(near(pixel(job.output, 0.4, 40, 8), {0, 0, 255}));
  EXPECT_TRUE(near(pixel(job.output, 0.6, 40, 8), {255, 255, 255}));
  EXPECT_TRUE(near(pixel(job.output, 0.9, 40, 8), {255, 255, 255}));
}

TEST_F(CornerExport, TheCapcutTrackIsTheSpeakerWithAlphaOverTheClips) {
  auto in = inputs({});
  auto track = cr::capcut_track(tools_, in.audio.media, in.audio.plan, *in.request.corner,
                                dir_ / "draft", nullptr);
  ASSERT_TRUE(track) << track.error();
  EXPECT_EQ(track->speaker_video, dir_ / "draft" / "corner_speaker_layer.mov");
  EXPECT_FALSE(fs::exists(dir_ / "draft" / "corner_speaker_layer.mov.part"));
  // ProRes 4444 decodes with 12-bit alpha, whatever depth it was fed.
  EXPECT_EQ(probe(track->speaker_video, "stream=codec_name,pix_fmt,width,height,nb_read_frames"),
            "prores,1080,1920,yuva444p12le,25\n");
  ASSERT_EQ(track->clips.size(), 1u);
  EXPECT_EQ(track->clips[0].duration_us, 480'000);
  // The speaker is drawn where the masks keep it, inside the picture's
  // segment only.
  // The layer stands at 0.6 in the bottom left (from row 768, 648 wide),
  // the masks keeping its top left quarter.
  EXPECT_GT(alpha(track->speaker_video, 0.2, 200, 1000), 250);
  EXPECT_EQ(alpha(track->speaker_video, 0.2, 200, 400), 0);
  EXPECT_EQ(alpha(track->speaker_video, 0.2, 800, 1500), 0);
  EXPECT_EQ(alpha(track->speaker_video, 0.8, 200, 1000), 0);
}

}  // namespace corner_export_test
