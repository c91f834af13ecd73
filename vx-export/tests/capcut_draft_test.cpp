#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"
#include "vx_export/export_capcut.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_sound/sounds.hpp"
#include "vx_sound/voiceover.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

namespace capcut_draft_test {

namespace capcut = vx_jobs::capcut;
namespace fs = std::filesystem;
using nlohmann::json;
using vx_core::json::Value;
using vx_core::rational::Rational;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;

Rational rat(std::int64_t n, std::int64_t d) {
  return *Rational::make(n, d);
}

// HOME points into the test's folder, so "Movies" is one we control.
struct Home {
  recs::TempDir dir;
  std::string old;
  Home() {
    const char* h = std::getenv("HOME");
    old = h ? h : "";
    ::setenv("HOME", dir.path().c_str(), 1);
  }
  ~Home() { ::setenv("HOME", old.c_str(), 1); }
  fs::path drafts() const { return dir.path() / "drafts"; }
};

void drafts_folder(const fs::path& drafts, const std::string& list) {
  fs::create_directories(drafts);
  recs::write_file(drafts / "root_meta_info.json", list);
}

json read_json(const fs::path& p) {
  return json::parse(recs::read_file(p));
}

// A real recording at the rate: a test picture with sound, probed.
MediaInfo recording(const fs::path& file, Rational rate) {
  vx_media::sidecar::Sidecar tools("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  auto made = tools.run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-hide_banner", "-nostdin",
       "-v",           "error",
       "-f",           "lavfi",
       "-i",           fmt::format("testsrc=d=3:s=160x90:r={}/{}", rate.num(), rate.den()),
       "-f",           "lavfi",
       "-i",           "sine=f=440:d=3:sample_rate=48000",
       "-c:v",         "libx264",
       "-bf",          "0",
       "-pix_fmt",     "yuv420p",
       "-c:a",         "aac",
       "-shortest",    file.string()},
      {});
  EXPECT_TRUE(made) << made.error().message();
  auto info = vx_media::probe::probe(tools, file, nullptr);
  EXPECT_TRUE(info) << info.error().message();
  return info ? *info : MediaInfo{};
}

std::int64_t pts_at(const MediaInfo& m, Rational rate, std::int64_t frame) {
  // frame / rate seconds in the stream's time base.
  Rational tb = m.video->time_base.get();
  auto ticks = rat(frame * rate.den(), rate.num()).checked_div(tb);
  EXPECT_EQ(ticks->den(), 1);
  return m.video->start_pts + ticks->num();
}

std::int64_t frame_of(std::int64_t us, Rational rate) {
  return std::llround(static_cast<double>(us) * rate.num() / rate.den() / 1e6);
}

