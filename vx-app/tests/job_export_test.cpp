// Real exports of a reviewed job through the application core: the export
// command hands the task to a render worker, whose driver plans the analysed
// talking video (espeak-ng speech over a generated picture) and renders it;
// ffprobe measures what was written. The failures of the preparation end
// the job back in review with their message.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include "analysed_job.hpp"
#include "core_support.hpp"
#include "decoded_pixel.hpp"
#include "job_files.hpp"
#include "marked_video.hpp"
#include "probed_streams.hpp"

#include "vx_app/settings/settings_store.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/log.hpp"
#include "vx_captions/caption_bank.hpp"
#include "vx_layers/color.hpp"
#include "vx_looks/explainer.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_sound/music.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_sound/sounds_plan.hpp"

namespace job_export_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
using vx_jobs::export_::ExportKind;

using probed_streams::probe;
using probed_streams::Stream;

// A job store whose cache holds one copy of the analysed video, its row
// finished and waiting for review.
class JobExports : public ::testing::Test {
 public:  // the cases of a table reach it through a reference
  void start(bool with_tools = true) {
    // A fresh store for every start.
    CoreConfig config =
        config_in(dir_ / ("vantrel-" + std::to_string(++starts_) + ".sqlite"), job_.dir.path());
    config.stages = std::make_shared<StandInStages>(job_.dir.path());
    if (with_tools) {
      auto tools = vx_media::sidecar::Sidecar::locate();
      ASSERT_TRUE(tools) << tools.error().message();
      config.tools = std::move(*tools);
    }
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  // The row of the analysed video, finished under `key` (the copied job
  // folder when none is given).
  std::int64_t reviewed(std::optional<std::string> key = std::nullopt) {
    const std::string path = job_.analysis.media.path.string();
    auto id = **core_->db().insert(path, path, "talk.mp4", 1);
    EXPECT_TRUE(core_->db().finish(id, key.value_or(job_.folder().filename().string()), Value()));
    return id;
  }
  void retakes_found() {
    ASSERT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
  }
  // Exports the job and waits for the render worker to finish it.
  db::JobRow exported(std::int64_t id, const std::vector<ExportKind>& kinds,
                      const std::vector<std::string>& without = {}) {
    if (working_ != starts_) core_->start_workers();
    working_ = starts_;
    auto started = core_->export_jobs({id}, kinds, out(), "Launch", {{id, without}});
    EXPECT_TRUE(started) << started.error().text();
    EXPECT_TRUE(emitter_->wait_export_done());
    return **core_->db().get(id);
  }
  fs::path out() const { return dir_ / "out"; }
  // The one outcome of an export as the row keeps it.
  const Value& only_outcome(const db::JobRow& row) {
    static const Value none;
    if (!row.exports) return none;
    const auto& outcomes = row.exports->find("outcomes")->as_array();
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? none : outcomes[0];
  }
  // The 8-bit grey levels of the picture at `seconds` into `file`, cut to
  // the rows between the two shares of its height.
  std::string grey_at(const fs::path& file, double seconds, double top, double bottom) {
    auto out = core_->config().tools->run(
        vx_media::sidecar::Tool::Ffmpeg,
        {"-nostdin", "-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
         "-frames:v", "1", "-vf",
         fmt::format("crop=iw:trunc(ih*{}/2)*2:0:trunc(ih*{}/2)*2,format=gray", bottom - top, top),
         "-f", "rawvideo", "pipe:1"},
        {});
    EXPECT_TRUE(out) << out.error().message();
    return out ? out->stdout_bytes : std::string();
  }
  // The mean level in dB of a narrow band around 3 kHz of `file` between the
  // two times, as ffmpeg's volumedetect reports it: a tone there stands far
  // above the speaker's voice.
  double band_db(const fs::path& file, double from_s, double to_s,
                 std::string_view filter =
                     "highpass=f=2800,lowpass=f=3200,bandpass=f=3000:width_type=h:w=40,") {
    vx_media::sidecar::RunOptions options;
    options.stage = "measuring";
    auto ran =
        core_->config().tools->run(vx_media::sidecar::Tool::Ffmpeg,
                                   {"-nostdin", "-v", "info", "-ss", std::to_string(from_s), "-t",
                                    std::to_string(to_s - from_s), "-i", file.string(), "-vn",
                                    "-af", std::string(filter) + "volumedetect", "-f", "null", "-"},
                                   options);
    EXPECT_TRUE(ran) << ran.error().message();
    if (!ran) return 0;
    const std::string& log = ran->stderr_tail;
    const auto at = log.rfind("mean_volume: ");
    EXPECT_NE(at, std::string::npos) << log;
    double db = 0;
    if (at != std::string::npos) std::from_chars(log.data() + at + 13, log.data() + log.size(), db);
    return db;
  }
  // The edit plan an export makes of the job under the stored settings.
  std::optional<vx_core::schema::plan::EditPlan> planned_edit() {
    auto s = settings::load(core_->db());
    EXPECT_TRUE(s);
    if (!s) return std::nullopt;
    auto planned =
        vx_jobs::plan::plan_job(job_.analysis, job_.profile, settings::pause_cap_ms(s->pacing));
    EXPECT_TRUE(planned) << planned.error().message();
    if (!planned) return std::nullopt;
    return std::move(planned->plan);
  }
  // Grades the whole source with one exposure change.
  void graded(double exposure) {
    vx_jobs::color::ColorEdits edits;
    vx_color::Params p;
    p.exposure = exposure;
    edits.clips = {{0, std::int64_t{1} << 40, p}};
    ASSERT_TRUE(vx_jobs::color::save(job_.analysis.dir.user_stage("review"), edits));
  }

  analysed_job::Job job_{analysed_job::short_video()};
  TempDir dir_;
  int starts_ = 0;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
  int working_ = 0;  // the start whose core has its render workers running
};

TEST_F(JobExports, AReviewedJobBecomesASocialMp4InTheFrameOfItsSettings) {
  start();
  retakes_found();
  // The frame comes from the settings that apply to the job's view.
  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->aspect = vx_core::aspect::Aspect::Portrait4x5;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  auto id = reviewed();

  vx_core::log::Capture logs("info");
  auto row = exported(id, {ExportKind::Social}, {"music"});
  EXPECT_EQ(row.state, "done");
  ASSERT_TRUE(row.exports);
  const auto& outcomes = row.exports->find("outcomes")->as_array();
  ASSERT_EQ(outcomes.size(), 1u);
  const Value& social = outcomes[0];
  EXPECT_EQ(*social.find("kind"), Value("social"));
  EXPECT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const fs::path file = out() / "Launch.mp4";
  EXPECT_EQ(*social.find("path"), Value(file.string()));
  EXPECT_TRUE(social.find("warnings")->is_array());
  EXPECT_EQ(*emitter_->named("export://done")[0].payload.find("ok"), Value(true));

  // The planned edit's length, at the pacing of the settings.
  auto planned =
      vx_jobs::plan::plan_job(job_.analysis, job_.profile, settings::pause_cap_ms(s->pacing));
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& plan = planned->plan;
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  const double frame = 1.0 / 25;
  auto streams = probe(*core_->config().tools, file);
  ASSERT_EQ(streams.size(), 2u);
  const Stream& picture = streams[0].type == "video" ? streams[0] : streams[1];
  const Stream& sound = streams[0].type == "audio" ? streams[0] : streams[1];
  EXPECT_EQ(picture.codec, "h264");
  EXPECT_EQ(sound.codec, "aac");
  EXPECT_EQ(picture.width, 1080);
  EXPECT_EQ(picture.height, 1350);
  EXPECT_NEAR(static_cast<double>(picture.frames), seconds * 25, 1.5);
  EXPECT_NEAR(picture.seconds, seconds, 1.5 * frame);
  EXPECT_NEAR(sound.seconds, picture.seconds, 1.5 * frame);

  // The person's choice to leave parts out is noted once.
  int noted = 0;
  for (const auto& r : logs.records()) {
    if (r.message != "exported without these parts (the person's choice)") continue;
    ++noted;
    ASSERT_TRUE(r.field("without"));
    EXPECT_EQ(*r.field("without"), R"(["music"])");
    EXPECT_EQ(*r.field("job"), std::to_string(id));
  }
  EXPECT_EQ(noted, 1);

  // The render's progress reached the row's events, ending whole.
  auto progress = emitter_->named("export://progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(*progress.back().payload.find("kind"), Value("social"));
  EXPECT_DOUBLE_EQ(progress.back().payload.find("total_pct")->as_float(), 1.0);
}

// Each failure of the preparation stops the export before anything is
// written and returns the job to review with the failure's own text.
TEST_F(JobExports, APreparationThatFailsReturnsTheJobToReviewWithItsMessage) {
  struct Case {
    std::string name;
    bool tools = true;
    std::function<std::int64_t(JobExports&)> job;
    std::function<std::string(JobExports&)> message;
  };
  const std::vector<Case> cases = {
      {"the job folder is gone", true, [](JobExports& t) { return t.reviewed("gone"); },
       [](JobExports& t) {
         return "[review] " + (t.job_.dir / "jobs" / "gone" / "probe" / "media.json").string() +
                ": reading cache";
       }},
      {"the plan cannot be made", true, [](JobExports& t) { return t.reviewed(); },
       [](JobExports& t) {
         // Without retake decisions there is nothing to plan from.
         auto planned = vx_jobs::plan::plan_job(t.job_.analysis, t.job_.profile, 20);
         return planned ? std::string("(planned)") : planned.error().message();
       }},
      {"the video's options do not read", true,
       [](JobExports& t) {
         t.retakes_found();
         auto id = t.reviewed();
         EXPECT_TRUE(t.core_->db().set_options(id, "{\"captions\": "));
         return id;
       },
       [](JobExports&) { return std::string("this video's options couldn't be read: "); }},
      {"the clips' colour cannot be baked", true,
       [](JobExports& t) {
         t.retakes_found();
         t.graded(1.0);
         // A file stands where the colour tables go.
         job_files::put(t.job_.dir.path() / "luts", "in the way");
         return t.reviewed();
       },
       [](JobExports&) { return std::string("baking the clips' color: "); }},
      {"the media tools are missing", false, [](JobExports& t) { return t.reviewed(); },
       [](JobExports&) {
         return std::string(
             "The media tools (ffmpeg and ffprobe) weren't found, so nothing can be exported.");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core_.reset();
    emitter_->clear();
    start(c.tools);
    auto id = c.job(*this);
    auto row = exported(id, {ExportKind::Social, ExportKind::Prores});

    EXPECT_EQ(row.state, "ready_for_review");
    ASSERT_TRUE(row.exports);
    const auto& outcomes = row.exports->find("outcomes")->as_array();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].find("kind")->is_null());
    EXPECT_EQ(*outcomes[0].find("ok"), Value(false));
    const std::string expected = c.message(*this);
    EXPECT_TRUE(outcomes[0].find("message")->as_string().starts_with(expected))
        << outcomes[0].find("message")->as_string() << "\nexpected: " << expected;
    EXPECT_FALSE(fs::exists(out() / "Launch.mp4"));
    EXPECT_EQ(*emitter_->named("export://done")[0].payload.find("ok"), Value(false));
  }
}

namespace {

std::size_t bright(std::string_view grey) {
  return static_cast<std::size_t>(std::count_if(
      grey.begin(), grey.end(), [](char c) { return static_cast<unsigned char>(c) > 200; }));
}

double mean(std::string_view grey) {
  double sum = 0;
  for (char c : grey) sum += static_cast<unsigned char>(c);
  return grey.empty() ? 0 : sum / static_cast<double>(grey.size());
}

}  // namespace

// The job's words are burned into the picture where the captions sit and
// written as SRT beside the video; with captions off neither happens.
TEST_F(JobExports, CaptionsAreBurnedInAndTheirSrtLiesBesideTheVideo) {
  start();
  retakes_found();
  auto id = reviewed();
  auto row = exported(id, {ExportKind::Social});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const fs::path srt = out() / "Launch.srt";
  EXPECT_TRUE(social.find("message")->as_string().ends_with(" Captions: " + srt.string() + "."));
  const std::string text = job_files::get(srt);
  ASSERT_TRUE(text.starts_with("1\n00:00:")) << text;
  EXPECT_NE(text.find("\nWORD0\n"), std::string::npos) << text;

  // The middle of the first caption, from its SRT times.
  auto seconds = [](std::string_view t) {
    return std::stoi(std::string(t.substr(3, 2))) * 60 + std::stoi(std::string(t.substr(6, 2))) +
           std::stoi(std::string(t.substr(9, 3))) / 1000.0;
  };
  const std::size_t times = text.find('\n') + 1;
  const double at = (seconds(std::string_view(text).substr(times, 12)) +
                     seconds(std::string_view(text).substr(times + 17, 12))) /
                    2;
  // The captions' band is the lower part of the frame, the picture grey.
  const fs::path with = social.find("path")->as_string();
  EXPECT_GT(bright(grey_at(with, at, 0.7, 0.86)), 500u);

  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->captions = false;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  emitter_->clear();
  auto plain_row = exported(id, {ExportKind::Social});
  const Value& plain = only_outcome(plain_row);
  ASSERT_EQ(*plain.find("ok"), Value(true)) << vx_core::json::write(plain);
  EXPECT_EQ(plain.find("message")->as_string().find(" Captions: "), std::string::npos);
  EXPECT_EQ(bright(grey_at(plain.find("path")->as_string(), at, 0.7, 0.86)), 0u);
  EXPECT_FALSE(fs::exists(out() / "Launch (2).srt"));
}

// A colour grade is drawn on the picture, and it rules out copying the
// source in a smart render, which ProRes then stands in for.
TEST_F(JobExports, AColourGradeIsDrawnAndRulesOutASmartCopy) {
  start();
  retakes_found();
  graded(1.5);
  auto id = reviewed();
  auto row = exported(id, {ExportKind::Smart});
  const Value& smart = only_outcome(row);
  ASSERT_EQ(*smart.find("ok"), Value(true)) << vx_core::json::write(smart);
  EXPECT_TRUE(smart.find("message")->as_string().starts_with(
      "Smart render didn't verify (the clips have colour adjustments, so the source can't be "
      "copied as it is). Exported ProRes instead: "))
      << smart.find("message")->as_string();
  EXPECT_EQ(*smart.find("fallback_for"), Value("smart"));
  // The top half holds no captions: the graded grey against the source's.
  const double source = mean(grey_at(job_.analysis.media.path, 1.0, 0, 0.5));
  const double exported_grey = mean(grey_at(smart.find("path")->as_string(), 1.0, 0, 0.5));
  EXPECT_GT(exported_grey, source + 30) << source;
}

// A music clip of the job's music edits, its song in the person's library
// beside the database, is heard in the exported video where it is placed
// and nowhere else; left out by the person's choice, it is not heard.
TEST_F(JobExports, AMusicClipIsHeardWhereItIsPlaced) {
  start();
  retakes_found();
  const auto planned = planned_edit();
  ASSERT_TRUE(planned);
  const std::int64_t rate = planned->source_rate.get();
  const double seconds = static_cast<double>(planned->output_len()) / static_cast<double>(rate);
  ASSERT_GT(seconds, 4.0);

  // A steady 3 kHz tone, well above the band of the speaker's voice.
  const fs::path music_dir = vx_jobs::music::music_folder(core_->config().db_path);
  fs::create_directories(music_dir);
  auto made =
      core_->config().tools->run(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=f=3000:r=48000:d=20", (music_dir / "tone.wav").string()},
                                 {});
  ASSERT_TRUE(made) << made.error().message();
  vx_jobs::music::Song song;
  song.id = "tone";
  song.name = "Tone";
  song.file = music_dir / "tone.wav";
  song.features.duration_s = 20;
  song.features.level_db = -30;
  ASSERT_TRUE(vx_jobs::music::save_library(music_dir, std::vector{song}));
  vx_jobs::music::Edits edits;
  edits.clips = std::vector<vx_jobs::music::Clip>{{1, "tone", rate, 2 * rate, 0, {}, {}}};
  ASSERT_TRUE(vx_jobs::music::save_edits(job_.analysis.dir.user_stage("review"), edits));

  auto id = reviewed();
  auto row = exported(id, {ExportKind::Social});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const fs::path with = social.find("path")->as_string();
  // The clip's middle, clear of its fades, against the stretch after it.
  const double placed = band_db(with, 1.8, 2.2);
  const double after = band_db(with, 3.5, seconds - 0.2);
  EXPECT_GT(placed, after + 15) << "after: " << after;
  EXPECT_GT(placed, -40);

  emitter_->clear();
  auto plain_row = exported(id, {ExportKind::Social}, {"music"});
  const Value& plain = only_outcome(plain_row);
  ASSERT_EQ(*plain.find("ok"), Value(true)) << vx_core::json::write(plain);
  EXPECT_LT(band_db(plain.find("path")->as_string(), 1.8, 2.2), placed - 15);
}

// The sound plan on its words: the hook's riser from the built-in sounds,
// placed on the kept hook answer's last word without any sound edits, and
// a sound the person tied to a later word, each heard just before its word
// and nowhere else.
TEST_F(JobExports, SoundsAreHeardOnTheirWords) {
  start();
  retakes_found();
  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->sounds_level_db = 0;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  auto planned =
      vx_jobs::plan::plan_job(job_.analysis, job_.profile, settings::pause_cap_ms(s->pacing));
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& plan = planned->plan;
  const double rate = plan.source_rate.get();
  const auto& words = job_.transcript.transcript.words;
  const auto spans = vx_jobs::sounds::word_spans(plan, words);
  std::vector<std::pair<std::int64_t, std::string>> shown;
  for (const auto& w : words)
    if (spans.contains(w.i)) shown.emplace_back(spans.at(w.i).first, w.text);
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> texts;
  for (const auto& [at, text] : shown) texts.push_back(text);

  // The hook ends on the first word ending after 0.8 s; the person's sound
  // goes on the first word starting 1.2 s after that.
  std::optional<std::uint32_t> hook, later;
  for (const auto& [i, span] : spans) {
    if (!hook && span.second >= 0.8 * rate) hook = i;
    if (hook && !later && span.first >= spans.at(*hook).second + 1.2 * rate) later = i;
  }
  ASSERT_TRUE(hook && later);
  const double hook_end = static_cast<double>(spans.at(*hook).second) / rate;
  const double later_at = static_cast<double>(spans.at(*later).first) / rate;
  ASSERT_TRUE(vx_jobs::sounds::save_hook(
      job_.folder(), vx_jobs::sounds::hook_key(vx_jobs::explainer::plan_key(texts)), *hook));

  // Steady tones: their loudest moment is their end, so each plays up to
  // its word. Only the riser sounds of the built-in six.
  auto tone = [&](const fs::path& file, std::string_view source) {
    fs::create_directories(file.parent_path());
    auto made = core_->config().tools->run(
        vx_media::sidecar::Tool::Ffmpeg,
        {"-nostdin", "-v", "error", "-f", "lavfi", "-i", std::string(source), file.string()}, {});
    ASSERT_TRUE(made) << made.error().message();
  };
  const fs::path builtin = dir_ / "builtin";
  tone(builtin / "riser.wav", "sine=f=3000:r=48000:d=0.6");
  for (const char* quiet : {"swoosh", "ching", "pop", "hit", "glitch"})
    tone(builtin / (std::string(quiet) + ".wav"), "anullsrc=r=48000:cl=mono:d=0.3");
  vx_jobs::sounds::set_builtin_dir(builtin);
  const fs::path user = vx_jobs::sounds::user_dir(core_->config().db_path.parent_path());
  tone(user / "beep.wav", "sine=f=3000:r=48000:d=0.3");
  vx_jobs::sounds::UserLibrary mine;
  vx_jobs::sounds::Sound beep;
  beep.id = "beep";
  beep.name = "Beep";
  beep.file = user / "beep.wav";
  auto measured = vx_jobs::sounds::measure(*core_->config().tools, beep.file);
  ASSERT_TRUE(measured) << measured.error();
  beep.duration_s = measured->duration_s;
  beep.peak_s = measured->peak_s;
  beep.level_db = measured->level_db;
  mine.sounds = {beep};
  ASSERT_TRUE(vx_jobs::sounds::save_user_library(user, mine));

  auto id = reviewed();
  const auto export_with = [&](const vx_jobs::sounds::Edits& edits) {
    ASSERT_TRUE(vx_jobs::sounds::save_edits(job_.analysis.dir.user_stage("review"), edits));
    emitter_->clear();
    auto row = exported(id, {ExportKind::Social}, {"music"});
    const Value& social = only_outcome(row);
    ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  };
  // With no sound edits, the automatic riser plays.
  export_with({});
  const fs::path file = out() / "Launch.mp4";
  const double riser = band_db(file, hook_end - 0.5, hook_end - 0.1);
  const double between = band_db(file, hook_end + 0.2, later_at - 0.4);
  EXPECT_GT(riser, between + 15) << "between: " << between;
  EXPECT_GT(riser, -45);

  // A sound the person added on the later word plays there, the riser
  // stays where it was adopted.
  vx_jobs::sounds::Edits edits;
  vx_jobs::sounds::Placement added;
  added.key = "added:1";
  added.sound = "beep";
  added.word = *later;
  edits.added = {added};
  edits.next = 1;
  fs::remove(file);
  export_with(edits);
  const double on_word = band_db(file, later_at - 0.25, later_at - 0.05);
  const double before = band_db(file, hook_end + 0.2, later_at - 0.4);
  EXPECT_GT(on_word, before + 15) << "before: " << before;
  EXPECT_LT(band_db(file, hook_end - 0.5, hook_end - 0.1), riser - 15);
}

// A job that chose no song gets the automatic pick of the person's library,
// heard under the whole edit.
TEST_F(JobExports, TheAutomaticPickPlaysWhenNoSongWasChosen) {
  start();
  retakes_found();
  const fs::path music_dir = vx_jobs::music::music_folder(core_->config().db_path);
  fs::create_directories(music_dir);
  auto made =
      core_->config().tools->run(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=f=3000:r=48000:d=30", (music_dir / "tone.wav").string()},
                                 {});
  ASSERT_TRUE(made) << made.error().message();
  vx_jobs::music::Song song;
  song.id = "tone";
  song.name = "Tone";
  song.file = music_dir / "tone.wav";
  song.features.duration_s = 30;
  song.features.bpm = 100;
  song.features.level_db = -30;
  ASSERT_TRUE(vx_jobs::music::save_library(music_dir, std::vector{song}));

  auto id = reviewed();
  auto row = exported(id, {ExportKind::Social});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const double picked = band_db(social.find("path")->as_string(), 1.0, 2.0);

  emitter_->clear();
  auto plain_row = exported(id, {ExportKind::Social}, {"music"});
  const Value& plain = only_outcome(plain_row);
  ASSERT_EQ(*plain.find("ok"), Value(true)) << vx_core::json::write(plain);
  EXPECT_GT(picked, band_db(plain.find("path")->as_string(), 1.0, 2.0) + 15);
}

// A clip the person muted in the layers document is silent in the export,
// the clip after it still heard.
TEST_F(JobExports, AMutedClipIsSilentInTheExport) {
  start();
  retakes_found();
  const auto planned = planned_edit();
  ASSERT_TRUE(planned);
  const auto& plan = *planned;
  const double rate = plan.source_rate.get();
  const auto starts = plan.output_starts();
  ASSERT_GE(plan.keeps.size(), 2u);
  // The longest clip but the last is muted.
  std::size_t muted = 0;
  const auto len = [&](std::size_t k) {
    return plan.keeps[k].a_out.value - plan.keeps[k].a_in.value;
  };
  for (std::size_t k = 1; k + 1 < plan.keeps.size(); ++k)
    if (len(k) > len(muted)) muted = k;
  const double from = static_cast<double>(starts[muted]) / rate + 0.05;
  const double to = static_cast<double>(starts[muted + 1]) / rate - 0.05;
  const double next_to = static_cast<double>(starts[muted + 1] + len(muted + 1)) / rate - 0.05;
  ASSERT_GT(to - from, 0.2);

  auto id = reviewed();
  auto plain_row = exported(id, {ExportKind::Social}, {"music"});
  const Value& plain = only_outcome(plain_row);
  ASSERT_EQ(*plain.find("ok"), Value(true)) << vx_core::json::write(plain);
  const fs::path file = plain.find("path")->as_string();
  const double spoken = band_db(file, from, to, "");
  const double after = band_db(file, to + 0.1, next_to, "");
  ASSERT_GT(spoken, -50);

  vx_jobs::layers::Layers doc;
  doc.clip_volumes = {{plan.keeps[muted].a_in.value, plan.keeps[muted].a_out.value, 0, true}};
  ASSERT_TRUE(vx_jobs::layers::save(job_.analysis.dir.user_stage("review"), doc));
  fs::remove(file);
  emitter_->clear();
  auto row = exported(id, {ExportKind::Social}, {"music"});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  EXPECT_LT(band_db(file, from, to, ""), -80);
  // The rest is still heard (the balanced mix may bring it up).
  EXPECT_GT(band_db(file, to + 0.1, next_to, ""), after - 3);
}

// The voice clean-up of the settings runs in the export: the recording is
// examined, and the balanced soundtrack is finished to -14 LUFS.
TEST_F(JobExports, VoiceCleanUpRunsAndFinishesTheLoudness) {
  start();
  retakes_found();
  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->voice_cleanup = true;
  s->voice_cleanup_strength = settings::CleanupStrength::Strong;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  auto id = reviewed();
  auto row = exported(id, {ExportKind::Social}, {"music"});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  const fs::path mix = job_.folder() / "mix";
  EXPECT_TRUE(fs::exists(mix / "detect.json"));
  EXPECT_TRUE(fs::exists(mix / "loudness.json"));

  vx_media::sidecar::RunOptions options;
  options.stage = "measuring";
  auto ran =
      core_->config().tools->run(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-nostdin", "-v", "info", "-i", social.find("path")->as_string(),
                                  "-vn", "-af", "ebur128", "-f", "null", "-"},
                                 options);
  ASSERT_TRUE(ran) << ran.error().message();
  const std::string& log = ran->stderr_tail;
  const auto at = log.rfind("I:");
  ASSERT_NE(at, std::string::npos) << log;
  std::string_view rest(log.data() + at + 2, log.size() - at - 2);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  double lufs = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), lufs);
  EXPECT_NEAR(lufs, -14, 1.0) << log;
}

