#include <gtest/gtest.h>

#include <fstream>

#include "core_support.hpp"
#include "vx_app/media/add_videos.hpp"
#include "vx_core/log.hpp"
#include "vx_pipeline/combine.hpp"

namespace cache_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using Keys = std::set<std::string, std::less<>>;
using namespace std::chrono_literals;

constexpr std::string_view kOverCap =
    "Its analysis files were removed to keep the cache under its size limit. Retry to analyze it "
    "again.";

void write_file(const fs::path& p, std::size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

// Marks a folder as last used at `t`.
void used_at(const fs::path& folder, Clock::time_point t) {
  write_file(folder / "last_used", 0);
  fs::last_write_time(folder / "last_used", std::chrono::file_clock::from_sys(t));
}

std::vector<std::string> keys_of(const std::vector<cache::JobFolder>& folders) {
  std::vector<std::string> out;
  for (const auto& f : folders) out.push_back(f.key);
  return out;
}

cache::JobFolder folder(std::string key, std::uint64_t size) {
  return {key, fs::path("/c/jobs") / key, {}, size};
}

TEST(CacheFolders, ListsRebuildableBytesLeastRecentlyUsedFirst) {
  TempDir dir;
  fs::path jobs = dir / "jobs";
  auto now = Clock::now();
  write_file(jobs / "a" / "extract" / "audio.flac", 100);
  write_file(jobs / "a" / "review" / "edits.json", 50);  // the user's: not counted
  write_file(jobs / "a" / "plan" / "pinned.json", 7);
  used_at(jobs / "a", now - 100s);
  write_file(jobs / "d" / "probe" / "media.json", 10);
  used_at(jobs / "d", now - 100s);  // the same time as "a": name order
  write_file(jobs / "b" / "acoustic" / "rms.vxf", 30);
  used_at(jobs / "b", now - 200s);
  write_file(jobs / "e" / "x", 1);  // no marker: the folder's own time
  fs::last_write_time(jobs / "e", std::chrono::file_clock::from_sys(now - 300s));
  write_file(jobs / "only-user" / "review" / "layers.json", 40);
  write_file(dir / "elsewhere" / "big", 1000);
  fs::create_directory_symlink(dir / "elsewhere", jobs / "link");
  write_file(jobs / "stray-file", 5);

  auto listed = cache::folders(dir.path());
  EXPECT_EQ(keys_of(listed), (std::vector<std::string>{"e", "b", "a", "d"}));
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[2].size, 100u);
  EXPECT_EQ(listed[2].path, jobs / "a");
  EXPECT_TRUE(cache::folders(dir / "missing").empty());
}