struct Cut {
  std::int64_t src_in, src_out, rec_in;
  bool operator==(const Cut&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cut& c) {
  return os << "{" << c.src_in << ", " << c.src_out << ", " << c.rec_in << "}";
}

TEST(CapcutDraft, RealRecordingKeepsItsCutsAtEveryRate) {
  Home home;
  for (Rational rate : {rat(24, 1), rat(25, 1), rat(30000, 1001), rat(60, 1)}) {
    SCOPED_TRACE(rate.to_string());
    const auto drafts = home.drafts() / rate.to_string();
    drafts_folder(
        drafts, R"({"all_draft_store":[{"draft_name":"Other"}],"draft_ids":5,"x":{"b":1,"a":2}})");
    auto file = home.dir.path() / "clips" / fmt::format("talk {}.mov", rate.num());
    fs::create_directories(file.parent_path());
    MediaInfo media = recording(file, rate);
    ASSERT_TRUE(media.video);
    media.blake3 = "b3";

    // A retake cut between frames 40 and 55, 12 frames of gap before the
    // second keep, a still over the first and one caption in the second.
    EditPlan plan;
    plan.source_rate = *vx_core::time::SampleRate::make(48000);
    plan.fps = *vx_core::time::FrameRate::make(rate);
    plan.keeps = {{{}, {}, pts_at(media, rate, 10), pts_at(media, rate, 40)},
                  {{}, {}, pts_at(media, rate, 55), pts_at(media, rate, 70)}};
    std::int64_t gap_samples = 12 * 48000 * rate.den() / rate.num();
    plan.gaps = {{1, 12, gap_samples}};
    plan.stills.push_back(
        {pts_at(media, rate, 12), pts_at(media, rate, 20), "still.png", 0, 0, 320, 180, 0});
    const auto style = vx_jobs::captions::style(vx_jobs::captions::default_style_id());
    capcut::CaptionInput captions;
    captions.style = &style;
    captions.rate = 48000;
    captions.captions = {{std::nullopt, "hello", 0, 24000, 1, 0}};

    capcut::Detected detected{"8.2.0", drafts, std::nullopt};
    capcut::DraftInput in;
    in.detected = &detected;
    in.plan = &plan;
    in.media = &media;
    in.name = "Talk";
    in.captions = captions;
    in.now_us = 1'700'000'000'123'456;
    auto written = capcut::write_draft_full(in);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->name, "Talk");
    EXPECT_TRUE(written->copied);  // the clip lies outside ~/Movies
    EXPECT_EQ(written->clips, 2u);
    EXPECT_TRUE(fs::exists(written->path / "Resources" / file.filename()));

    json doc = read_json(written->path / "draft_info.json");
    EXPECT_EQ(doc["version"], 360000);
    EXPECT_EQ(doc["fps"].get<double>(), 30.0);
    EXPECT_EQ(doc["duration"].get<std::uint64_t>(), written->duration_us);
    std::vector<Cut> cuts;
    for (const auto& seg : doc["tracks"][0]["segments"]) {
      std::int64_t in_us = seg["source_timerange"]["start"],
                   len = seg["source_timerange"]["duration"];
      cuts.push_back({frame_of(in_us, rate), frame_of(in_us + len, rate),
                      frame_of(seg["target_timerange"]["start"], rate)});
    }
    EXPECT_EQ(cuts, (std::vector<Cut>{{10, 40, 0}, {55, 70, 42}}));
    EXPECT_EQ(frame_of(written->duration_us, rate), 57);
    const auto& videos = doc["materials"]["videos"];
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["path"], (written->path / "Resources" / file.filename()).string());
    EXPECT_EQ(videos[0]["width"], 160);
    const auto& captions_track = doc["tracks"].back();
    EXPECT_EQ(captions_track["name"], "Captions");
    ASSERT_EQ(captions_track["segments"].size(), 1u);
    EXPECT_EQ(frame_of(captions_track["segments"][0]["target_timerange"]["start"], rate), 42);

