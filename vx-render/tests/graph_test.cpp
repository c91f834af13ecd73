// Which stages a render graph gets for each kind, in which order, with which
// joints, and the notes they leave; and the main pass's arguments.

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "media_fixture.hpp"
#include "vx_render/driver.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/kept_frames.hpp"

namespace graph_test {

namespace video = vx_render::video;
using vx_core::schema::media::Hdr;

video::RenderRequest request(video::RenderKind kind, Hdr hdr = Hdr::Sdr) {
  video::RenderRequest r;
  video::VideoInfo v;
  v.codec = "h264";
  v.width = 1920;
  v.height = 1080;
  v.pix_fmt = "yuv420p";
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 15360);
  v.color.matrix = "bt709";
  v.hdr = hdr;
  r.media.path = "/m/source.mp4";
  r.media.video = v;
  r.plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  r.plan.source_rate = *vx_core::time::SampleRate::make(48000);
  r.plan.keeps = {{{0}, {96000}, 0, 30720}};
  r.choice = video::pack_choice({500, false, kind});
  r.frame = {std::nullopt, 1080, 1920};
  r.tone.ensure_lut = [](bool) -> std::expected<std::filesystem::path, std::error_code> {
    return std::filesystem::path("/luts/pq.cube");
  };
  r.tone.sdr_rgb_filter = [](const video::VideoInfo&, const std::filesystem::path&) {
    return std::string("TONE,");
  };
  return r;
}

const std::string kKept = "[0:v]select='between(pts,0,30719)',setpts='PTS-(0)'";

TEST(Graph, FileKindsAddOnlyTheirStages) {
  std::vector<std::string> notes;
  auto bare = video::assemble_graph(request(video::RenderKind::ProRes), video::RenderKind::ProRes,
                                    2, notes);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->text, kKept + "[v]");
  EXPECT_TRUE(notes.empty());

  auto r = request(video::RenderKind::SourceCodec);
  r.blank_picture = true;
  r.clip_colors = {{"/luts/a.cube", {0, 1}}};
  auto graded = video::assemble_graph(r, video::RenderKind::SourceCodec, 2, notes);
  ASSERT_TRUE(graded);
  const std::string colours = video::color_chain(r.clip_colors, "bt709", "limited");
  ASSERT_TRUE(colours.ends_with(","));
  EXPECT_EQ(graded->text, kKept + "[vhid];[vhid]drawbox=c=black:t=fill[colin];[colin]" +
                              colours.substr(0, colours.size() - 1) + "[v]");
  EXPECT_TRUE(std::count(graded->files.begin(), graded->files.end(), "/luts/a.cube"));

  // HDR colour adjustments are left out of the file, with a note.
  auto hdr = request(video::RenderKind::ProRes, Hdr::Pq);
  hdr.clip_colors = r.clip_colors;
  auto left = video::assemble_graph(hdr, video::RenderKind::ProRes, 2, notes);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->text, kKept + "[v]");
  EXPECT_EQ(notes, std::vector<std::string>{
                       "Colour adjustments are made in SDR, so they aren't in this HDR file; the "
                       "1080×1920 export has them."});
}

// Transitions are drawn only in the social kinds and the preview, never in a
// joined project; the drawn file wraps the chain; the file kinds note it.
TEST(Graph, TransitionsWhereTheyAreDrawn) {
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::Social);
  r.work_dir = std::filesystem::temp_directory_path();
  r.transitions = {{1, vx_render::transitions::Kind::Dissolve, 5, 5}};
  std::string seen;
  r.draw_transitions = [&](const std::string& colour, const std::string&,
                           const std::filesystem::path& dir)
      -> std::expected<std::optional<video::DrawnTransitions>, vx_render::RenderError> {
    seen = colour;
    return video::DrawnTransitions{
        dir / "tr.mov", [](const std::string& file, const std::string& in, const std::string& out) {
          return "movie='" + file + "'[trm];" + in + "[trm]overlay" + out;
        }};
  };
  auto social = video::assemble_graph(r, video::RenderKind::Social, 2, notes);
  ASSERT_TRUE(social) << social.error().message();
  EXPECT_TRUE(seen.starts_with("[cat]")) << seen;
  EXPECT_NE(social->text.find("[trm];"), std::string::npos);
  EXPECT_NE(social->text.find("[trm]overlay[tr_out];[tr_out]"), std::string::npos) << social->text;
  EXPECT_TRUE(notes.empty());

  seen.clear();
  auto file = video::assemble_graph(r, video::RenderKind::ProRes, 2, notes);
  ASSERT_TRUE(file);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(notes, std::vector<std::string>{"Transitions are drawn in the 1080×1920 export and the "
                                            "preview, not in this file."});

  notes.clear();
  r.originals = video::Originals{{"/o/a.mp4"}, {"null"}, {30, 1}};
  auto joined = video::assemble_graph(r, video::RenderKind::Social, 2, notes);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(notes,
            std::vector<std::string>{"Transitions aren't drawn in a joined project's export yet."});
}