TEST(CacheFolders, ChoosesVictimsUntilUnderTheCap) {
  const std::vector<cache::JobFolder> listed = {folder("a", 10), folder("b", 20), folder("c", 30)};
  struct Case {
    std::uint64_t cap;
    Keys keep;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {60, {}, {}},            // exactly at the cap
      {59, {}, {"a"}},         // one byte over: the least recently used goes
      {59, {"a"}, {"b"}},      // a kept folder is passed over
      {0, {"b"}, {"a", "c"}},  // kept folders still count: the cache stays over
      {10, {"a", "b", "c"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_of(cache::over_cap(listed, c.cap, c.keep)), c.chosen) << c.cap;
  }
}

// Emptying a folder never takes the user's own files, and refuses anything
// that is not plainly a job folder of this cache.
TEST(CacheFolders, DeletingKeepsUserFilesAndRefusesStrangeFolders) {
  TempDir dir;
  fs::path jobs = dir / "jobs";
  write_file(jobs / "k" / "extract" / "audio.flac", 10);
  write_file(jobs / "k" / "review" / "edits.json", 5);
  write_file(jobs / "k" / "review" / "hook_1.png", 5);
  write_file(jobs / "k" / "plan" / "pinned.json", 5);
  write_file(jobs / "k" / "plan" / "abc.json", 5);
  write_file(jobs / "k" / "clips" / "project.json", 5);
  write_file(jobs / "plain" / "probe" / "media.json", 10);
  write_file(jobs / "a.b" / "x", 1);
  write_file(dir / "other" / "k" / "x", 1);
  write_file(dir / "mine" / "review" / "edits.json", 1);
  fs::create_directory_symlink(dir / "mine", jobs / "link");

  ASSERT_TRUE(cache::delete_folder(dir.path(), {"k", jobs / "k", {}, 0}));
  for (const char* kept : {"review/edits.json", "plan/pinned.json", "clips/project.json"}) {
    EXPECT_TRUE(fs::exists(jobs / "k" / kept)) << kept;
  }
  for (const char* gone : {"extract", "review/hook_1.png", "plan/abc.json"}) {
    EXPECT_FALSE(fs::exists(jobs / "k" / gone)) << gone;
  }
  ASSERT_TRUE(cache::delete_folder(dir.path(), {"plain", jobs / "plain", {}, 0}));
  EXPECT_FALSE(fs::exists(jobs / "plain"));

  const cache::JobFolder refused[] = {
      {"a.b", jobs / "a.b", {}, 0},      {"..", jobs / "..", {}, 0},     {"", jobs / "", {}, 0},
      {"k", dir / "other" / "k", {}, 0}, {"link", jobs / "link", {}, 0},
  };
  for (const auto& f : refused) {
    EXPECT_FALSE(cache::delete_folder(dir.path(), f)) << f.path;
  }
  EXPECT_TRUE(fs::exists(jobs / "a.b" / "x"));
  EXPECT_TRUE(fs::exists(dir / "other" / "k" / "x"));
  EXPECT_TRUE(fs::exists(dir / "mine" / "review" / "edits.json"));
  EXPECT_TRUE(fs::exists(jobs / "k" / "review" / "edits.json"));
}

class Cache : public ::testing::Test {
 protected:
  void start(std::uint64_t cap) {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
    config.cache_cap = cap;
    config.stages = std::make_shared<StandInStages>(dir_ / "cache");
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  // A job whose analysis went into the folder `key`, left in `state`.
  std::int64_t job(const std::string& key, std::string_view state) {
    auto& db = core_->db();
    std::string path = (dir_ / "v" / (key + ".mov")).string();
    std::int64_t id = **db.insert(path, path, key + ".mov", 1);
    EXPECT_TRUE(db.finish(id, key, Value()));
    if (state == "failed") {
      EXPECT_TRUE(db.fail(id, "planning", "no keeps"));
    } else if (state == "probing") {
      EXPECT_TRUE(db.requeue(id));
      EXPECT_EQ((**db.claim_next()).id, id);
    } else if (state == "rendering") {
      EXPECT_TRUE(db.start_render(id, "/out"));
    }
    EXPECT_EQ((**db.get(id)).state, state);
    return id;
  }
  fs::path folder(const std::string& key, std::size_t bytes, Clock::duration age) {
    fs::path f = dir_ / "cache" / "jobs" / key;
    write_file(f / "extract" / "audio.flac", bytes);
    used_at(f, Clock::now() - age);
    return f;
  }
  std::vector<std::int64_t> state_events() {
    std::vector<std::int64_t> ids;
    for (const auto& e : emitter_->named("job://state")) ids.push_back(job_of(e));
    return ids;
  }

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

TEST_F(Cache, TrimSparesBusyFoldersAndTellsTheJobsThatLostTheirs) {
  start(30);
  job("busy", "probing");
  auto failed = job("lost", "failed");
  auto review = job("review", "ready_for_review");
  folder("stray", 5, 4h);  // no job names it yet, and a job is running
  folder("busy", 60, 3h);
  fs::path lost = folder("lost", 50, 2h);
  write_file(lost / "review" / "edits.json", 9);
  folder("review", 40, 1h);
  emitter_->clear();

  vx_core::log::Capture logs;
  core_->trim_cache();

  auto left = keys_of(cache::folders(dir_ / "cache"));
  EXPECT_EQ(left, (std::vector<std::string>{"stray", "busy"}));
  EXPECT_TRUE(fs::exists(lost / "review" / "edits.json"));
  auto row = **core_->db().get(failed);
  EXPECT_EQ(row.state, "failed");
  EXPECT_EQ(row.error, std::string(kOverCap));
  EXPECT_EQ((**core_->db().get(review)).state, "ready_for_review");
  EXPECT_EQ(state_events(), std::vector<std::int64_t>{failed});

  auto records = logs.records();
  auto it = std::find_if(records.begin(), records.end(), [](const auto& r) {
    return r.message == "cache over its cap: removed least recently used";
  });
  ASSERT_NE(it, records.end());
  EXPECT_EQ(*it->field("folders"), "2");
  EXPECT_EQ(*it->field("freed"), "90");
}

TEST_F(Cache, TrimSparesTheNamedFolderAndTheSourcesOfProjects) {
  start(0);
  // A project made of its media before a join, and a video combined from a
  // recording: their pieces are edited from those folders.
  auto project = job("project", "ready_for_review");
  add_videos::Before before;
  before.blake3 = "before-join";
  ASSERT_TRUE(core_->db().set_project_json(project, db::ProjectColumn::History,
                                           add_videos::to_text({before})));
  auto combined = job("combined", "failed");
  vx_jobs::combine::Manifest manifest;
  manifest.name = "Combined video";
  manifest.parts.push_back({"recording", {0, 10}, 0, 48'000, std::nullopt});
  ASSERT_TRUE(vx_jobs::combine::save((**core_->db().get(combined)).path, manifest));
  for (const char* key : {"before-join", "recording", "mine", "project", "combined", "stray"}) {
    folder(key, 5, 1h);
  }
  core_->trim_cache("mine");
  EXPECT_EQ(keys_of(cache::folders(dir_ / "cache")),
            (std::vector<std::string>{"before-join", "recording", "mine"}));
}

TEST_F(Cache, ClearingKeepsWhatARunningJobMayNeed) {
  start(21'474'836'480);
  EXPECT_EQ(core_->cache_info(),
            Value(vx_core::json::Object{{"bytes", Value(0)},
                                        {"files", Value(0)},
                                        {"cap_bytes", Value(std::uint64_t{21'474'836'480})}}));
  job("run", "probing");
  auto done = job("done", "ready_for_review");
  ASSERT_TRUE(core_->db().set_kind(done, "clips"));
  folder("run", 10, 3h);
  folder("stray", 20, 2h);
  fs::path done_folder = folder("done", 30, 1h);
  write_file(done_folder / "clips" / "project.json", 4);
  EXPECT_EQ(*core_->cache_info().find("bytes"), Value(60));
  EXPECT_EQ(*core_->cache_info().find("files"), Value(3));

  auto cleared = core_->clear_cache();
  ASSERT_TRUE(cleared) << cleared.error().text();
  EXPECT_EQ(*cleared,
            Value(vx_core::json::Object{{"freed_bytes", Value(30)}, {"cleared", Value(1)}}));
  EXPECT_EQ(keys_of(cache::folders(dir_ / "cache")), (std::vector<std::string>{"run", "stray"}));
  EXPECT_TRUE(fs::exists(done_folder / "clips" / "project.json"));
  // A finished clips project is failed so that it is analysed again.
  auto row = **core_->db().get(done);
  EXPECT_EQ(row.state, "failed");
  EXPECT_EQ(row.error, "The cache was cleared. Retry to analyze it again.");
}

TEST_F(Cache, BusyReasonNamesWhatIsRunning) {
  start(0);
  EXPECT_EQ(*core_->busy_reason(), std::nullopt);
  auto& db = core_->db();
  auto queued = **db.insert("/v/q.mov", "/v/q.mov", "q.mov", 1);
  EXPECT_EQ(*core_->busy_reason(), std::nullopt);
  ASSERT_TRUE(db.claim_next());
  ASSERT_TRUE(db.set_stage(queued, "combining", 0.1));
  EXPECT_EQ(*core_->busy_reason(),
            "A video is being analyzed: Morvane updates when it has finished.");
  job("export", "rendering");  // later in the list, but an export wins
  EXPECT_EQ(*core_->busy_reason(), "An export is running: Morvane updates when it has finished.");
}

TEST_F(Cache, StartUpDeletesOldOrphansAndTrims) {
  fs::path corpus = dir_ / "eval" / "real_clip_corpus.json";
  write_file(corpus, 0);
  std::ofstream(corpus)
      << R"({"clips": [{"media_blake3": "in-corpus", "path": "/a", "name": "a"}]})";
  write_file(dir_ / "eval" / "pairs" / "registry.json", 0);
  std::ofstream(dir_ / "eval" / "pairs" / "registry.json") << R"([{"raw_blake3": "raw-pair"}, 3])";
  {
    auto db = db::Db::open(dir_ / "vantrel.sqlite");
    ASSERT_TRUE(db);
    auto id = **db->insert("/v/a.mov", "/v/a.mov", "a.mov", 1);
    ASSERT_TRUE(db->finish(id, "named", Value()));
    ASSERT_TRUE(db->fail(id, "planning", "no keeps"));
  }
  folder("named", 10, 72h);  // the oldest: the trim takes it
  fs::path orphan = folder("orphan", 10, 48h);
  write_file(orphan / "review" / "edits.json", 3);
  folder("in-corpus", 10, 48h);
  folder("raw-pair", 10, 48h);
  folder("fresh", 10, 1h);

  CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
  config.cache_cap = 30;
  config.corpus_path = corpus;
  config.stages = std::make_shared<StandInStages>(dir_ / "cache");
  auto core = AppCore::create(std::move(config), emitter_);
  ASSERT_TRUE(core) << core.error().text();

  EXPECT_EQ(keys_of(cache::folders(dir_ / "cache")),
            (std::vector<std::string>{"in-corpus", "raw-pair", "fresh"}));
  EXPECT_TRUE(fs::exists(orphan / "review" / "edits.json"));
  EXPECT_EQ((**(*core)->db().get(1)).error, std::string(kOverCap));
}

TEST_F(Cache, AFinishedJobTrimsTheCacheButKeepsItsOwnFolder) {
  start(10);
  job("old", "failed");
  folder("old", 50, 1h);
  std::string path = (dir_ / "talk.mov").string();
  std::string key = "b3-" + std::to_string(std::hash<std::string>{}(path));
  write_file(dir_ / "cache" / "jobs" / key / "extract" / "audio.flac", 50);
  auto id = **core_->db().insert(path, path, "talk.mov", 1);
  core_->start_workers();
  core_->wake_workers();
  ASSERT_TRUE(eventually([&] { return (**core_->db().get(1)).error == std::string(kOverCap); }));
  EXPECT_EQ((**core_->db().get(id)).state, "ready_for_review");
  EXPECT_EQ(keys_of(cache::folders(dir_ / "cache")), std::vector<std::string>{key});
}

}  // namespace cache_test