    json meta = read_json(written->path / "draft_meta_info.json");
    EXPECT_EQ(meta["draft_name"], "Talk");
    EXPECT_EQ(meta["tm_draft_create"], 1'700'000'000'123'456);
    EXPECT_EQ(meta["draft_materials"][0]["value"][0]["create_time"], 1'700'000'000);
    EXPECT_EQ(meta["draft_is_from_deeplink"], "false");
    EXPECT_EQ(meta.size(), 50u);
    EXPECT_EQ(meta["draft_materials"].size(), 6u);
    EXPECT_EQ(meta["draft_materials"][0]["value"][0]["file_Path"], videos[0]["path"]);
    json list = read_json(drafts / "root_meta_info.json");
    EXPECT_EQ(list["draft_ids"], 6);
    EXPECT_EQ(list["all_draft_store"][0]["draft_name"], "Talk");
    EXPECT_EQ(list["all_draft_store"][0]["draft_id"], meta["draft_id"]);
    EXPECT_EQ(list["all_draft_store"][0].size(), 37u);
    EXPECT_EQ(list["all_draft_store"][1]["draft_name"], "Other");
    // Sorted keys, compact, nothing left of the temporary names.
    EXPECT_NE(recs::read_file(drafts / "root_meta_info.json").find(R"("x":{"a":2,"b":1})"),
              std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(drafts))
      EXPECT_EQ(e.path().filename().string().find("vantrel-"), std::string::npos) << e.path();
  }
}

// A draft of a small file that is not a real video: enough for the steps
// that never open the media.
struct Job {
  MediaInfo media;
  EditPlan plan;
  Job(const fs::path& file) {
    recs::write_file(file, "not really a movie");
    media.path = file;
    media.blake3 = "b3";
    vx_core::schema::media::VideoInfo v;
    v.width = 1920;
    v.height = 1080;
    v.time_base = *vx_core::time::TimeBase::make(rat(1, 30000));
    media.video = v;
    plan.source_rate = *vx_core::time::SampleRate::make(48000);
    plan.keeps = {{{}, {}, 0, 30000}};
  }
  capcut::DraftInput input(const capcut::Detected& d, std::string name) const {
    capcut::DraftInput in;
    in.detected = &d;
    in.plan = &plan;
    in.media = &media;
    in.name = std::move(name);
    return in;
  }
};

TEST(CapcutDraft, TakesAFreeNameAndCountsTheDraftIds) {
  struct Case {
    std::string counter;  // the draft list's "draft_ids", as JSON text or empty
    std::int64_t next;
  } cases[] = {{"5", 6}, {"-3", -2}, {"2.5", 1}, {"", 1}, {"\"7\"", 1}};
  for (const auto& c : cases) {
    Home home;
    std::string counter = c.counter.empty() ? "" : R"(,"draft_ids":)" + c.counter;
    drafts_folder(home.drafts(),
                  R"({"all_draft_store":[{"draft_name":"Talk"},{"draft_name":3}])" + counter + "}");
    fs::create_directories(home.drafts() / "Talk (2)");
    // Reached through a link into ~/Movies: referred to where it lies.
    fs::create_directories(home.dir.path() / "Movies");
    Job job(home.dir.path() / "Movies" / "talk.mov");
    fs::create_symlink(home.dir.path() / "Movies", home.dir.path() / "link");
    job.media.path = home.dir.path() / "link" / "talk.mov";
    capcut::Detected d{"8.1.0", home.drafts(), std::nullopt};
    auto written = capcut::write_draft_full(job.input(d, "Talk"));
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->name, "Talk (3)");
    EXPECT_FALSE(written->copied);
    json list = read_json(home.drafts() / "root_meta_info.json");
    EXPECT_EQ(list["draft_ids"], c.next) << c.counter;
    ASSERT_EQ(list["all_draft_store"].size(), 3u);
    EXPECT_EQ(list["all_draft_store"][0]["draft_json_file"],
              (home.drafts() / "Talk (3)" / "draft_info.json").string());
    EXPECT_FALSE(fs::exists(home.drafts() / "Talk (3)" / "root_meta_info.vantrel-backup.json"));
    EXPECT_FALSE(fs::exists(home.drafts() / "Talk (3)" / "draft_cover.jpg"));
    json doc = read_json(home.drafts() / "Talk (3)" / "draft_info.json");
    EXPECT_EQ(doc["materials"]["videos"][0]["path"],
              (home.dir.path() / "Movies" / "talk.mov").string());
  }
}

