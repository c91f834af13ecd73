// What the file layer leaves on a real disk beyond the bytes: the modes of
// the files and folders it makes whatever the umask, and the start-up sweep
// of the temporary names that cut-off writes leave behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_records.hpp"
#include "vx_core/files.hpp"

namespace files_owned_test {

namespace fs = std::filesystem;
namespace files = vx_core::files;

class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskFor() { ::umask(saved_); }
  UmaskFor(const UmaskFor&) = delete;
  UmaskFor& operator=(const UmaskFor&) = delete;

 private:
  mode_t saved_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

void put(const fs::path& p, std::string_view text, std::chrono::seconds age) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

class FilesOwned : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VX_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = root / ("vantrel-files-owned-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FilesOwned, SavedRecordsAndTheirFoldersArePrivateUnderAnOpenUmask) {
  {
    UmaskFor open_umask(0);
    ASSERT_TRUE(files::save_json(dir_ / "a" / "b" / "r.json", sample::Marker{}));
    ASSERT_TRUE(files::write_atomic(dir_ / "a" / "b" / "r.json", "{}"));
  }
  EXPECT_EQ(mode_of(dir_ / "a"), 0700u);
  EXPECT_EQ(mode_of(dir_ / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(dir_ / "a" / "b" / "r.json"), 0600u);
}

TEST_F(FilesOwned, ModesFollowTheReachWhateverTheUmask) {
  struct Case {
    mode_t umask;
    files::Reach reach;
    mode_t folder, file;
  };
  const Case cases[] = {
      {0, files::Reach::owner, 0700, 0600},
      {0, files::Reach::everyone, 0755, 0644},
      {077, files::Reach::everyone, 0755, 0644},
      {0277, files::Reach::owner, 0700, 0600},  // even the owner's bits masked
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path top = dir_ / std::to_string(n++);
    {
      UmaskFor mask(c.umask);
      ASSERT_TRUE(files::save_json(top / "in" / "r.json", sample::Marker{}, {}, c.reach));
    }
    EXPECT_EQ(mode_of(top), c.folder) << n;
    EXPECT_EQ(mode_of(top / "in"), c.folder) << n;
    EXPECT_EQ(mode_of(top / "in" / "r.json"), c.file) << n;
  }
  // A folder that exists keeps its mode.
  fs::create_directories(dir_ / "kept");
  fs::permissions(dir_ / "kept", fs::perms(0751));
  ASSERT_TRUE(files::create_folders(dir_ / "kept" / "new"));
  EXPECT_EQ(mode_of(dir_ / "kept"), 0751u);
  EXPECT_EQ(mode_of(dir_ / "kept" / "new"), 0700u);
  // A file in the way is refused with the folder asked for.
  put(dir_ / "file", "x", std::chrono::seconds(0));
  auto refused = files::create_folders(dir_ / "file" / "sub");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating the folder");
  EXPECT_EQ(refused.error().path, dir_ / "file" / "sub");
}

TEST(FilesTemporaryNames, OnlyOurOwnShapesCount) {
  for (const char* yes : {"edits.json.1234-0.part", "a.1-22.part", ".hidden.7-7.part",
                          "vantrel-x.part", "vantrel-cache.tmp"})
    EXPECT_TRUE(files::is_own_temporary(yes)) << yes;
  for (const char* no : {"movie.part", ".1-2.part", "a.12-.part", "a.-3.part", "a.1-2.part.mp4",
                         "a.x-2.part", "a.1-2.partial", "a.1_2.part", "vantrel-.part",
                         "vantrel-notes.txt", "vantrel.sqlite", "my-vantrel-x.tmp"})
    EXPECT_FALSE(files::is_own_temporary(no)) << no;
}

TEST_F(FilesOwned, TheSweepTakesOnlyStaleTemporariesOfOurOwn) {
  using std::chrono::seconds;
  const seconds old(3600), grace(600);
  const fs::path top = dir_ / "owned", outside = dir_ / "outside";
  put(top / "account.json.99-0.part", "cut off", old);
  put(top / "projects" / "k" / "review" / "edits.json.99-1.part", "cut off", old);
  put(top / "vantrel-scratch.tmp", "cut off", old);
  put(top / "settings.json.99-2.part", "being written", seconds(0));
  put(top / "movie.part", "the user's", old);
  put(outside / "target.json.5-5.part", "not ours to remove", old);
  put(outside / "inner" / "deep.json.5-6.part", "not ours to remove", old);
  fs::create_symlink(outside / "target.json.5-5.part", top / "link.json.99-3.part");
  fs::create_directory_symlink(outside / "inner", top / "linked");
  fs::create_directories(top / "folder.1-2.part");

  EXPECT_EQ(files::sweep_temporaries(top, grace), 3u);
  EXPECT_FALSE(fs::exists(top / "account.json.99-0.part"));
  EXPECT_FALSE(fs::exists(top / "projects" / "k" / "review" / "edits.json.99-1.part"));
  EXPECT_FALSE(fs::exists(top / "vantrel-scratch.tmp"));
  EXPECT_TRUE(fs::exists(top / "settings.json.99-2.part"));
  EXPECT_TRUE(fs::exists(top / "movie.part"));
  EXPECT_TRUE(fs::is_symlink(top / "link.json.99-3.part"));
  EXPECT_TRUE(fs::exists(outside / "target.json.5-5.part"));
  EXPECT_TRUE(fs::exists(outside / "inner" / "deep.json.5-6.part"));
  EXPECT_TRUE(fs::is_directory(top / "folder.1-2.part"));
  EXPECT_EQ(files::sweep_temporaries(dir_ / "missing", grace), 0u);
}

}  // namespace files_owned_test
