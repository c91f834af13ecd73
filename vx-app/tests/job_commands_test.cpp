#include <gtest/gtest.h>

#include <fstream>

#include "core_support.hpp"
#include "vx_app/answers.hpp"
#include "vx_app/media/job_registry.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_media/probe.hpp"

namespace job_commands_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

class JobCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "data" / "vantrel.sqlite", dir_ / "cache");
    config.corpus_path = dir_ / "corpus" / "real_clip_corpus.json";
    auto made = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(made) << made.error().text();
    core_ = *made;
  }
  std::int64_t add(const std::string& path) { return **core_->db().insert(path, path, path, 1); }
  // A finished job whose folder holds the bundle of the file's contents.
  std::int64_t finished(const fs::path& source, bool done = false) {
    auto id = add(source.string());
    auto hash = vx_media::probe::hash_file(source);
    EXPECT_TRUE(hash);
    EXPECT_TRUE(core_->db().finish(id, hash->blake3, Value()));
    if (done) {
      EXPECT_TRUE(*core_->db().start_render(id, "/out"));
      EXPECT_TRUE(core_->db().finish_render(id, true, Value()));
    }
    fs::path job = dir_ / "cache" / "jobs" / hash->blake3;
    vx_core::schema::media::MediaInfo media;
    media.path = source.string();
    media.blake3 = hash->blake3;
    write(job / "probe" / "media.json", *vx_core::json::to_json(media));
    write(job / "acoustic" / "speech_track.json",
          *vx_core::json::to_json(vx_core::schema::speech::SpeechTrack{}));
    return id;
  }
  static void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  db::JobRow row(std::int64_t id) { return **core_->db().get(id); }
  std::size_t states_sent(std::int64_t id) {
    std::size_t n = 0;
    for (const auto& e : emitter_->named("job://state")) n += job_of(e) == id;
    return n;
  }

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

TEST_F(JobCommands, ReorderMovesAJobAndRenumbersTheQueue) {
  auto a = add("/a.mov"), b = add("/b.mov"), c = add("/c.mov");
  ASSERT_TRUE(core_->reorder_job(c, a));
  ASSERT_TRUE(core_->reorder_job(a, std::nullopt));
  EXPECT_EQ(row(c).position, 0);
  EXPECT_EQ(row(b).position, 1);
  EXPECT_EQ(row(a).position, 2);
  EXPECT_EQ(emitter_->named("job://reordered").size(), 2u);
}

TEST_F(JobCommands, TitlesAreCollapsedCappedAndReset) {
  auto id = add("/a.mov");
  ASSERT_TRUE(core_->db().set_auto_title(id, "Auto title"));
  auto set = core_->set_title(id, " \t Two\u00a0\u2003 words \n");
  ASSERT_TRUE(set) << set.error().text();
  EXPECT_EQ(set->title, "Two words");
  EXPECT_EQ(set->title_source, "user");

  auto too_long = core_->set_title(id, std::string(121, 'x'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text(), "a title can be at most 120 characters");
  // 120 characters of two bytes each fit.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "\u00e9";
  EXPECT_TRUE(core_->set_title(id, accents));

  auto blank = core_->set_title(id, "   ");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->title, "Auto title");
  EXPECT_EQ(blank->title_source, "auto");
  EXPECT_EQ(core_->set_title(999, "x").error().text(), "no job 999");
  EXPECT_EQ(core_->reset_title(999).error().text(), "no job 999");
}