TEST(CapcutDraft, FailuresLeaveNothingBehind) {
  Home home;
  const std::string list = R"({"all_draft_store":[],"draft_ids":1})";
  drafts_folder(home.drafts(), list);
  Job job(home.dir.path() / "talk.mov");
  capcut::Detected d{"8.1.0", home.drafts(), std::nullopt};

  Job silent = job;
  silent.media.video.reset();
  EXPECT_EQ(capcut::write_draft_full(silent.input(d, "Talk")).error(),
            "CapCut drafts need a video source");

  // The draft list can't be replaced: the draft goes and the list stays.
  fs::create_directories(home.drafts() / "root_meta_info.json.vantrel-tmp");
  auto refused = capcut::write_draft_full(job.input(d, "Talk"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("registering the draft: ")) << refused.error();
  EXPECT_FALSE(fs::exists(home.drafts() / "Talk"));
  EXPECT_EQ(recs::read_file(home.drafts() / "root_meta_info.json"), list);
  fs::remove_all(home.drafts() / "root_meta_info.json.vantrel-tmp");

  auto in = job.input(d, "Talk");
  capcut::Overlay gone;
  gone.path = home.dir.path() / "gone.png";
  gone.label = "Image: gone";
  gone.file_name = "item-1.png";
  in.overlays.push_back(gone);
  EXPECT_EQ(capcut::write_draft_full(in).error(),
            "copying Image: gone into the draft: No such file or directory");
  EXPECT_FALSE(fs::exists(home.drafts() / "Talk"));

  recs::write_file(home.drafts() / "root_meta_info.json", "{\"all_draft_store\":");
  auto unreadable = capcut::write_draft_full(job.input(d, "Talk"));
  ASSERT_FALSE(unreadable);
  EXPECT_FALSE(fs::exists(home.drafts() / "Talk"));
}

// A merged job's draft plays the recordings it was made of: a keep that
// spans two of them is cut where the second starts, each part from its own
// recording; only recordings outside ~/Movies are copied, and the merged
// video never is.
TEST(CapcutDraft, AMergedJobPlaysTheRecordingsItWasMadeOf) {
  Home home;
  drafts_folder(home.drafts(), R"({"all_draft_store":[],"draft_ids":1})");
  Job job(home.dir.path() / "merged.mov");
  job.plan.keeps = {{{48000}, {144000}, 30000, 90000}};  // 1 s to 3 s
  fs::create_directories(home.dir.path() / "Movies");
  fs::create_directories(home.dir.path() / "elsewhere");
  recs::write_file(home.dir.path() / "Movies" / "a.mov", "first");
  recs::write_file(home.dir.path() / "elsewhere" / "b.mov", "second");
  capcut::CompoundClip a, b;
  a.path = home.dir.path() / "Movies" / "a.mov";
  a.name = "a.mov";
  a.media.video = job.media.video;
  a.media.video->width = 1280;
  a.media.video->height = 720;
  a.media.video->rotation_deg = -90;
  a.media.duration_pts = 90000;
  a.media.duration_time_base = *vx_core::time::TimeBase::make(rat(1, 30000));
  b.path = home.dir.path() / "elsewhere" / "b.mov";
  b.name = "b.mov";
  b.start = 60;  // frames of the merged video: 2 s
  capcut::Detected d{"8.1.0", home.drafts(), std::nullopt};
  auto in = job.input(d, "Merged");
  in.compound = capcut::Compound{{a, b}, rat(1, 30)};

  auto written = capcut::write_draft_full(in);
  ASSERT_TRUE(written) << written.error();
  EXPECT_FALSE(written->copied);
  EXPECT_EQ(written->clips, 2u);
  EXPECT_FALSE(fs::exists(written->path / "Resources" / "merged.mov"));
  EXPECT_EQ(recs::read_file(written->path / "Resources" / "b.mov"), "second");

  json doc = read_json(written->path / "draft_info.json");
  const auto& videos = doc["materials"]["videos"];
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[0]["path"], a.path.string());
  EXPECT_EQ(videos[0]["width"], 720);  // turned a quarter
  EXPECT_EQ(videos[0]["duration"], 3'000'000);
  EXPECT_EQ(videos[1]["path"], (written->path / "Resources" / "b.mov").string());
  EXPECT_EQ(videos[1]["width"], 1920);  // no picture: the source's size
  EXPECT_EQ(videos[1]["duration"], 0);
  const auto& segments = doc["tracks"][0]["segments"];
  ASSERT_EQ(segments.size(), 2u);
  struct Piece {
    std::string material;
    std::int64_t source, length, target;
    bool operator==(const Piece&) const = default;
  };
  std::vector<Piece> pieces;
  for (const auto& seg : segments)
    pieces.push_back({seg["material_id"], seg["source_timerange"]["start"],
                      seg["source_timerange"]["duration"], seg["target_timerange"]["start"]});
  EXPECT_EQ(pieces[0], (Piece{videos[0]["id"], 1'000'000, 1'000'000, 0}));
  EXPECT_EQ(pieces[1], (Piece{videos[1]["id"], 0, 1'000'000, 1'000'000}));
  EXPECT_NE(segments[0]["extra_material_refs"], segments[1]["extra_material_refs"]);
  json meta = read_json(written->path / "draft_meta_info.json");
  EXPECT_EQ(meta["draft_materials"][0]["value"][0]["file_Path"], a.path.string());

  // A recording that cannot be copied removes the draft and names itself.
  in.compound->clips[1].path = home.dir.path() / "elsewhere" / "gone.mov";
  in.compound->clips[1].name = "the second take";
  EXPECT_EQ(capcut::write_draft_full(in).error(),
            "copying the second take into the draft: No such file or directory");
  EXPECT_FALSE(fs::exists(home.drafts() / "Merged (2)"));
}

