// Job folders and the user root on a real disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "vx_jobs/cache.hpp"

namespace jobs_cache_test {

using namespace vx_jobs::cache;
namespace fs = std::filesystem;

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    const char* base = std::getenv("VX_TEST_TMP");
    dir_ = (base ? fs::path(base) : fs::temp_directory_path()) /
           ("vantrel-cache-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    set_user_root(std::nullopt);
    fs::remove_all(dir_);
  }
  static void put(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> tree(const fs::path& root) const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
      out.push_back(e.path().lexically_relative(root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST(JobDir, NamedPaths) {
  JobDir j("/c", "ab12");
  EXPECT_EQ(j.path(), "/c/jobs/ab12");
  EXPECT_EQ(j.mono(), "/c/jobs/ab12/extract/mono.vxf");
  EXPECT_EQ(j.media_json(), "/c/jobs/ab12/probe/media.json");
  EXPECT_EQ(j.frame_index(), "/c/jobs/ab12/probe/frames.vxfi");
  EXPECT_EQ(j.extract_json(), "/c/jobs/ab12/extract/extract.json");
  EXPECT_EQ(j.analysis_flac(), "/c/jobs/ab12/extract/analysis_16k.flac");
  EXPECT_EQ(j.speech_track(), "/c/jobs/ab12/acoustic/speech_track.json");
  EXPECT_EQ(j.acoustic("rms.vxf"), "/c/jobs/ab12/acoustic/rms.vxf");
  EXPECT_EQ(j.stage("title"), "/c/jobs/ab12/title");
  EXPECT_EQ(j.media_stage("", "preview"), "/c/jobs/ab12/preview");
  EXPECT_EQ(j.media_stage("k2", "preview"), "/c/jobs/k2/preview");
  EXPECT_EQ(JobDir::at("solo").media_stage("k2", "preview"), "solo/preview");
}

TEST(JobDir, UserFileRule) {
  for (const char* yes : {"review/layers.json", "plan/pinned.json", "clips/project.json",
                          "clip/clip.json", "review/a", "review/x.tm"})
    EXPECT_TRUE(is_user_file(yes)) << yes;
  for (const char* no :
       {"review/hook_3.png", "review/layers.json.tmp", "review/.tmp", "plan/plan.json",
        "review/x/y.json", "review", "probe/media.json", "clip/other.json"})
    EXPECT_FALSE(is_user_file(no)) << no;
}

TEST_F(CacheTest, UserStageFollowsTheMigration) {
  JobDir job(dir_ / "cache", "k1");
  EXPECT_EQ(job.user_stage("review"), job.path() / "review");  // no user root

  const fs::path users = dir_ / "projects";
  set_user_root(users);
  EXPECT_EQ(job.user_stage("review"), users / "k1" / "review");  // nothing to migrate yet
  put(job.path() / "review" / "layers.json", "{\"layers\": []}");
  put(job.path() / "review" / "hook_1.png", "png");
  fs::create_symlink(job.path() / "review" / "layers.json", job.path() / "review" / "link.json");
  EXPECT_EQ(user_files(job.path()), std::vector<fs::path>{"review/layers.json"});
  EXPECT_EQ(job.user_stage("review"), job.path() / "review");

  auto report = migrate_user_files(dir_ / "cache", users);
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(report.jobs, 1u);
  EXPECT_EQ(report.files, 1u);
  EXPECT_EQ(job.user_stage("review"), users / "k1" / "review");
  EXPECT_EQ(get(users / "k1" / "review" / "layers.json"), "{\"layers\": []}");
  EXPECT_TRUE(fs::exists(job.path() / "review" / "layers.json"));  // the cache is untouched

  // A second start copies nothing more.
  auto again = migrate_user_files(dir_ / "cache", users);
  EXPECT_EQ(again.jobs, 0u);
}

TEST_F(CacheTest, AJobThatDoesNotCopyWholeStaysInTheCache) {
  const fs::path cache = dir_ / "cache", users = dir_ / "projects";
  put(cache / "jobs" / "bad" / "review" / "edits.json", "{\"cuts\": [");
  put(cache / "jobs" / "bad" / "plan" / "pinned.json", "{}");
  put(cache / "jobs" / "good" / "clip" / "clip.json", "{}");
  put(users / "bad.part" / "stale", "left by a crash");
  auto report = migrate_user_files(cache, users);
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_EQ(report.failed[0].first, "bad");
  EXPECT_TRUE(report.failed[0].second.starts_with("review/edits.json: "))
      << report.failed[0].second;
  EXPECT_EQ(report.jobs, 1u);
  EXPECT_EQ(tree(users), (std::vector<std::string>{"good/", "good/clip/", "good/clip/clip.json"}));
  EXPECT_EQ(get(cache / "jobs" / "bad" / "review" / "edits.json"), "{\"cuts\": [");
}

TEST_F(CacheTest, MigrationNeverFollowsLinks) {
  const fs::path cache = dir_ / "cache", users = dir_ / "projects", outside = dir_ / "outside";
  put(outside / "review" / "layers.json", "{\"theirs\": 1}");
  put(outside / "plan" / "pinned.json", "{}");
  const auto outside_before = tree(outside);
  fs::create_directories(cache / "jobs" / "linked-stage");
  fs::create_directory_symlink(outside / "review", cache / "jobs" / "linked-stage" / "review");
  fs::create_directory_symlink(outside, cache / "jobs" / "linked-job");
  put(cache / "jobs" / "real" / "plan" / "pinned.json", "{}");

  auto report = migrate_user_files(cache, users);
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(report.jobs, 1u);
  EXPECT_EQ(tree(users),
            (std::vector<std::string>{"real/", "real/plan/", "real/plan/pinned.json"}));
  EXPECT_EQ(tree(outside), outside_before);
  EXPECT_EQ(get(outside / "review" / "layers.json"), "{\"theirs\": 1}");
}

TEST_F(CacheTest, MigratedCopiesArePrivateWhateverTheUmask) {
  const fs::path cache = dir_ / "cache", users = dir_ / "projects";
  put(cache / "jobs" / "k" / "review" / "edits.json", "{}");
  const mode_t saved = ::umask(0);
  auto report = migrate_user_files(cache, users);
  ::umask(saved);
  ASSERT_EQ(report.jobs, 1u);
  const std::pair<fs::path, mode_t> expected[] = {{users, 0700},
                                                  {users / "k", 0700},
                                                  {users / "k" / "review", 0700},
                                                  {users / "k" / "review" / "edits.json", 0600}};
  for (const auto& [path, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

TEST_F(CacheTest, RemoveRebuildableKeepsOnlyUserFiles) {
  JobDir job(dir_ / "cache", "k");
  put(job.path() / "review" / "layers.json", "{}");
  put(job.path() / "review" / "hook_2.png", "x");
  put(job.path() / "review" / "graphics" / "a.png", "x");
  put(job.path() / "acoustic" / "rms.vxf", "x");
  put(job.mono(), "x");
  ASSERT_TRUE(remove_rebuildable(job.path()));
  EXPECT_EQ(tree(job.path()), (std::vector<std::string>{"review/", "review/layers.json"}));

  JobDir plain(dir_ / "cache", "p");
  put(plain.mono(), "x");
  ASSERT_TRUE(remove_rebuildable(plain.path()));
  EXPECT_FALSE(fs::exists(plain.path()));
}

TEST_F(CacheTest, CopiesFromTheWrongCacheAreSetAside) {
  const fs::path ours = dir_ / "ours", theirs = dir_ / "theirs", users = dir_ / "projects";
  EXPECT_TRUE(set_aside_wrong_copies(ours, ours, users, "2026-01-02").empty());

  put(theirs / "jobs" / "k" / "review" / "edits.json", "{\"a\":1}");
  put(ours / "jobs" / "k" / "review" / "edits.json", "{\"a\":22}");
  put(users / "k" / "review" / "edits.json", "{\"a\":1}");  // copied from theirs
  put(theirs / "jobs" / "m" / "review" / "edits.json", "{}");
  put(ours / "jobs" / "m" / "review" / "edits.json", "{}");
  put(users / "m" / "review" / "edits.json", "{\"changed\":1}");  // the user's since: stays
  auto aside = set_aside_wrong_copies(ours, theirs, users, "2026-01-02");
  EXPECT_EQ(aside, std::vector<std::string>{"k"});
  EXPECT_TRUE(fs::exists(users / "k.set-aside-2026-01-02" / "review" / "edits.json"));
  EXPECT_TRUE(fs::exists(users / "m"));

  migrate_user_files(ours, users);
  EXPECT_EQ(get(users / "k" / "review" / "edits.json"), "{\"a\":22}");
}

TEST_F(CacheTest, TheCacheRootIsPrivate) {
  // With a per-user cache folder: <cache>/com.vantrel.app, made 0700.
  const char* old_xdg = std::getenv("XDG_CACHE_HOME");
  std::string saved = old_xdg ? old_xdg : "";
  ::setenv("XDG_CACHE_HOME", (dir_ / "xdg").c_str(), 1);
  auto root = default_cache_root();
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(*root, dir_ / "xdg" / "com.vantrel.app");
  struct stat st {};
  ASSERT_EQ(::stat(root->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Without one: a fresh private folder in the temporary folder each time.
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  auto a = default_cache_root(), b = default_cache_root();
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
  if (old_xdg) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  for (const auto& p : {*a, *b}) {
    EXPECT_TRUE(p.filename().string().starts_with("vantrel-cache-"));
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    fs::remove_all(p);
  }
}

}  // namespace jobs_cache_test