// A file kind zooms over the whole picture; the social chain zooms on the
// cover and then places the main video, in that order.
TEST(Graph, ZoomStagesAndTheMainPlacement) {
  vx_media::testing::TempDir dir;
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::ProRes);
  r.work_dir = dir / "work";
  r.motion = video::Motion{"2", {{0.5, 2, 0.5, 0.5}}, 2};
  auto file = video::assemble_graph(r, video::RenderKind::ProRes, 2, notes);
  ASSERT_TRUE(file) << file.error().message();
  const auto cmds = r.work_dir / "motion_full.cmds";
  EXPECT_EQ(file->text, kKept + "[mz0];\n" + *r.motion->full("[mz0]", "[v]", 1920, 1080, cmds));
  EXPECT_EQ(vx_media::testing::read_file(cmds),
            video::zoom_command_text(r.motion->keys, video::Region{}));

  r.main_place = std::vector<video::MainPlace>{{0, 2, {0.5, 0.5, 0.5, 0}}};
  r.motion_blur = std::vector<video::BlurSample>{{0.5, 3}};
  auto social = video::assemble_graph(r, video::RenderKind::Social, 2, notes);
  ASSERT_TRUE(social) << social.error().message();
  const auto zoom = social->text.find("v360@mz=");
  const auto blur = social->text.find("gblur@mb=");
  const auto place = social->text.find(",scale=540:960:flags=bicubic,pad=1080:1920:270:480:black");
  ASSERT_NE(zoom, std::string::npos);
  ASSERT_NE(place, std::string::npos) << social->text;
  EXPECT_LT(zoom, blur);
  EXPECT_LT(blur, place);
  EXPECT_TRUE(std::filesystem::exists(r.work_dir / "motion_social.cmds"));
  EXPECT_FALSE(social->fast_zoom);  // only when the render allows it
}