TEST(CapcutDraft, ReadBackChecksSegmentsDurationAndText) {
  recs::TempDir dir;
  const std::string three = R"([{},{},{}])";
  struct Case {
    std::string document;
    capcut::ExpectedDraft expected;
    bool ok;
  } cases[] = {
      {R"({"duration":5000000,"tracks":[{"segments":)" + three +
           R"(},{"type":"text","segments":[{},{}]},{"type":"text","segments":[{},{}]}]})",
       {3, 5000000, 4},
       true},
      {R"({"duration":5000000.0,"tracks":[{"segments":)" + three + "}]}", {3, 5000000, 0}, false},
      {R"({"duration":5000000})", {0, 5000000, 0}, true},
      {R"({"duration":5000000})", {1, 5000000, 0}, false},
      {R"({"duration":5000000,"tracks":[{"segments":[]},{"type":"text","segments":[{}]}]})",
       {0, 5000000, 0},
       false},
  };
  for (const auto& c : cases) {
    auto done = capcut::write_draft_files(dir.path(), recs::tree(c.document), recs::tree("{}"),
                                          std::nullopt, c.expected);
    EXPECT_EQ(done.has_value(), c.ok) << c.document;
    if (!done) {
      EXPECT_EQ(done.error(), "the written draft didn't read back as expected");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "draft_info.json.vantrel-tmp"));
  }
}

TEST(CapcutDraft, EditableCaptionsAreHiddenUnderTheirOwnNames) {
  Value doc = recs::tree(
      R"j({"tracks":[{"type":"video","name":"Captions","segments":[{}]},
      {"type":"text","name":"Captions","segments":[{"visible":true}]},
      {"type":"text","name":"Caption boxes","segments":[]},
      {"type":"text","name":"Title","segments":[{}]}]})j");
  capcut::mark_editable_captions(doc);
  EXPECT_EQ(
      vx_core::json::write(*doc.find("tracks"), vx_core::json::Layout::Compact),
      R"j([{"name":"Captions","segments":[{}],"type":"video"},)j"
      R"j({"attribute":1,"name":"Editable captions (approximate)","segments":[{"visible":false}],"type":"text"},)j"
      R"j({"attribute":1,"name":"Editable caption boxes (approximate)","segments":[],"type":"text"},)j"
      R"j({"name":"Title","segments":[{}],"type":"text"}])j");
}

// plutil and pgrep stand-ins: the installed version, CapCut closed.
capcut::Probes probes(const fs::path& dir, const std::string& version) {
  auto script = [&](const std::string& name, const std::string& body) {
    auto p = dir / name;
    recs::write_file(p, "#!/bin/sh\n" + body + "\n");
    ::chmod(p.c_str(), 0700);
    return p;
  };
  capcut::Probes p;
  p.plutil = script("plutil", version.empty() ? "exit 1" : "printf '" + version + "'");
  p.pgrep = script("pgrep", "exit 1");
  return p;
}

TEST(CapcutExport, DraftOrProresInItsPlace) {
  namespace ex = vx_jobs::export_;
  Home home;
  drafts_folder(home.drafts(), R"({"all_draft_store":[]})");
  Job job(home.dir.path() / "talk.mov");
  auto run = [&](const std::string& version, std::vector<ex::ExportKind> kinds) {
    ex::CapcutRequest req;
    req.app = home.dir.path() / "CapCut.app";
    req.drafts = home.drafts();
    req.probes = probes(home.dir.path(), version);
    req.draft = job.input(capcut::Detected{}, "Talk CapCut");
    req.draft.captions_picture = true;
    req.has_animations = true;
    ex::ExportRequest request;
    request.title = "Talk";
    request.kinds = std::move(kinds);
    request.folder = home.dir.path() / "out";
    ex::ExportSteps steps;
    steps.capcut = [&] { return ex::capcut_export(req); };
    steps.video = [&](ex::ExportKind k, const std::function<void(double)>&) {
      return ex::ExportOutcome{k, true, home.dir.path() / "out" / "v.mov", "Video made.", {}, {}};
    };
    return ex::run_export(request, job.media.path, home.dir.path() / "cache",
                          home.dir.path() / "work", nullptr, nullptr, steps);
  };

  auto missing = run("", {ex::ExportKind::Capcut});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].kind, ex::ExportKind::Prores);
  EXPECT_EQ(missing[0].fallback_for, ex::ExportKind::Capcut);
  EXPECT_TRUE(missing[0].message.starts_with(
      "Couldn't write the CapCut draft (CapCut isn't installed in /Applications.)."))
      << missing[0].message;
  EXPECT_EQ(run("9.0", {ex::ExportKind::Capcut, ex::ExportKind::Prores}).size(), 1u);

  auto made = run("8.3.1", {ex::ExportKind::Capcut});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].ok) << made[0].message;
  EXPECT_EQ(made[0].path, home.drafts() / "Talk CapCut");
  EXPECT_EQ(made[0].message,
            "Draft \"Talk CapCut\" with 1 clips is in CapCut 8.3.1. Open CapCut to edit it. The "
            "source was cloned into the draft because CapCut can only read files under ~/Movies.");
  EXPECT_EQ(made[0].warnings,
            (std::vector<std::string>{
                "The captions are the picture track \"Captions\", exactly as in the MP4 (CapCut's "
                "editable text isn't in the draft; the .srt has the words).",
                "CapCut drafts don't carry the main clips' animation: it's left out (the video "
                "exports have it)."}));
}

