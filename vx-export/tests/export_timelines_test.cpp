// Timelines for other editors written by the export into a real folder and
// read back with real parsers: each kind's document, free names beside an
// earlier export, what an EDL warns it leaves out, and a video combined from
// three recordings described by the three original files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nle_support.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include <nlohmann/json.hpp>

#include "vx_core/json.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_export/export_zoom.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_media/probe.hpp"

namespace export_timelines_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace cb = vx_jobs::combine;
namespace fx = vx_acoustic::testing;
namespace m = vx_jobs::motion;
using ex::ExportKind;

// Two seconds of 25 fps picture with a tone.
void recording(const fs::path& out) {
  fx::must_run({"ffmpeg",
                "-nostdin",
                "-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "testsrc=s=64x48:r=25:d=2",
                "-f",
                "lavfi",
                "-i",
                "sine=f=440:d=2:r=48000",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-g",
                "25",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "pcm_s16le",
                out.string()});
}

vx_core::schema::media::MediaInfo probed(const fs::path& file) {
  auto media = vx_media::probe::probe(support::media_tools(), file, nullptr);
  EXPECT_TRUE(media) << media.error().message();
  return media ? *media : vx_core::schema::media::MediaInfo{};
}

// Keeps of frames [from, to) of a 25 fps video, in its own time base.
vx_core::schema::plan::EditPlan plan_of(const vx_core::schema::media::MediaInfo& media,
                                        std::vector<std::pair<std::int64_t, std::int64_t>> frames) {
  vx_core::schema::plan::EditPlan plan;
  plan.media_blake3 = media.blake3;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  plan.fps = *vx_core::time::FrameRate::make(*vx_core::rational::Rational::make(25, 1));
  const auto tb = media.video->time_base.get();
  const std::int64_t tick = tb.den() / (25 * tb.num());
  for (auto [from, to] : frames)
    plan.keeps.push_back({{from * 1920},
                          {to * 1920},
                          media.video->start_pts + from * tick,
                          media.video->start_pts + to * tick});
  return plan;
}

class Timelines : public ::testing::Test {
 protected:
  void SetUp() override {
    recording(dir_ / "Talk take.mov");
    job_.media = probed(dir_ / "Talk take.mov");
    job_.plan = plan_of(job_.media, {{5, 20}, {30, 45}});
    job_.folder = dir_ / "out";
    fs::create_directories(job_.folder);
    job_.naming.title = "Launch";
    job_.naming.name_template = "{title} {mode}";
  }
  fx::TempDir dir_;
  ex::TimelineJob job_;
};

TEST_F(Timelines, EachKindIsReadBackByItsParser) {
  struct Case {
    ExportKind kind;
    const char* file;
    const char* label;
  };
  const Case cases[] = {
      {ExportKind::Fcpxml, "Launch FCP.fcpxml", "Final Cut Pro XML"},
      {ExportKind::Fcpxml113, "Launch FCP 1.13.fcpxml", "Final Cut Pro XML 1.13"},
      {ExportKind::PremiereXml, "Launch Premiere.xml", "Premiere / Resolve XML"},
      {ExportKind::ResolveXml, "Launch Resolve.xml", "DaVinci Resolve XML"},
      {ExportKind::Otio, "Launch OTIO.otio", "OpenTimelineIO"},
      {ExportKind::Edl, "Launch EDL.edl", "CMX3600 EDL"},
  };
  for (const auto& c : cases) {
    auto o = ex::write_timeline(c.kind, job_);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.path, job_.folder / c.file);
    EXPECT_EQ(o.message, std::string(c.label) + " timeline referencing the original file.");
    EXPECT_TRUE(o.warnings.empty()) << c.file;
    EXPECT_FALSE(fs::exists(job_.folder / (std::string(c.file) + ".part")));
    const std::string text = support::read(*o.path);
    if (c.kind == ExportKind::Fcpxml || c.kind == ExportKind::Fcpxml113) {
      nle_support::XmlDoc x(text);
      ASSERT_TRUE(x.ok()) << c.file;
      EXPECT_EQ(x.one("/fcpxml/@version"), c.kind == ExportKind::Fcpxml ? "1.11" : "1.13");
      EXPECT_EQ(x.one("/fcpxml/library/event/project/@name"), "Launch");
      EXPECT_EQ(x.count("//spine/asset-clip"), 2u);
    } else if (c.kind == ExportKind::Otio) {
      auto doc = vx_core::json::parse(text);
      ASSERT_TRUE(doc) << text;
      EXPECT_EQ(doc->as_object().at("OTIO_SCHEMA").as_string(), "Timeline.1");
    } else if (c.kind == ExportKind::Edl) {
      EXPECT_TRUE(text.starts_with("TITLE: Launch\nFCM: NON-DROP FRAME\n")) << text;
      EXPECT_NE(text.find("00:00:01:05 00:00:01:20 00:00:00:15 00:00:01:05"), std::string::npos)
          << text;
    } else {
      nle_support::XmlDoc x(text);
      ASSERT_TRUE(x.ok()) << c.file;
      EXPECT_EQ(x.one("/xmeml/sequence/name"), "Launch");
      EXPECT_EQ(x.count("/xmeml/sequence/media/video/track/clipitem"), 2u);
    }
  }
  // A second export never replaces the first file.
  const std::string first = support::read(job_.folder / "Launch FCP.fcpxml");
  auto again = ex::write_timeline(ExportKind::Fcpxml, job_);
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_EQ(again.path, job_.folder / "Launch FCP (2).fcpxml");
  EXPECT_EQ(support::read(job_.folder / "Launch FCP.fcpxml"), first);
}