TEST_F(JobCommands, VerdictsKeepNotesOnlyWhenNotRight) {
  auto never = add("/never.mov");
  EXPECT_EQ(core_->set_verdict(never, "approved", std::nullopt, std::nullopt).error().text(),
            "analyze the clip before giving a verdict");
  EXPECT_EQ(core_->set_verdict(404, "none", std::nullopt, std::nullopt).error().text(),
            "job 404 not found");

  fs::path source = dir_ / "talk.mov";
  write(source, "talk");
  auto id = finished(source);
  struct Case {
    std::string verdict;
    std::optional<std::string> note;
    std::optional<double> time;
    std::optional<std::string> stored;
    std::optional<std::string> stored_note;
    std::optional<double> stored_time;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"not_right", "  cut too early  ", 2.5, "not_right", "cut too early", 2.5},
      {"not_right", "   ", -1.0, "not_right", std::nullopt, std::nullopt},
      {"not_right", std::nullopt, nan, "not_right", std::nullopt, std::nullopt},
      {"not_right", std::nullopt, -0.0, "not_right", std::nullopt, 0.0},
      {"none", "x", 1.0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> note;
    if (c.note) note = *c.note;
    auto r = core_->set_verdict(id, c.verdict, note, c.time);
    ASSERT_TRUE(r) << c.verdict << ": " << r.error().text();
    EXPECT_EQ(r->verdict, c.stored) << c.verdict;
    EXPECT_EQ(r->verdict_note, c.stored_note) << c.verdict;
    EXPECT_EQ(r->verdict_time, c.stored_time) << c.verdict;
  }
  // An approval keeps the edit it approves: a job with nothing to plan
  // cannot be approved, and its row and the corpus stay as they were.
  auto unplanned = core_->set_verdict(id, "approved", "fine", 3.0);
  ASSERT_FALSE(unplanned);
  EXPECT_NE(unplanned.error().text().find("hasn't been transcribed"), std::string::npos)
      << unplanned.error().text();
  EXPECT_EQ(row(id).verdict, std::nullopt);
  auto corpus = vx_jobs::real_corpus::load(dir_ / "corpus" / "real_clip_corpus.json");
  EXPECT_TRUE(corpus.clips.empty());  // the last verdict, none, removed the clip

  EXPECT_EQ(core_->set_verdict(id, "Approved", std::nullopt, std::nullopt).error().text(),
            "unknown verdict \"Approved\": use approved, not_right or none");
  auto long_note = core_->set_verdict(id, "approved", std::string(501, 'n'), std::nullopt);
  EXPECT_EQ(long_note.error().text(), "a note can be at most 500 characters");
}

TEST_F(JobCommands, ANotRightVerdictIsRecordedInTheCorpus) {
  fs::path source = dir_ / "talk.mov";
  write(source, "talk");
  auto id = finished(source);
  ASSERT_TRUE(core_->set_verdict(id, "not_right", "too fast", 4.0));
  auto corpus = vx_jobs::real_corpus::load(dir_ / "corpus" / "real_clip_corpus.json");
  ASSERT_EQ(corpus.clips.size(), 1u);
  ASSERT_EQ(corpus.clips[0].not_right.size(), 1u);
  EXPECT_EQ(corpus.clips[0].not_right[0].note, "too fast");
  EXPECT_EQ(corpus.clips[0].not_right[0].status, "open");
}

TEST_F(JobCommands, ReanalyseRequeuesAFinishedVideoAndKeepsDone) {
  fs::path source = dir_ / "talk.mov";
  write(source, "talk");
  auto id = finished(source, /*done=*/true);
  auto key = *row(id).blake3;
  fs::path review = vx_jobs::cache::JobDir(dir_ / "cache", key).user_stage("review");
  vx_jobs::motion::Edits edits;
  edits.rules = 1;
  ASSERT_TRUE(vx_jobs::motion::save_edits(review, edits));
  settings::VideoOptions options;
  options.caption_digits = false;
  options.caption_digits_set = false;
  ASSERT_TRUE(core_->save_video_options(id, options));

  vx_core::log::Capture logs("info");
  auto r = core_->reanalyse(id);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->state, "queued");
  EXPECT_EQ(vx_jobs::motion::load_edits(review).rules, 2u);
  auto after = core_->video_options(id);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->caption_digits && after->caption_digits_set);
  EXPECT_EQ(raw(dir_ / "data" / "vantrel.sqlite",
                "SELECT keep_done FROM jobs WHERE id=" + std::to_string(id)),
            "1");
  EXPECT_EQ(states_sent(id), 1u);

  auto failed = add("/failed.mov");
  ASSERT_TRUE(core_->db().fail(failed, "probing", "it broke"));
  EXPECT_EQ(core_->reanalyse(failed).error().text(),
            "only a finished video can be re-analyzed (this one is failed)");
  ASSERT_TRUE(core_->db().set_kind(failed, "clips"));
  EXPECT_EQ(core_->reanalyse(failed).error().text(),
            "A Clips long video isn't analyzed itself: re-analyze its clips.");
}

TEST_F(JobCommands, RetryAndTitlesStopReplayingRecordedAnswers) {
  fs::path source = dir_ / "talk.mov";
  write(source, "talk");
  auto id = finished(source);
  auto key = *row(id).blake3;
  answers::restore(key);
  ASSERT_TRUE(answers::replayable(key));
  ASSERT_TRUE(core_->retry_job(id, std::nullopt));
  EXPECT_FALSE(answers::replayable(key));
  answers::restore(key);
  ASSERT_TRUE(core_->set_title(id, "Mine"));
  EXPECT_FALSE(answers::replayable(key));
}