TEST(CapcutExport, CompanionsFromRealMedia) {
  namespace ex = vx_jobs::export_;
  recs::TempDir dir;
  vx_media::sidecar::Sidecar tools("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  MediaInfo media = recording(dir.path() / "layer.mov", rat(25, 1));
  ASSERT_TRUE(media.video);

  auto cover = dir.path() / "capcut_cover.jpg";
  recs::write_file(cover, "old");
  ASSERT_TRUE(ex::grab_frame(tools, cover, pts_at(media, rat(25, 1), 30), media, nullptr));
  EXPECT_EQ(recs::read_file(cover).substr(0, 2), "\xFF\xD8");
  EXPECT_FALSE(ex::grab_frame(tools, cover, 0, MediaInfo{}, nullptr));

  auto folder = dir.path() / "capcut_layer_sounds";
  recs::write_file(folder / "stale.wav", "old");
  std::vector<ex::LayerSound> sounds(11, {media.path, 0.5, 48000, 24000, -6});
  auto made = ex::capcut_layer_sounds(tools, sounds, 48000, folder, nullptr);
  ASSERT_TRUE(made) << made.error();
  ASSERT_EQ(made->size(), 11u);
  EXPECT_EQ((*made)[10].path.filename(), "layer-sound-010.wav");
  EXPECT_EQ((*made)[0].start, 1'000'000);
  EXPECT_EQ((*made)[0].duration, 500'000);
  EXPECT_NEAR((*made)[0].volume, 0.501, 0.001);
  EXPECT_FALSE(fs::exists(folder / "stale.wav"));
  auto probed = vx_media::probe::probe(tools, (*made)[0].path, nullptr);
  ASSERT_TRUE(probed) << probed.error().message();
  ASSERT_EQ(probed->audio.size(), 1u);

  sounds.push_back({dir.path() / "gone.mov", 0, 0, 48000, 0});
  auto failed = ex::capcut_layer_sounds(tools, sounds, 48000, folder, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("A layer video's sound couldn't be read: "))
      << failed.error();

  EXPECT_EQ(ex::main_clip_volumes(0.5f, {2.0f}, 3), (std::vector<float>{1.0f, 0.5f, 0.5f}));
}

// The export's sound effects and voice-over takes are written afresh beside
// the export and go into the draft at their times and volumes; an effect
// that shares its file name with a take keeps its own sound in the draft.
TEST(CapcutExport, SoundEffectsAndTakesGoIntoTheDraft) {
  namespace ex = vx_jobs::export_;
  namespace so = vx_jobs::sounds;
  Home home;
  drafts_folder(home.drafts(), R"({"all_draft_store":[]})");
  vx_media::sidecar::Sidecar tools("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  auto tone = [&](const std::string& name, const std::string& source) {
    const fs::path file = home.dir.path() / name;
    auto made =
        tools.run(vx_media::sidecar::Tool::Ffmpeg,
                  {"-nostdin", "-v", "error", "-f", "lavfi", "-i", source, file.string()}, {});
    EXPECT_TRUE(made) << made.error().message();
    return file;
  };
  so::Sound pop;
  pop.id = "pop";
  pop.name = "Voiceover 1";
  pop.file = tone("pop.wav", "sine=f=1000:r=48000:d=0.2");
  so::Placed loud;
  loud.sound = "pop";
  loud.start = 48000;
  loud.len = 4800;
  loud.volume_db = -6;
  so::Placed muted = loud;
  muted.start = 96000;
  muted.muted = true;
  vx_jobs::audio_mix::MixOptions chosen;
  chosen.sounds = vx_jobs::audio_mix::Sounds{{{pop}, {}}, {loud, muted}};
  // Half a second of the take at 3 s.
  chosen.voiceover = vx_jobs::voiceover::Mix{
      {{1, tone("take.wav", "sine=f=440:r=48000:d=1"), 3 * 48000, 0, 24000, 48000, 0, 0}}};

  const fs::path folder = home.dir.path() / "job" / "export";
  recs::write_file(folder / "capcut_voiceover" / "Voiceover 9.wav", "from the last export");
  recs::write_file(folder / "capcut_sounds" / "Old.wav", "from the last export");
  auto made = ex::capcut_soundtrack(tools, chosen, 48000, folder, nullptr);
  ASSERT_TRUE(made) << made.error();
  ASSERT_EQ(made->size(), 3u);
  const fs::path effect = folder / "capcut_sounds" / "Voiceover 1.wav";
  const fs::path take = folder / "capcut_voiceover" / "Voiceover 1.wav";
  EXPECT_EQ((*made)[0].path, effect);
  EXPECT_EQ((*made)[0].start, 1'000'000);
  EXPECT_EQ((*made)[0].duration, 100'000);
  EXPECT_NEAR((*made)[0].volume, 0.501, 0.001);
  EXPECT_EQ((*made)[1].path, effect);
  EXPECT_EQ((*made)[1].start, 2'000'000);
  EXPECT_EQ((*made)[1].volume, 0.0);
  EXPECT_EQ((*made)[2].path, take);
  EXPECT_EQ((*made)[2].start, 3'000'000);
  EXPECT_EQ((*made)[2].duration, 500'000);
  EXPECT_EQ((*made)[2].volume, 1.0);
  EXPECT_FALSE(fs::exists(folder / "capcut_voiceover" / "Voiceover 9.wav"));
  EXPECT_FALSE(fs::exists(folder / "capcut_sounds" / "Old.wav"));

  Job job(home.dir.path() / "talk.mov");
  ex::CapcutRequest req;
  req.app = home.dir.path() / "CapCut.app";
  req.drafts = home.drafts();
  req.probes = probes(home.dir.path(), "8.3.1");
  req.draft = job.input(capcut::Detected{}, "Talk CapCut");
  req.companions = [&](ex::CapcutRequest& r) -> std::expected<void, std::string> {
    r.draft.sounds = *made;
    return {};
  };
  auto written = ex::capcut_export(req);
  ASSERT_TRUE(written) << written.error();
  ASSERT_TRUE(written->ok) << written->message;

  const json draft = read_json(*written->path / "draft_info.json");
  std::map<std::string, fs::path> files;
  for (const json& audio : draft["materials"]["audios"])
    files[audio["id"].get<std::string>()] = audio["path"].get<std::string>();
  ASSERT_EQ(files.size(), 2u);
  struct Clip {
    std::int64_t start, duration;
    double volume;
    std::string content;
    bool operator==(const Clip&) const = default;
  };
  std::vector<Clip> clips;
  for (const json& track : draft["tracks"]) {
    if (track["type"] != "audio") continue;
    EXPECT_EQ(track["name"], "Sound effects");
    for (const json& seg : track["segments"]) {
      const fs::path file = files.at(seg["material_id"].get<std::string>());
      EXPECT_EQ(file.parent_path(), *written->path / "Resources" / "Sound effects");
      clips.push_back({seg["target_timerange"]["start"].get<std::int64_t>(),
                       seg["target_timerange"]["duration"].get<std::int64_t>(),
                       seg["volume"].get<double>(), recs::read_file(file)});
    }
  }
  const std::string effect_sound = recs::read_file(effect);
  const std::string take_sound = recs::read_file(take);
  ASSERT_NE(effect_sound, take_sound);
  EXPECT_EQ(clips, (std::vector<Clip>{{1'000'000, 100'000, (*made)[0].volume, effect_sound},
                                      {2'000'000, 100'000, 0.0, effect_sound},
                                      {3'000'000, 500'000, 1.0, take_sound}}));

  // A placed sound the library lacks: no sounds for the draft.
  chosen.sounds->placed[0].sound = "nowhere";
  auto failed = ex::capcut_soundtrack(tools, chosen, 48000, folder, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "a placed sound is missing from the library");
}

}  // namespace capcut_draft_test