// The person's word bank, kept beside the database, corrects the captions
// of every export.
TEST_F(JobExports, TheWordBankCorrectsTheExportedCaptions) {
  start();
  retakes_found();
  ASSERT_TRUE(vx_jobs::caption_bank::add(vx_jobs::caption_bank::path(core_->config().db_path),
                                         "word0", "Zebra"));
  auto id = reviewed();
  auto row = exported(id, {ExportKind::Social});
  const Value& social = only_outcome(row);
  ASSERT_EQ(*social.find("ok"), Value(true)) << vx_core::json::write(social);
  std::string text = job_files::get(out() / "Launch.srt");
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_NE(text.find("\nzebra\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nword0\n"), std::string::npos) << text;
}

// The person's own keyed zoom, saved in the job's zoom edits, is drawn on
// the exported picture: the job's video redrawn as grey with a white marker
// above and right of the centre, exported as ProRes (the stored picture);
// while the zoom holds at 1.3 the marker lies 1.3 times as far from the
// centre, before and after it as far as in the source. A job whose own
// zoom switch was never set follows the video's options, which start with
// zooms on; switched off or left out by the person's choice, the zoom is
// not drawn.
TEST_F(JobExports, TheUsersZoomReachesTheRender) {
  start();
  retakes_found();
  auto s = settings::load(core_->db());
  ASSERT_TRUE(s);
  s->captions = false;  // nothing white over the picture but the marker
  ASSERT_TRUE(settings::save(core_->db(), *s));

  const fs::path pattern = dir_ / "pattern.mp4";
  auto made =
      marked_video::make(*core_->config().tools, job_.from.dir / "talk.wav", pattern, 87, 27);
  ASSERT_TRUE(made) << made.error();
  job_.analysis.media.path = pattern;
  ASSERT_TRUE(vx_core::files::save_json(job_.analysis.dir.media_json(), job_.analysis.media));

  // The zoom inside the longest kept stretch: up to 1.3 over 0.2 s, held
  // 0.6 s, back over 0.2 s, so its middle lies well inside the hold.
  const auto planned = planned_edit();
  ASSERT_TRUE(planned);
  const std::int64_t rate = planned->source_rate.get();
  const auto starts = planned->output_starts();
  std::size_t longest = 0;
  for (std::size_t k = 0; k < planned->keeps.size(); ++k) {
    const auto& a = planned->keeps[k];
    const auto& b = planned->keeps[longest];
    if (a.a_out.value - a.a_in.value > b.a_out.value - b.a_in.value) longest = k;
  }
  const auto& keep = planned->keeps[longest];
  ASSERT_GE(keep.a_out.value - keep.a_in.value, 2 * rate);
  const std::int64_t from = keep.a_in.value + rate / 2;
  vx_jobs::motion::Edits edits;
  vx_jobs::motion::Added zoom;
  zoom.key = "mine:1";
  zoom.keys = std::vector<vx_jobs::motion::HandKey>{
      {from, 100}, {from + rate / 5, 130}, {from + 4 * rate / 5, 130}, {from + rate, 100}};
  edits.added = {zoom};
  const auto out_s = [&](std::int64_t src) {
    return static_cast<double>(src - keep.a_in.value + starts[longest]) / static_cast<double>(rate);
  };

  // The marker's distance from the centre, in the top half of the frame.
  const auto distance = [&](const fs::path& file, double seconds) {
    const std::string top = decoded_pixel::patch(*core_->config().tools, file, seconds, 0, 0, 160,
                                                 44, "gray", 160 * 44);
    const auto marker = marked_video::spot(top, 160);
    EXPECT_GT(marker.pixels, 0) << "no marker at " << seconds << " s of " << file;
    return marker.pixels ? std::hypot(marker.x - 80, marker.y - 45) : 0.0;
  };
  const double source = distance(pattern, 0.5);

  auto id = reviewed();
  struct Case {
    std::optional<bool> enabled;  // the job's own zoom switch
    std::vector<std::string> without;
    double during;  // the marker's distance while the zoom holds, to the source's
  };
  const Case cases[] = {
      {true, {}, 1.3}, {std::nullopt, {}, 1.3}, {false, {}, 1.0}, {true, {"motion"}, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("switch {}, {} left out",
                             c.enabled ? (*c.enabled ? "on" : "off") : "never set",
                             c.without.size()));
    edits.enabled = c.enabled;
    ASSERT_TRUE(vx_jobs::motion::save_edits(job_.analysis.dir.user_stage("review"), edits));
    emitter_->clear();
    auto row = exported(id, {ExportKind::Prores}, c.without);
    const Value& prores = only_outcome(row);
    ASSERT_EQ(*prores.find("ok"), Value(true)) << vx_core::json::write(prores);
    const fs::path file = prores.find("path")->as_string();
    EXPECT_NEAR(distance(file, out_s(from + rate / 2)) / source, c.during, 0.04);
    EXPECT_NEAR(distance(file, out_s(from - rate / 4)), source, 0.6);
    EXPECT_NEAR(distance(file, out_s(from + 5 * rate / 4)), source, 0.6);
  }
}

}  // namespace job_export_test
