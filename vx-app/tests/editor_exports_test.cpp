// Exports for other editors through the application core: the export
// command hands the reviewed job to a render worker, whose driver writes
// every timeline kind into the export folder and a CapCut draft into the
// drafts folder under the home folder. Each file is read back with a real
// parser: libxml2 for the XML kinds, the JSON reader for OTIO and the draft,
// and the CMX3600 columns for the EDL.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "analysed_job.hpp"
#include "core_support.hpp"
#include "nle_support.hpp"
#include "vx_app/export_driver.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace editor_exports_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
using ex::ExportKind;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Value read_json(const fs::path& file) {
  auto v = vx_core::json::parse(read_text(file));
  EXPECT_TRUE(v) << file;
  return v ? std::move(*v) : Value();
}

// A number of any kind as a float; NaN for anything else.
double number(const Value* v) {
  if (!v) return std::nan("");
  switch (v->kind()) {
    case Value::Kind::PosInt:
      return static_cast<double>(v->as_pos_int());
    case Value::Kind::NegInt:
      return static_cast<double>(v->as_neg_int());
    case Value::Kind::Float:
      return v->as_float();
    default:
      return std::nan("");
  }
}

void write_script(const fs::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(file, fs::perms::owner_all);
}

// A home folder of its own for CapCut's drafts, with stand-ins for the
// programs that tell whether CapCut is installed and running.
class EditorExports : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) home_before_ = home;
    ::setenv("HOME", home().c_str(), 1);
    fs::create_directories(home());
    write_script(dir_ / "plutil", "echo 8.4.1");
    write_script(dir_ / "pgrep", "exit 1");
  }
  void TearDown() override {
    core_.reset();
    if (home_before_) ::setenv("HOME", home_before_->c_str(), 1);
  }

  fs::path home() const { return dir_ / "home"; }
  fs::path drafts() const { return home() / "Movies/CapCut/User Data/Projects/com.lveditor.draft"; }
  fs::path out() const { return dir_ / "out"; }

  void capcut_installed() {
    fs::create_directories(drafts());
    std::ofstream(drafts() / "root_meta_info.json") << R"({"all_draft_store":[],"draft_ids":3})";
  }

  void start(ex::EditorPlaces places) {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", job_.dir.path());
    config.stages = std::make_shared<StandInStages>(job_.dir.path());
    auto tools = vx_media::sidecar::Sidecar::locate();
    ASSERT_TRUE(tools) << tools.error().message();
    config.tools = std::move(*tools);
    config.exporter =
        std::make_shared<JobExporter>(vx_core::profile::Profile::default_profile(), places);
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  ex::EditorPlaces stand_ins() const {
    ex::EditorPlaces places;
    places.capcut_app = dir_ / "CapCut.app";
    places.probes = {dir_ / "plutil", dir_ / "pgrep"};
    return places;
  }

  // The row of the analysed video with its retakes found, ready for review.
  std::int64_t reviewed() {
    EXPECT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
    const std::string path = job_.analysis.media.path.string();
    auto id = **core_->db().insert(path, path, "talk.mp4", 1);
    EXPECT_TRUE(core_->db().finish(id, job_.folder().filename().string(), Value()));
    return id;
  }
  vx_core::schema::plan::EditPlan plan() {
    auto s = settings::load(core_->db());
    EXPECT_TRUE(s);
    if (!s) return {};
    auto planned =
        vx_jobs::plan::plan_job(job_.analysis, job_.profile, settings::pause_cap_ms(s->pacing));
    EXPECT_TRUE(planned) << planned.error().message();
    return planned ? planned->plan : vx_core::schema::plan::EditPlan{};
  }

  // The outcomes the job row keeps once the render worker is done.
  std::vector<Value> exported(std::int64_t id, const std::vector<ExportKind>& kinds) {
    core_->start_workers();
    auto started = core_->export_jobs({id}, kinds, out(), "Launch", {});
    EXPECT_TRUE(started) << started.error().text();
    EXPECT_TRUE(emitter_->wait_export_done());
    auto row = **core_->db().get(id);
    if (!row.exports) return {};
    return row.exports->find("outcomes")->as_array();
  }

  TempDir dir_;
  analysed_job::Job job_{analysed_job::tiny_video()};
  std::optional<std::string> home_before_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

std::string text_of(const Value& outcome, const char* key) {
  const Value* v = outcome.find(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

// Every timeline kind, asked in reverse order, comes back in the fixed order
// with one clip per kept stretch of the job's own file, and says what of the
// layers document it cannot carry.
TEST_F(EditorExports, EveryTimelineKindDescribesTheKeepsOfTheOriginalFile) {
  start(stand_ins());
  const auto id = reviewed();
  const auto p = plan();
  const auto keeps = p.keeps.size();
  ASSERT_GT(keeps, 1u);

  // The main video quieter, a clip with a look of its own and a keyed item.
  namespace ly = vx_jobs::layers;
  ly::Layers doc;
  doc.main.volume_db = -6;
  doc.clip_styles.push_back({p.keeps[0].a_in.value, p.keeps[0].a_out.value, {"warm"}});
  ly::Item moving;
  moving.id = 1;
  moving.kind = ly::ItemKind::Image;
  moving.len = 1000;
  moving.keyframes["x"].keys = {{0, 100.0}, {500, 900.0}};
  doc.layers.push_back({1, ly::Kind::User, "Row", false, false, false, {moving}});
  ASSERT_TRUE(ly::save(job_.analysis.dir.user_stage("review"), doc));
  const std::vector<Value> warned = {
      Value("Editor timelines reference the original files: the colour adjustments aren't in "
            "them (the video exports have them)."),
      Value("Editor timelines play the clips as recorded: the volumes (the main video's and each "
            "clip's) are in the video exports and CapCut drafts."),
      Value("Keyframes aren't included in timeline files; they use your original clips. Export a "
            "video file to keep them.")};

  auto outcomes =
      exported(id, {ExportKind::Edl, ExportKind::Otio, ExportKind::ResolveXml,
                    ExportKind::PremiereXml, ExportKind::Fcpxml113, ExportKind::Fcpxml});
  ASSERT_EQ(outcomes.size(), 6u);
  const std::vector<std::string> order = {"fcpxml",      "fcpxml113", "premiere_xml",
                                          "resolve_xml", "otio",      "edl"};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Value& o = outcomes[i];
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(text_of(o, "kind"), order[i]);
    ASSERT_EQ(*o.find("ok"), Value(true)) << vx_core::json::write(o);
    // The export's captions file is named after the timeline's sentence.
    EXPECT_NE(text_of(o, "message").find(" timeline referencing the original file. Captions: "),
              std::string::npos)
        << text_of(o, "message");
    // The captions reach every timeline as a picture track, which an EDL
    // cannot carry.
    std::vector<Value> expected = warned;
    if (order[i] == "edl") {
      expected.insert(expected.begin(),
                      Value("An EDL has one track: the captions and text boxes aren't in it (use "
                            "Final Cut, Premiere, Resolve or OTIO)."));
    } else {
      // The source fills the frame as it is, so OTIO has no place to note.
      expected.insert(expected.begin(),
                      Value("The captions are the picture track \"Captions\" over the video, "
                            "exactly as in the MP4 (the .srt beside the export has their text)."));
    }
    std::vector<std::string> got;
    for (const Value& w : o.find("warnings")->as_array()) got.push_back(w.as_string());
    std::vector<std::string> want;
    for (const Value& w : expected) want.push_back(w.as_string());
    EXPECT_EQ(got, want);
    const fs::path file = text_of(o, "path");
    EXPECT_EQ(file.parent_path(), out());
    EXPECT_TRUE(file.filename().string().starts_with("Launch"));
    const std::string doc = read_text(file);

    if (order[i].starts_with("fcpxml")) {
      nle_support::XmlDoc x(doc);
      ASSERT_TRUE(x.ok());
      EXPECT_EQ(x.one("/fcpxml/library/event/project/@name"), "Launch");
      EXPECT_EQ(x.count("/fcpxml/library/event/project/sequence/spine/asset-clip"), keeps);
      EXPECT_NE(x.all("/fcpxml/resources/asset/media-rep/@src").at(0).find("talk.mp4"),
                std::string::npos);
    } else if (order[i].ends_with("_xml")) {
      nle_support::XmlDoc x(doc);
      ASSERT_TRUE(x.ok());
      EXPECT_EQ(x.one("/xmeml/sequence/name"), "Launch");
      EXPECT_EQ(x.count("/xmeml/sequence/media/video/track[1]/clipitem"), keeps);
      EXPECT_NE(x.all("//file/pathurl").at(0).find("talk.mp4"), std::string::npos);
    } else if (order[i] == "otio") {
      auto j = vx_core::json::parse(doc);
      ASSERT_TRUE(j);
      EXPECT_EQ(*j->find("OTIO_SCHEMA"), Value("Timeline.1"));
      EXPECT_EQ(*j->find("name"), Value("Launch"));
      const auto& track = j->find("tracks")->find("children")->as_array().at(0);
      std::size_t clips = 0;
      for (const Value& child : track.find("children")->as_array()) {
        if (*child.find("OTIO_SCHEMA") != Value("Clip.2")) continue;
        ++clips;
        const Value* ref = child.find("media_references")->find("DEFAULT_MEDIA");
        EXPECT_NE(ref->find("target_url")->as_string().find("talk.mp4"), std::string::npos);
      }
      EXPECT_EQ(clips, keeps);
    } else {
      // CMX3600: a title, then one cut per keep in the fixed columns.
      EXPECT_TRUE(doc.starts_with("TITLE: Launch\n")) << doc;
      std::regex event(
          R"(^\d{3,4}  .{8} .{6}C        \d\d:\d\d:\d\d[:;]\d\d \d\d:\d\d:\d\d[:;]\d\d \d\d:\d\d:\d\d[:;]\d\d \d\d:\d\d:\d\d[:;]\d\d$)");
      std::istringstream lines(doc);
      std::size_t events = 0;
      for (std::string line; std::getline(lines, line);) events += std::regex_match(line, event);
      EXPECT_EQ(events, keeps);
    }
  }
  // Premiere and Resolve get the same document under names of their own.
  EXPECT_NE(text_of(outcomes[2], "path"), text_of(outcomes[3], "path"));
  EXPECT_EQ(read_text(text_of(outcomes[2], "path")), read_text(text_of(outcomes[3], "path")));
}

// The draft lands in CapCut's drafts folder with the kept stretches on its
// main track, a placed picture on a track of its own and the layer video's
// sound; CapCut's draft list names it.
TEST_F(EditorExports, ACapcutDraftCarriesTheKeepsTheLayerItemsAndTheirSound) {
  capcut_installed();
  start(stand_ins());
  const auto id = reviewed();
  const auto p = plan();
  const std::int64_t second = p.source_rate.get();

  // A picture and a short video with sound, each on a row of its own.
  vx_acoustic::testing::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "color=c=red:s=64x64", "-frames:v", "1",
                                  (dir_ / "Logo.png").string()});
  vx_acoustic::testing::must_run({"ffmpeg",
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
                                  "-pix_fmt",
                                  "yuv420p",
                                  "-c:a",
                                  "aac",
                                  (dir_ / "B roll.mp4").string()});
  namespace ly = vx_jobs::layers;
  ly::Layers doc;
  ly::Item picture;
  picture.id = 7;
  picture.kind = ly::ItemKind::Image;
  picture.source = ly::Source{dir_ / "Logo.png", 0, 0, 64, 64, false, std::nullopt};
  picture.len = second;
  picture.transform = {540, 960, 540, 540, 0, 1, std::nullopt};
  ly::Item clip;
  clip.id = 8;
  clip.kind = ly::ItemKind::Video;
  clip.source = ly::Source{dir_ / "B roll.mp4", 0, 2.0, 64, 48, true, std::nullopt};
  clip.at = second / 2;
  clip.len = second;
  clip.transform = {540, 960, 1080, 810, 0, 1, std::nullopt};
  clip.audio.volume_db = -6;
  doc.layers.push_back({1, ly::Kind::User, "Pictures", false, false, false, {picture}});
  doc.layers.push_back({2, ly::Kind::User, "Videos", false, false, false, {clip}});
  // The whole video turned a quarter.
  doc.places["main"] = {0.5, 0.5, 1.0, std::nullopt, std::nullopt, 90};
  ASSERT_TRUE(ly::save(job_.analysis.dir.user_stage("review"), doc));

  auto outcomes = exported(id, {ExportKind::Capcut});
  ASSERT_EQ(outcomes.size(), 1u);
  const Value& o = outcomes[0];
  EXPECT_EQ(text_of(o, "kind"), "capcut");
  ASSERT_EQ(*o.find("ok"), Value(true)) << vx_core::json::write(o);
  const fs::path folder = text_of(o, "path");
  EXPECT_EQ(folder, drafts() / "Launch");
  EXPECT_EQ(text_of(o, "message"),
            fmt::format("Draft \"Launch\" with {} clips is in CapCut 8.4.1. Open CapCut to edit "
                        "it. The source was cloned into the draft because CapCut can only read "
                        "files under ~/Movies. Captions: {}.",
                        p.keeps.size(), (out() / "Launch.srt").string()));
  const auto& warnings = o.find("warnings")->as_array();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0],
            Value("2 items on the timeline went in as their own layers, with their place, size, "
                  "turn, opacity and keyframes; their files copied next to the project."));

  const Value draft = read_json(folder / "draft_info.json");
  const auto& tracks = draft.find("tracks")->as_array();
  ASSERT_GE(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].find("segments")->as_array().size(), p.keeps.size());
  for (const Value& seg : tracks[0].find("segments")->as_array())
    EXPECT_EQ(number(seg.find("clip")->find("rotation")), 90.0);
  std::vector<std::string> names;
  for (const Value& t : tracks)
    if (const Value* n = t.find("name"); n && n->is_string()) names.push_back(n->as_string());
  EXPECT_NE(std::find(names.begin(), names.end(), "Image: Logo"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Video: B roll"), names.end());
  EXPECT_TRUE(fs::exists(folder / "Resources" / "item-7.png"));
  EXPECT_TRUE(fs::exists(folder / "Resources" / "item-8.mp4"));
  // The layer video's sound, a second long from half a second in.
  EXPECT_TRUE(
      fs::exists(job_.analysis.dir.path() / "export/capcut_layer_sounds/layer-sound-000.wav"));
  bool sound = false;
  for (const Value& t : tracks) {
    if (*t.find("type") != Value("audio")) continue;
    for (const Value& seg : t.find("segments")->as_array()) {
      const Value* range = seg.find("target_timerange");
      sound = sound || (number(range->find("start")) == 500000 &&
                        number(range->find("duration")) == 1000000);
    }
  }
  EXPECT_TRUE(sound);
  EXPECT_TRUE(fs::exists(folder / "draft_cover.jpg"));

  const Value list = read_json(drafts() / "root_meta_info.json");
  const auto& store = list.find("all_draft_store")->as_array();
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(*store[0].find("draft_name"), Value("Launch"));
  EXPECT_EQ(number(list.find("draft_ids")), 4);
}

// Without CapCut the draft's failure rides on the ProRes file made in its
// place, after the EDL asked for beside it.
TEST_F(EditorExports, WithoutCapcutTheDraftFallsBackToProres) {
  start(stand_ins());
  fs::remove(dir_ / "plutil");
  const auto id = reviewed();
  auto outcomes = exported(id, {ExportKind::Capcut, ExportKind::Edl});
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(text_of(outcomes[0], "kind"), "edl");
  EXPECT_EQ(*outcomes[0].find("ok"), Value(true));
  EXPECT_EQ(text_of(outcomes[1], "kind"), "prores");
  EXPECT_EQ(text_of(outcomes[1], "fallback_for"), "capcut");
  EXPECT_EQ(*outcomes[1].find("ok"), Value(true)) << vx_core::json::write(outcomes[1]);
  EXPECT_TRUE(text_of(outcomes[1], "message")
                  .starts_with("Couldn't write the CapCut draft (CapCut isn't installed in "
                               "/Applications.). Exported ProRes instead. "))
      << text_of(outcomes[1], "message");
  EXPECT_EQ(fs::path(text_of(outcomes[1], "path")).extension(), ".mov");
  // Nothing was prepared for a draft that could not be written.
  EXPECT_FALSE(fs::exists(job_.analysis.dir.path() / "export" / "capcut_cover.jpg"));
}

// A merged job's draft plays the recordings it was made of, each copied next
// to the draft, instead of the merged video.
TEST_F(EditorExports, AMergedJobsDraftPlaysTheRecordingsItWasMadeOf) {
  capcut_installed();
  start(stand_ins());
  const auto id = reviewed();
  vx_jobs::combine::Manifest manifest;
  vx_jobs::combine::Built built;
  built.version = std::string(vx_jobs::combine::kVersion);
  built.mode = "copy";
  built.canvas.fps = {25, 1};
  for (const auto& [name, start] : {std::pair{"first", 0}, std::pair{"second", 25}}) {
    const fs::path file = dir_ / (std::string(name) + ".mp4");
    std::ofstream(file) << name;
    vx_jobs::combine::BuiltClip clip;
    clip.path = file;
    clip.name = std::string(name) + " take";
    clip.media = job_.analysis.media;
    clip.start_frame = start;
    built.clips.push_back(clip);
  }
  manifest.built = built;
  ASSERT_TRUE(vx_jobs::combine::save(job_.analysis.media.path, manifest));

  auto outcomes = exported(id, {ExportKind::Capcut});
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_EQ(*outcomes[0].find("ok"), Value(true)) << vx_core::json::write(outcomes[0]);
  EXPECT_EQ(text_of(outcomes[0], "message").find("cloned"), std::string::npos);
  const fs::path folder = text_of(outcomes[0], "path");
  const Value draft = read_json(folder / "draft_info.json");
  std::vector<std::string> paths;
  for (const Value& v : draft.find("materials")->find("videos")->as_array())
    paths.push_back(v.find("path")->as_string());
  // The captions picture is a track of its own over the recordings.
  EXPECT_EQ(paths,
            (std::vector<std::string>{(folder / "Resources" / "first.mp4").string(),
                                      (folder / "Resources" / "second.mp4").string(),
                                      (folder / "Resources" / "editor_captions.mov").string()}));
  EXPECT_FALSE(fs::exists(folder / "Resources" / job_.analysis.media.path.filename()));
}

}  // namespace editor_exports_test