// Layers: laid over the stored source in the file kinds, and as three groups
// around the explainer and the captions in the social chain, numbered after
// the other inputs; the preview has none.
TEST(Graph, LayersAroundTheCaptions) {
  vx_media::testing::TempDir dir;
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::ProRes);
  r.work_dir = dir / "work";
  std::optional<video::LayerOnto> onto;
  r.layers = [&](const std::filesystem::path&, std::int64_t num, std::int64_t den,
                 double) -> std::expected<video::PreparedLayers, vx_render::RenderError> {
    EXPECT_EQ(num, 30);
    EXPECT_EQ(den, 1);
    video::PreparedLayers p;
    p.input_args = {"-i", "/l/a.png", "-i", "/l/b.png", "-i", "/l/c.mov"};
    p.inputs = {1, 0, 2};
    p.onto_stored = [&](const video::LayerOnto& o) {
      onto = o;
      return std::string("[lyin]ONTO[v]");
    };
    p.group_on = [](std::size_t group, std::size_t first, const std::string& prefix,
                    const vx_render::layers::GroupMode& mode) {
      EXPECT_TRUE(std::holds_alternative<vx_render::layers::Bt709>(mode));
      return fmt::format(",G{}:{}:{}", group, first, prefix);
    };
    return p;
  };
  auto file = video::assemble_graph(r, video::RenderKind::ProRes, 2, notes);
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->text, kKept + "[lyin];\n[lyin]ONTO[v]");
  ASSERT_TRUE(onto);
  EXPECT_EQ(onto->first_input, 2u);
  EXPECT_EQ(onto->matrix, "bt709");
  EXPECT_EQ(onto->tags,
            "setparams=color_primaries=unknown:color_trc=unknown:colorspace=bt709:"
            "range=unknown");
  EXPECT_FALSE(onto->lut);
  const auto args =
      video::main_pass_args(r, video::RenderKind::ProRes, "/w/a.wav", "/w/filtergraph.txt", {},
                            "/o/x.part", std::nullopt, file->layer_inputs);
  const auto at = std::find(args.begin(), args.end(), "/l/a.png");
  ASSERT_NE(at, args.end());
  EXPECT_EQ(*(at - 2), "/w/a.wav");

  r.subtitles = video::Subtitles{};
  r.subtitles->ass = "/c/a.ass";
  r.subtitles->fonts = "/c/fonts";
  auto social = video::assemble_graph(r, video::RenderKind::Social, 2, notes);
  ASSERT_TRUE(social) << social.error().message();
  const auto under = social->text.find(",G0:2:lys");
  const auto captions = social->text.find("subtitles=filename='/c/a.ass'");
  const auto top = social->text.find(",G2:3:lyt");
  ASSERT_NE(under, std::string::npos) << social->text;
  ASSERT_NE(top, std::string::npos);
  EXPECT_LT(under, captions);
  EXPECT_LT(captions, top);
  EXPECT_EQ(social->text.find(":lyc"), std::string::npos);  // an empty group

  auto preview = video::assemble_graph(r, video::RenderKind::Preview, 2, notes);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->layer_inputs.empty());
  EXPECT_EQ(preview->text.find(":ly"), std::string::npos);
}

TEST(Graph, SocialAndPreviewChains) {
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::Social);
  r.subtitles = video::Subtitles{};
  r.subtitles->ass = "/c/a.ass";
  r.subtitles->fonts = "/c/fonts";
  auto social = video::assemble_graph(r, video::RenderKind::Social, 2, notes);
  ASSERT_TRUE(social);
  EXPECT_EQ(social->text,
            kKept + "[cat];\n[cat]" + r.frame.cover("", 500) +
                ",setparams=colorspace=bt709,subtitles=filename='/c/a.ass':fontsdir='/c/fonts'"
                ",format=yuv420p,setsar=1,setparams=color_primaries=bt709:color_trc=bt709:"
                "colorspace=bt709:range=tv[v]");

  // The preview draws neither captions nor colour adjustments.
  r.clip_colors = {{"/luts/a.cube", {0, 1}}};
  auto preview = video::assemble_graph(r, video::RenderKind::Preview, 2, notes);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text, kKept + "[cat];\n[cat]" + video::preview_scale("") + "[v]");
  EXPECT_TRUE(notes.empty());

  // A joined project reads its clips' join instead of the source.
  r.originals = video::Originals{{"/o/1.mp4"}, {"null"}, {30, 1}};
  auto joined = video::assemble_graph(r, video::RenderKind::Preview, 2, notes);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->text.starts_with("[src]select=")) << joined->text;
}

TEST(Graph, HdrCaptionsAreLiftedThroughTheCaptionTable) {
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::SocialHdr, Hdr::Hlg);
  r.media.video->avg_frame_rate = vx_core::rational::Rational::make(30, 1).value();
  r.subtitles = video::Subtitles{};
  r.subtitles->ass = "/c/a.ass";
  r.subtitles->fonts = "/c/fonts";
  auto none = video::assemble_graph(r, video::RenderKind::SocialHdr, 2, notes);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().message().starts_with("[rendering] writing the caption colour LUT: "))
      << none.error().message();

  r.from_sdr_lut = [](bool pq) {
    return std::optional<std::filesystem::path>(pq ? "/l/pq:1.cube" : "/l/hlg:1.cube");
  };
  auto lifted = video::assemble_graph(r, video::RenderKind::SocialHdr, 2.5, notes);
  ASSERT_TRUE(lifted) << lifted.error().message();
  EXPECT_NE(lifted->text.find("[hdrb];color=c=black@0:s=1080x1920:r=30/1:d=3.500,format=rgba,"
                              "subtitles=filename='/c/a.ass':fontsdir='/c/fonts':alpha=1,lut3d="
                              "file='/l/hlg\\:1.cube':interp=tetrahedral,"),
            std::string::npos)
      << lifted->text;
}