TEST_F(JobCommands, AppInfoDescribesThePipeline) {
  auto info = core_->app_info();
  EXPECT_EQ(*info.find("version"), Value("1.0.4"));
  EXPECT_EQ(*info.find("cache_dir"), Value((dir_ / "cache").string()));
  EXPECT_EQ(*info.find("workers"), Value(1));
  EXPECT_EQ(info.find("params_hash")->as_string(),
            vx_core::profile::Profile::default_profile().params_hash());
  EXPECT_TRUE(info.find("data_sent")->as_array().empty());
  const auto& stages = info.find("stages_available")->as_array();
  ASSERT_EQ(stages.size(), 8u);
  EXPECT_EQ(stages.front(), Value("probing"));
  EXPECT_EQ(stages.back(), Value("verifying"));
  EXPECT_EQ(info.find("export_kinds")->as_array().size(), 12u);
}

TEST_F(JobCommands, LocatingMovesEveryJobOfTheSourceAndItsMediaRecord) {
  fs::path source = dir_ / "old" / "talk.mov";
  write(source, "the talk's bytes");
  auto id = finished(source);
  auto key = *row(id).blake3;
  auto clip1 = *core_->db().insert_clip(source.string(), "clip 1", 1, id, 0, 0.0, 1.0);
  auto clip2 = *core_->db().insert_clip(source.string(), "clip 2", 1, id, 1, 1.0, 2.0);
  fs::path moved = dir_ / "new" / "renamed.mov";
  fs::create_directories(moved.parent_path());
  fs::copy_file(source, moved);
  emitter_->clear();
  // Previews wanted of the old file, and of a video that stays.
  for (auto* registry : {&audio_mix::registry(), &edited_preview::registry()}) {
    auto locked = registry->lock();
    locked.map[id] = {"old", "done"};
    locked.map[clip2] = {"old", "rendering"};
    locked.map[-7] = {"other", "done"};
  }

  vx_core::log::Capture logs("info");
  auto r = core_->job_locate(id, moved);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->path, moved.string());
  for (std::int64_t j : std::vector<std::int64_t>{id, clip1, clip2})
    EXPECT_EQ(row(j).path, moved.string());
  EXPECT_EQ(emitter_->named("job://state").size(), 3u);
  ASSERT_EQ(emitter_->named("mix://state").size(), 1u);
  for (auto* registry : {&audio_mix::registry(), &edited_preview::registry()}) {
    auto locked = registry->lock();
    EXPECT_FALSE(locked.map.contains(id));
    EXPECT_FALSE(locked.map.contains(clip2));
    EXPECT_EQ(locked.map.at(-7), (PreviewWork{"other", "done"}));
    locked.map.erase(-7);
  }
  auto media = vx_core::files::read_all(dir_ / "cache" / "jobs" / key / "probe" / "media.json");
  ASSERT_TRUE(media);
  EXPECT_EQ(*vx_core::json::parse(*media)->find("path"), Value(moved.string()));
  bool logged = false;
  for (const auto& rec : logs.records()) {
    const std::string* videos = rec.field("videos");
    logged |= rec.message == "the original located again" && videos && *videos == "3";
  }
  EXPECT_TRUE(logged);

  // The same place again changes nothing and sends nothing.
  emitter_->clear();
  ASSERT_TRUE(core_->job_locate(id, moved));
  EXPECT_TRUE(emitter_->events().empty());
}

TEST_F(JobCommands, LocatingRefusesOtherFiles) {
  fs::path source = dir_ / "talk.mov";
  write(source, "the talk's bytes");
  auto id = finished(source);
  fs::path other = dir_ / "other.mov";
  write(other, "different bytes");
  EXPECT_EQ(core_->job_locate(id, other).error().text(),
            "That isn't the same video: its contents differ from the original's. Choose the "
            "original file where it is now.");
  EXPECT_EQ(core_->job_locate(id, dir_.path()).error().text(),
            dir_.path().string() + " isn't a file.");

  fs::path copy = dir_ / "copy.mov";
  fs::copy_file(source, copy);
  auto unrelated = add(copy.string());
  (void)unrelated;
  EXPECT_EQ(core_->job_locate(id, copy).error().text(),
            "That file is already in Morvane as another video.");

  auto unfinished = add("/nowhere.mov");
  EXPECT_EQ(core_->job_locate(unfinished, copy).error().text(),
            "this file has not finished analysis yet");
}

}  // namespace job_commands_test