TEST_F(Timelines, WarningsForWhatAFormatCannotCarry) {
  job_.zooms = true;
  job_.sounds = {{"/s/whoosh.wav", *vx_core::rational::Rational::make(1, 1),
                  *vx_core::rational::Rational::make(1, 2), 0, false}};
  job_.sound_effects = true;
  job_.main_level = 0.5;
  job_.attenuated_breaths = 3;
  auto edl = ex::write_timeline(ExportKind::Edl, job_);
  ASSERT_TRUE(edl.ok) << edl.message;
  EXPECT_EQ(edl.warnings,
            (std::vector<std::string>{
                "An EDL has one track: the sound effects aren't in it (use Final Cut, Premiere, "
                "Resolve or OTIO).",
                "An EDL can't carry zooms: the keyframe push-ins and punches aren't in it (use "
                "Final Cut, Premiere, Resolve or OTIO).",
                "Editor timelines play the clips as recorded: the volumes (the main video's and "
                "each clip's) are in the video exports and CapCut drafts.",
                "3 attenuated breaths play at full level in this timeline; renders apply the "
                "attenuation."}));
  job_.voiceover_folder = true;
  EXPECT_EQ(ex::write_timeline(ExportKind::Edl, job_).warnings.front(),
            "An EDL has one track: the sound effects and the voiceover aren't in it (use Final "
            "Cut, Premiere, Resolve or OTIO).");
  auto otio = ex::write_timeline(ExportKind::Otio, job_);
  ASSERT_TRUE(otio.ok) << otio.message;
  EXPECT_EQ(otio.warnings.front(),
            "OTIO has no standard zoom: the keyframe zooms are in each clip's metadata "
            "(morvane.zoom), not applied by the editor.");
  // A plan of another video fails this kind alone, with the writer's words.
  job_.plan.media_blake3 = "another";
  auto refused = ex::write_timeline(ExportKind::Fcpxml, job_);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.path);
  EXPECT_FALSE(refused.message.empty());
}

// The main clips' animations are baked into every timeline but an EDL:
// the baked motion reaches the document and its notes the outcome.
TEST_F(Timelines, TheMainClipsAnimationIsBakedInOrWarnedAbout) {
  const std::string note = "a note of the baking";
  int baked = 0;
  job_.bake = [&](const vx_core::schema::plan::EditPlan& plan,
                  std::vector<std::optional<vx_nle::ClipMotion>> motion) {
    ++baked;
    EXPECT_EQ(plan.keeps.size(), 2u);
    motion.resize(plan.keeps.size());
    motion[0] = vx_nle::ClipMotion{{{0, 1.5, 0, 0, 0, 1}}, {}};
    return vx_jobs::animate::NleBaked{std::move(motion), {note}};
  };
  auto fcp = ex::write_timeline(ExportKind::Fcpxml, job_);
  ASSERT_TRUE(fcp.ok) << fcp.message;
  EXPECT_EQ(fcp.warnings, std::vector<std::string>{note});
  nle_support::XmlDoc x(support::read(*fcp.path));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.count("//spine/asset-clip[1]//adjust-transform"), 1u);
  EXPECT_EQ(x.count("//spine/asset-clip[2]//adjust-transform"), 0u);

  auto otio = ex::write_timeline(ExportKind::Otio, job_);
  ASSERT_TRUE(otio.ok) << otio.message;
  EXPECT_EQ(otio.warnings,
            (std::vector<std::string>{
                note,
                "OTIO has no standard animation: each clip's is an Effect "
                "(Morvane.Animate.In/Out/Loop/Combo) with its settings, and its movement and fades "
                "are baked in the clip's metadata (morvane.zoom)."}));
  auto edl = ex::write_timeline(ExportKind::Edl, job_);
  ASSERT_TRUE(edl.ok) << edl.message;
  EXPECT_EQ(edl.warnings, std::vector<std::string>{
                              "An EDL can't carry the clips' animation: it isn't in it (use Final "
                              "Cut, Premiere, Resolve or OTIO)."});
  EXPECT_EQ(baked, 2);
}