// A social file kept in HDR lifts its layer groups through the same table
// as its captions; converted to SDR it takes them as BT.709.
TEST(Graph, LayerGroupsFollowTheOutputsSignal) {
  vx_media::testing::TempDir dir;
  std::vector<std::string> notes;
  auto r = request(video::RenderKind::SocialHdr, Hdr::Hlg);
  r.work_dir = dir / "work";
  r.from_sdr_lut = [](bool pq) {
    return std::optional<std::filesystem::path>(pq ? "/l/pq.cube" : "/l/hlg.cube");
  };
  std::vector<vx_render::layers::GroupMode> modes;
  r.layers = [&](const std::filesystem::path&, std::int64_t, std::int64_t,
                 double) -> std::expected<video::PreparedLayers, vx_render::RenderError> {
    video::PreparedLayers p;
    p.input_args = {"-i", "/l/a.png"};
    p.inputs = {0, 0, 1};
    p.group_on = [&](std::size_t, std::size_t, const std::string&,
                     const vx_render::layers::GroupMode& mode) {
      modes.push_back(mode);
      return std::string(",G");
    };
    return p;
  };
  struct Case {
    video::RenderKind kind;
    Hdr hdr;
    std::optional<std::filesystem::path> lut;  // none: BT.709
  };
  const Case cases[] = {{video::RenderKind::SocialHdr, Hdr::Hlg, "/l/hlg.cube"},
                        {video::RenderKind::SocialHdr, Hdr::Pq, "/l/pq.cube"},
                        {video::RenderKind::Social, Hdr::Hlg, std::nullopt},
                        {video::RenderKind::Social, Hdr::Sdr, std::nullopt}};
  for (const auto& c : cases) {
    r.media.video->hdr = c.hdr;
    r.choice = video::pack_choice({500, true, c.kind});
    modes.clear();
    auto graph = video::assemble_graph(r, c.kind, 2, notes);
    ASSERT_TRUE(graph) << graph.error().message();
    ASSERT_EQ(modes.size(), 1u);
    if (!c.lut) {
      EXPECT_TRUE(std::holds_alternative<vx_render::layers::Bt709>(modes[0]));
      continue;
    }
    const auto* hdr = std::get_if<vx_render::layers::Hdr>(&modes[0]);
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(hdr->lut, *c.lut);
    EXPECT_NE(std::find(graph->files.begin(), graph->files.end(), *c.lut), graph->files.end());
  }
}

TEST(Graph, PrescaleGoesBeforeTheFirstColourScale) {
  const std::string chain = "[cat]a,scale=in_color_matrix=bt2020,";
  EXPECT_EQ(video::prescaled(chain, 3840, 2160, 1920, 1080),
            "[cat]a,scale=1920:1080:flags=lanczos,scale=in_color_matrix=bt2020,");
  EXPECT_EQ(video::prescaled(chain, 1920, 1080, 1920, 1080), chain);
  EXPECT_EQ(video::prescaled("[cat]", 3840, 2160, 1920, 1080), "[cat]");
}

