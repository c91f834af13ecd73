#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core_support.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_core/log.hpp"
#include "vx_looks/corner/layer.hpp"

namespace core_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;

std::shared_ptr<AppCore> make_core(const fs::path& db, const fs::path& cache,
                                   std::shared_ptr<Emitter> emitter) {
  CoreConfig config = config_in(db, cache);
  config.stages = std::make_shared<StandInStages>(cache);
  auto core = AppCore::create(std::move(config), std::move(emitter));
  EXPECT_TRUE(core) << core.error().text();
  return core ? *core : nullptr;
}

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(CoreStart, RecoversAndCleansUpAfterAnInterruptedRun) {
  TempDir dir;
  fs::path db_path = dir / "data" / "nested" / "vantrel.sqlite";
  fs::path cache = dir / "cache";
  fs::path out = dir / "out";
  {
    auto db = db::Db::open((fs::create_directories(db_path.parent_path()), db_path));
    ASSERT_TRUE(db);
    std::string src = (out / "talk.part").string();  // a source that looks like a leftover
    ASSERT_TRUE(db->insert((dir / "talk.mov").string(), "/c1", "talk.mov", 1));
    ASSERT_TRUE(db->insert(src, src, "talk.part", 1));
    ASSERT_TRUE(db->insert("/q.mov", "/q.mov", "q.mov", 1));
    ASSERT_TRUE(db->finish(1, "b3", Value()));
    ASSERT_TRUE(db->start_render(1, out.string()));
    ASSERT_TRUE(db->claim_next());  // job 2 was running when the process ended
  }
  touch(out / "talk.social.mp4.part");
  touch(out / "x.vantrel.edl.part");
  touch(out / "talk.part");
  touch(out / "someone-else.mp4.part");
  touch(out / "talk.mp4");
  touch(cache / "jobs" / "k" / "extract" / "audio.flac.part");
  touch(cache / "jobs" / "k" / "extract" / "audio.flac");
  touch(cache / "jobs" / "k" / "a.partial");
  fs::create_directories(cache / "jobs" / "k" / "dir.part");

  vx_core::log::Capture logs;
  auto core = make_core(db_path, cache, std::make_shared<RecordingEmitter>());
  ASSERT_TRUE(core);
  EXPECT_EQ((*core->db().get(1))->state, "ready_for_review");
  EXPECT_EQ((*core->db().get(2))->state, "queued");

  EXPECT_FALSE(fs::exists(out / "talk.social.mp4.part"));
  EXPECT_FALSE(fs::exists(out / "x.vantrel.edl.part"));
  EXPECT_TRUE(fs::exists(out / "talk.part"));  // some job's source
  EXPECT_TRUE(fs::exists(out / "someone-else.mp4.part"));
  EXPECT_TRUE(fs::exists(out / "talk.mp4"));
  EXPECT_FALSE(fs::exists(cache / "jobs" / "k" / "extract" / "audio.flac.part"));
  EXPECT_TRUE(fs::exists(cache / "jobs" / "k" / "extract" / "audio.flac"));
  EXPECT_TRUE(fs::exists(cache / "jobs" / "k" / "a.partial"));
  EXPECT_TRUE(fs::exists(cache / "jobs" / "k" / "dir.part"));

  const vx_core::log::Capture::Record* resumed = nullptr;
  auto records = logs.records();
  for (const auto& r : records) {
    if (r.message == "resuming jobs interrupted by a crash or quit") resumed = &r;
  }
  ASSERT_NE(resumed, nullptr);
  EXPECT_EQ(*resumed->field("recovered"), "2");

  // Every job got options once, and the marker keeps it from happening again.
  EXPECT_TRUE(core->db().without_options()->empty());
  EXPECT_EQ(*core->db().setting("video_options_v"), "1");
}