TEST(TimelineName, ExplicitNameTitleOrTheSourceStem) {
  EXPECT_EQ(ex::timeline_name({"Title", "Name", "{title}", ""}, "/v/a.mov"), "Name");
  EXPECT_EQ(ex::timeline_name({"  Title ", std::nullopt, "{title}", ""}, "/v/a.mov"), "Title");
  EXPECT_EQ(ex::timeline_name({"   ", std::nullopt, "{title}", ""}, "/v/talk.mov"), "talk Vantrel");
}

// Three two-second recordings combined into one video in `dir`: the job's
// media and combination, with an export folder; false when it couldn't be
// built.
bool combined_of_three(const fs::path& dir, ex::TimelineJob& job) {
  std::vector<cb::Recording> takes;
  for (const char* name : {"one.mov", "two.mov", "three.mov"}) {
    recording(dir / name);
    takes.push_back({cb::ClipEntry{dir / name, name, std::nullopt}, probed(dir / name)});
  }
  const fs::path combined = dir / "combined.mov";
  auto built = cb::build_in(support::media_tools(), takes, std::nullopt, combined, {});
  EXPECT_TRUE(built) << built.error();
  if (!built) return false;
  job.media = probed(combined);
  job.built = *built;
  job.folder = dir / "out";
  fs::create_directories(job.folder);
  return true;
}

TEST(CombinedTimeline, DescribesTheOriginalRecordings) {
  fx::TempDir dir;
  ex::TimelineJob job;
  ASSERT_TRUE(combined_of_three(dir.path(), job));
  // One keep across both joins (frames 50 and 100).
  job.plan = plan_of(job.media, {{10, 140}});
  auto o = ex::write_timeline(ExportKind::PremiereXml, job);
  ASSERT_TRUE(o.ok) << o.message;
  nle_support::XmlDoc x(support::read(*o.path));
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.count("/xmeml/sequence/media/video/track/clipitem"), 3u);
  auto urls = x.all("/xmeml/sequence//file/pathurl");
  for (const char* name : {"one.mov", "two.mov", "three.mov"})
    EXPECT_TRUE(std::any_of(urls.begin(), urls.end(), [&](const std::string& u) {
      return u.ends_with(name);
    })) << name;
  EXPECT_EQ(x.all("/xmeml/sequence/media/video/track/clipitem/in"),
            (std::vector<std::string>{"10", "0", "0"}));
  EXPECT_EQ(x.all("/xmeml/sequence/media/video/track/clipitem/out"),
            (std::vector<std::string>{"50", "50", "40"}));
}

// A companion folder that can't be written fails every later timeline that
// references it, with its message and no file; the EDL references none and
// is made, and an EDL alone writes no companion folder at all.
TEST_F(Timelines, AFailedCompanionFolderFailsTheTimelinesThatReferenceIt) {
  vx_jobs::sounds::Placed pop;
  pop.sound = "nowhere";  // not in the (empty) library
  pop.start = 48000;
  pop.len = 4800;
  auto chosen = std::make_shared<vx_jobs::audio_mix::MixOptions>();
  chosen->sounds = vx_jobs::audio_mix::Sounds{vx_jobs::sounds::Library{}, {pop}};
  ex::ExportRequest request;
  request.soundtrack = chosen;
  request.kinds = {ExportKind::Edl, ExportKind::Otio, ExportKind::Fcpxml};
  job_.sound_effects = true;
  const auto tools = support::media_tools();
  auto timeline = std::make_shared<ex::TimelineJob>(job_);
  auto make = ex::timelines_with_companions(tools, request, timeline, nullptr);

  const std::string missing = "a placed sound is missing from the library";
  for (ExportKind kind : {ExportKind::Fcpxml, ExportKind::Otio}) {
    auto o = make(kind);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, missing);
    EXPECT_FALSE(o.path);
    EXPECT_TRUE(o.warnings.empty());
  }
  auto edl = make(ExportKind::Edl);
  ASSERT_TRUE(edl.ok) << edl.message;
  EXPECT_TRUE(support::read(*edl.path).starts_with("TITLE: Launch\n"));
  EXPECT_EQ(edl.warnings, std::vector<std::string>{
                              "An EDL has one track: the sound effects aren't in it (use Final "
                              "Cut, Premiere, Resolve or OTIO)."});
  EXPECT_FALSE(fs::exists(job_.folder / "Launch FCP.fcpxml"));
  EXPECT_FALSE(fs::exists(job_.folder / "Launch OTIO.otio"));

  // An EDL alone: no sounds folder is attempted, so nothing fails.
  fs::create_directories(dir_ / "alone");
  job_.folder = dir_ / "alone";
  request.kinds = {ExportKind::Edl};
  auto only = ex::timelines_with_companions(tools, request,
                                            std::make_shared<ex::TimelineJob>(job_), nullptr);
  auto alone = only(ExportKind::Edl);
  ASSERT_TRUE(alone.ok) << alone.message;
  EXPECT_EQ(std::distance(fs::directory_iterator(job_.folder), fs::directory_iterator()), 1);
}

