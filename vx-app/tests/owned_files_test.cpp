// The folders the application owns, on a real disk with a real store: what
// start-up makes and sweeps there, and the cache marker that must never be
// written through a planted link.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core_support.hpp"

namespace owned_files_test {

namespace fs = std::filesystem;
using vx_app::testing::TempDir;

void put(const fs::path& p, std::string_view text, std::chrono::seconds age) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::shared_ptr<vx_app::AppCore> start(const fs::path& db, const fs::path& cache) {
  auto core = vx_app::AppCore::create(vx_app::testing::config_in(db, cache),
                                      std::make_shared<vx_app::testing::RecordingEmitter>());
  EXPECT_TRUE(core) << core.error().text();
  return core ? *core : nullptr;
}

TEST(OwnedFiles, TheCacheMarkerIsNeverWrittenThroughALink) {
  TempDir dir;
  const fs::path job = dir / "cache" / "jobs" / "k", victim = dir / "elsewhere" / "notes.txt";
  put(job / "extract" / "audio.flac", "rebuildable", std::chrono::seconds(0));
  put(victim, "the user's notes", std::chrono::seconds(0));
  fs::create_symlink(victim, job / "last_used");
  const auto folder_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(job, folder_time);

  // Listing reads the link's target for nothing: the folder's own time counts.
  auto listed = vx_app::cache::folders(dir / "cache");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].last_used, folder_time);

  vx_app::cache::touch(job);
  EXPECT_EQ(text_of(victim), "the user's notes");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(job / "last_used")));
  EXPECT_EQ(fs::file_size(job / "last_used"), 0u);
}

TEST(OwnedFiles, StartUpMakesPrivateFoldersAndStoreWhateverTheUmask) {
  TempDir dir;
  const fs::path data = dir / "data", db = data / "nested" / "vantrel.sqlite";
  fs::create_directories(dir / "cache" / "jobs" / "k");
  std::shared_ptr<vx_app::AppCore> core;
  {
    const mode_t saved = ::umask(0);
    core = start(db, dir / "cache");
    vx_app::cache::touch(dir / "cache" / "jobs" / "k");
    ::umask(saved);
  }
  ASSERT_TRUE(core);
  ASSERT_TRUE(core->db().set_setting("probe", "1"));  // the store is open in WAL mode
  const std::pair<fs::path, mode_t> expected[] = {
      {data, 0700},
      {data / "nested", 0700},
      {db, 0600},
      {fs::path(db.string() + "-wal"), 0600},
      {fs::path(db.string() + "-shm"), 0600},
      {dir / "cache" / "jobs" / "k" / "last_used", 0600},
  };
  for (const auto& [path, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

TEST(OwnedFiles, StartUpSweepsOurStaleTemporariesAndNothingElse) {
  using std::chrono::seconds;
  const seconds old(3600);
  TempDir dir;
  const fs::path data = dir / "data", cache = dir / "cache";
  const fs::path gone[] = {
      data / "account.json.4242-0.part",
      data / "projects" / "k" / "review" / "edits.json.4242-1.part",
      data / "imports" / "projects" / "7" / "removed.json.4242-2.part",
      cache / "vantrel-scratch.tmp",
      cache / "jobs" / "k" / "extract" / "audio.flac.part",
  };
  const fs::path kept[] = {
      data / "movie.part",                    // the user's, not one of our names
      data / "settings.json.4242-3.part",     // a write that may still be under way
      dir / "elsewhere" / "x.json.1-1.part",  // outside the owned folders
  };
  for (const auto& p : gone) put(p, "cut off", old);
  for (const auto& p : kept) put(p, "stays", old);
  put(data / "settings.json.4242-3.part", "stays", seconds(0));
  fs::create_symlink(dir / "elsewhere" / "x.json.1-1.part", data / "link.json.4242-4.part");

  auto core = start(data / "vantrel.sqlite", cache);
  ASSERT_TRUE(core);
  for (const auto& p : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (const auto& p : kept) EXPECT_EQ(text_of(p), "stays") << p;
  EXPECT_TRUE(fs::is_symlink(data / "link.json.4242-4.part"));
}

}  // namespace owned_files_test