TEST(CoreStart, FailsWhenTheDatabaseFolderCannotBeMade) {
  TempDir dir;
  touch(dir / "file");
  CoreConfig config = config_in(dir / "file" / "vantrel.sqlite", dir / "cache");
  auto core = AppCore::create(std::move(config), std::make_shared<RecordingEmitter>());
  ASSERT_FALSE(core);
  EXPECT_TRUE(core.error().text().starts_with("creating " + (dir / "file").string() + ": "))
      << core.error().text();
}

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CoreStart, AStoreDamagedMidFileIsRefusedWithoutAByteWritten) {
  TempDir dir;
  const fs::path db_path = dir / "vantrel.sqlite";
  {
    // A library of a few hundred videos, closed by an orderly quit.
    auto core = make_core(db_path, dir / "cache", std::make_shared<RecordingEmitter>());
    ASSERT_TRUE(core);
    for (int i = 0; i < 400; ++i) {
      const std::string p = "/videos/" + std::string(200, 'v') + std::to_string(i) + ".mov";
      ASSERT_TRUE(core->db().insert(p, p, "v.mov", 1));
    }
  }
  ASSERT_EQ(raw(db_path, "SELECT value FROM settings WHERE key='clean_quit'"), "1");
  const auto pages = fs::file_size(db_path) / 4096;
  ASSERT_GT(pages, 10u);
  {
    // A page in the middle of the file is overwritten.
    std::fstream f(db_path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(pages / 2 * 4096));
    const std::string junk(64, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::string before = bytes_of(db_path);

  auto core =
      AppCore::create(config_in(db_path, dir / "cache"), std::make_shared<RecordingEmitter>());
  ASSERT_FALSE(core);
  EXPECT_EQ(core.error().kind(), AppError::Kind::Database);
  EXPECT_EQ(core.error().text(),
            "Morvane's library (" + db_path.string() +
                ") is damaged, so Morvane didn't open it and changed nothing in it. To keep your "
                "list of videos, put back a copy of that file from a backup; to start again with "
                "an empty library, move the file somewhere else. Your videos and exports stay "
                "where they are.");
  EXPECT_TRUE(bytes_of(db_path) == before) << "the store's file changed";
  const fs::path wal = db_path.string() + "-wal";
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(wal, ec) || fs::file_size(wal, ec) == 0)
      << "something was written to the store";
}

TEST(CoreStart, TheHeadAndShouldersSwitchComesFromTheSettings) {
  // The stored settings text, built from features when it is not given.
  struct Case {
    std::map<std::string, bool> features;
    std::optional<std::string> text;
    bool flag;
  };
  const Case cases[] = {
      {{}, std::nullopt, true},
      {{{"head_and_shoulders", false}}, std::nullopt, false},
      {{{"head_and_shoulders", true}}, std::nullopt, true},
      {{{"mask", false}}, std::nullopt, true},
      {{}, "not settings", true},  // unreadable: the defaults
  };
  for (const auto& c : cases) {
    TempDir dir;
    {
      auto db = db::Db::open(dir / "vantrel.sqlite");
      ASSERT_TRUE(db);
      settings::Settings stored;
      stored.features = c.features;
      ASSERT_TRUE(c.text ? db->set_setting("settings", *c.text)
                         : db->set_setting("settings", *settings::stored_text(stored)));
    }
    vx_jobs::corner::layer::HEAD_AND_SHOULDERS = !c.flag;
    ASSERT_TRUE(
        make_core(dir / "vantrel.sqlite", dir / "cache", std::make_shared<RecordingEmitter>()));
    EXPECT_EQ(vx_jobs::corner::layer::HEAD_AND_SHOULDERS, c.flag) << c.text.value_or("");
  }
}

TEST(CoreRows, RowsEventsAndTheCurrentJob) {
  TempDir dir;
  auto emitter = std::make_shared<RecordingEmitter>();
  auto core = make_core(dir / "vantrel.sqlite", dir / "cache", emitter);
  ASSERT_TRUE(core);
  touch(dir / "present.mov");
  auto& db = core->db();
  std::string present = (dir / "present.mov").string();
  auto a = **db.insert(present, present, "present.mov", 1);
  auto b = **db.insert("/gone.mov", "/gone.mov", "gone.mov", 1);
  auto part = **db.insert("/part.mov", "/part.mov", "part.mov", 1);
  ASSERT_TRUE(db.set_part_of(part, a));

  EXPECT_FALSE(core->get_job(a)->original_missing);
  EXPECT_TRUE(core->get_job(b)->original_missing);
  EXPECT_EQ(core->get_job(99).error().text(), "job 99 not found");
  auto listed = core->list_jobs();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);  // the project part is left out
  EXPECT_TRUE(core->get_job(part));

  core->set_waiting(b, "internet");
  core->set_waiting(b, "internet");  // no change, no event
  EXPECT_EQ(core->get_job(b)->waiting, "internet");
  auto progress = emitter->named("job://progress");
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(*progress[0].payload.find("waiting"), Value("internet"));
  auto state = emitter->named("job://state");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(*state[0].payload.find("job")->find("waiting"), Value("internet"));
  core->set_waiting(b, std::nullopt);
  EXPECT_FALSE(core->waiting_of(b));

  // No stored current job: the most recently opened, then created, wins.
  ASSERT_TRUE(db.set_opened(b));
  EXPECT_EQ(**core->current_job(), b);
  ASSERT_TRUE(db.set_setting("current_job", "+" + std::to_string(a)));
  EXPECT_EQ(**core->current_job(), a);
  for (const char* bad : {" 1", "1x", "", "+-1"}) {
    ASSERT_TRUE(db.set_setting("current_job", bad));
    EXPECT_EQ(**core->current_job(), b) << bad;
  }
  auto opened = core->open_job(a);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->opened_at);
  EXPECT_EQ(**core->current_job(), a);

  EXPECT_EQ(core->job_dir(a).error().text(), "this file has not finished analysis yet");
  ASSERT_TRUE(db.finish(a, "abc", Value()));
  EXPECT_EQ(*core->job_dir(a), dir / "cache" / "jobs" / "abc");

  emitter->clear();
  ASSERT_TRUE(db.delete_job(b));
  core->emit_job(b);
  EXPECT_TRUE(emitter->events().empty());
}

}  // namespace core_test