// A combined video's keeps are cut at its joins before the zooms and the
// animation are laid on: the zoom reaches the pieces of both recordings it
// spans, and the animation is baked over the same pieces.
TEST(CombinedTimeline, CarriesTheZoomsAndTheAnimationOfThePieces) {
  fx::TempDir dir;
  ex::TimelineJob job;
  ASSERT_TRUE(combined_of_three(dir.path(), job));
  job.naming.title = "Joined";
  job.naming.name_template = "{title} {mode}";
  // Frames 10 to 140 kept: the joins fall on output frames 40 and 90.
  job.plan = plan_of(job.media, {{10, 140}});

  // A 1.3 punch over output frames 20 to 60, across the first join.
  m::Export zooms;
  m::Zoom z;
  z.key = "punch:1";
  z.kind = m::Kind::Punch;
  z.start = 20 * 1920;
  z.end = 60 * 1920;
  z.amount_pct = 130;
  z.keys = {{z.start, 1, false, false}, {z.end, 0, false, false}};
  zooms.zooms = {z};
  const auto tb = job.media.video->time_base.get();
  const std::int64_t tick = tb.den() / (25 * tb.num());
  std::vector<std::int64_t> pts;
  for (std::int64_t f = 0; f < 150; ++f) pts.push_back(job.media.video->start_pts + f * tick);
  job.zoom_pieces =
      ex::zoom_pieces(zooms, ex::joined_plan(job.plan, job.built, job.media), job.media, pts);
  ASSERT_TRUE(job.zoom_pieces);
  job.zooms = true;
  std::size_t baked_pieces = 0;
  job.bake = [&](const vx_core::schema::plan::EditPlan& plan,
                 std::vector<std::optional<vx_nle::ClipMotion>> motion) {
    baked_pieces = plan.keeps.size();
    motion.resize(plan.keeps.size());
    return vx_jobs::animate::NleBaked{std::move(motion), {}};
  };

  auto o = ex::write_timeline(ExportKind::Otio, job);
  ASSERT_TRUE(o.ok) << o.message;
  EXPECT_EQ(baked_pieces, 5u);
  auto doc = nlohmann::json::parse(support::read(*o.path));
  const auto& v1 = doc["tracks"]["children"][0]["children"];
  struct Piece {
    std::string file;
    double duration;
    bool zoomed;
  };
  std::vector<Piece> pieces;
  for (const auto& clip : v1) {
    ASSERT_EQ(clip["OTIO_SCHEMA"], "Clip.2");
    const std::string url = clip["media_references"]["DEFAULT_MEDIA"]["target_url"];
    const bool zoomed = clip["metadata"].contains("morvane");
    if (zoomed) {
      const auto& keys = clip["metadata"]["morvane"]["zoom"];
      ASSERT_FALSE(keys.empty());
      EXPECT_NEAR(keys[0][1].get<double>(), 1.3, 1e-9);
    }
    pieces.push_back({url.substr(url.rfind('/') + 1),
                      clip["source_range"]["duration"]["value"].get<double>(), zoomed});
  }
  ASSERT_EQ(pieces.size(), 5u);
  const std::vector<std::tuple<std::string, double, bool>> want = {{"one.mov", 20, false},
                                                                   {"one.mov", 20, true},
                                                                   {"two.mov", 20, true},
                                                                   {"two.mov", 30, false},
                                                                   {"three.mov", 40, false}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pieces[k].file, std::get<0>(want[k]));
    EXPECT_EQ(pieces[k].duration, std::get<1>(want[k]));
    EXPECT_EQ(pieces[k].zoomed, std::get<2>(want[k]));
  }
  EXPECT_NE(std::find(o.warnings.begin(), o.warnings.end(),
                      "OTIO has no standard zoom: the keyframe zooms are in each clip's metadata "
                      "(morvane.zoom), not applied by the editor."),
            o.warnings.end());
}

}  // namespace export_timelines_test