TEST(MainPass, ArgumentsByKind) {
  auto r = request(video::RenderKind::Preview);
  r.output = "/o/out.mp4";
  const auto preview =
      video::main_pass_args(r, video::RenderKind::Preview, "/w/a48.wav", "/w/filtergraph.txt",
                            {"-c:v", "x"}, "/o/out.mp4.part");
  const std::vector<std::string> head{
      "-v",       "error", "-xerror",         "-copyts", "-noautorotate",
      "-threads", "2",     "-filter_threads", "2",       "-filter_complex_threads",
      "2"};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), preview.begin()));
  const std::vector<std::string> audio{"-c:a", "aac", "-b:a", "128k", "-ar", "48000"};
  EXPECT_NE(std::search(preview.begin(), preview.end(), audio.begin(), audio.end()), preview.end());
  EXPECT_EQ(preview.back(), "/o/out.mp4.part");

  // A first keep 10 s in seeks to 8 s and reads what is left of the keeps.
  r.plan.keeps = {{{480000}, {576000}, 153600, 184320}};
  const auto prores = video::main_pass_args(r, video::RenderKind::ProRes, "/w/a.wav",
                                            "/w/filtergraph.txt", {"-c:v", "x"}, "/o/out.mov.part");
  const std::vector<std::string> seek{"-ss",
                                      "8.000000",
                                      "-t",
                                      "6.000000",
                                      "-i",
                                      "/m/source.mp4",
                                      "-i",
                                      "/w/a.wav",
                                      "-/filter_complex",
                                      "/w/filtergraph.txt",
                                      "-map",
                                      "[v]",
                                      "-map",
                                      "1:a",
                                      "-c:v",
                                      "x",
                                      "-enc_time_base:v",
                                      "1/15360"};
  EXPECT_NE(std::search(prores.begin(), prores.end(), seek.begin(), seek.end()), prores.end());
  EXPECT_EQ(std::count(prores.begin(), prores.end(), "-threads"), 0);
  const std::vector<std::string> tail{"-c:a",
                                      "copy",
                                      "-fps_mode",
                                      "passthrough",
                                      "-map_metadata",
                                      "0",
                                      "-movflags",
                                      "+use_metadata_tags",
                                      "-f",
                                      "mov",
                                      "/o/out.mov.part"};
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), prores.rbegin()));
  EXPECT_EQ(std::count(prores.begin(), prores.end(), "-r:v"), 0);

  // A merged stream carries no rate of its own: the plan's is named.
  r.plan.gaps = {{1, 10, 16000}};
  const auto gapped = video::main_pass_args(r, video::RenderKind::ProRes, "/w/a.wav",
                                            "/w/filtergraph.txt", {"-c:v", "x"}, "/o/out.mov.part");
  const std::vector<std::string> rate{"-enc_time_base:v", "1/15360", "-r:v", "30/1"};
  EXPECT_NE(std::search(gapped.begin(), gapped.end(), rate.begin(), rate.end()), gapped.end());
}

TEST(Choice, PacksAndClampsTheCrop) {
  const auto c = video::unpack_choice((5u << 24) | (1u << 16) | 1500u);
  EXPECT_EQ(c.kind, video::RenderKind::Preview);
  EXPECT_TRUE(c.hevc);
  EXPECT_EQ(c.crop_permille, 1000);
  video::VideoInfo v;
  v.color.transfer = "smpte2084";
  v.hdr = Hdr::Hlg;
  EXPECT_EQ(video::hdr_class(v), video::HdrClass::Pq);
  v.color.transfer.reset();
  v.hdr = Hdr::DolbyVision;
  EXPECT_EQ(video::hdr_class(v), video::HdrClass::Hlg);
}

TEST(Choice, ASocialFileKeepsHdrOnlyFromAnHdrSourceWithoutColourAdjustments) {
  struct Case {
    Hdr hdr;
    bool colours;
    video::RenderKind kind;
    std::size_t notes;
  } cases[] = {{Hdr::Sdr, false, video::RenderKind::Social, 0},
               {Hdr::Sdr, true, video::RenderKind::Social, 0},
               {Hdr::Hlg, false, video::RenderKind::SocialHdr, 0},
               {Hdr::Pq, true, video::RenderKind::Social, 1}};
  for (const auto& c : cases) {
    auto r = request(video::RenderKind::SocialHdr, c.hdr);
    if (c.colours) r.clip_colors = {{"/luts/a.cube", {0, 1}}};
    std::vector<std::string> notes;
    EXPECT_EQ(video::render_kind(r, notes), c.kind);
    EXPECT_EQ(notes.size(), c.notes);
  }
}

}  // namespace graph_test
