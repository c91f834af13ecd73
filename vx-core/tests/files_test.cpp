// Record files on a real disk: the atomic writer, setting damaged files
// aside, loading and saving records under the owners' policies, the modes of
// what is made whatever the umask, and the sweep of stale temporary names.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "sample_records.hpp"
#include "vx_core/files.hpp"
#include "vx_core/files_through.hpp"
#include "vx_core/log.hpp"
#include "vx_core/schema/transcript_json.hpp"

namespace files_test {

using namespace vx_core;
namespace fs = std::filesystem;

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

void put_aged(const fs::path& p, std::string_view text, std::chrono::seconds age) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VX_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = root / ("vantrel-files-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void put(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string get(const fs::path& p) { return *files::read_all(p); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoPartFile) {
  fs::path f = dir_ / "a.json";
  ASSERT_TRUE(files::write_atomic(f, "one"));
  ASSERT_TRUE(files::write_atomic(f, "two, longer"));
  EXPECT_EQ(get(f), "two, longer");
  EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
  auto missing = files::write_atomic(dir_ / "no-such-folder" / "a.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, "creating .part file");
  EXPECT_EQ(get(f), "two, longer");
}

// Through a fixed temporary name: one left by a cut-off write is written
// over and renamed away; a link in its place is refused and the target
// keeps what it had.
TEST_F(FilesTest, AtomicWriteThroughAFixedTemporaryName) {
  fs::path f = dir_ / "a.json";
  put(dir_ / "a.json.tmp", "left by a write cut off, and longer than the next");
  ASSERT_TRUE(files::write_atomic_through(f, "a.json.tmp", "one"));
  EXPECT_EQ(get(f), "one");
  EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
  fs::create_symlink(dir_ / "elsewhere", dir_ / "a.json.tmp");
  auto linked = files::write_atomic_through(f, "a.json.tmp", "two");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().step, "creating .part file");
  EXPECT_EQ(get(f), "one");
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(FilesTest, SaveAndLoadRoundTrip) {
  using namespace vx_core::schema::transcript;
  Transcript t{{TranscriberId::Whisperx},
               {Word{0, "hi", "", {1}, {2}, {1}, {2}, 0.5, {}, {}, false, 0, 0, false, {}, {}}}};
  fs::path f = dir_ / "transcribe" / "transcript.json";
  ASSERT_TRUE(files::save_json(f, t));
  EXPECT_EQ(get(f).substr(0, 16), "{\n  \"sources\": [");
  EXPECT_NE(get(f).back(), '\n');
  EXPECT_EQ(files::load_json<Transcript>(f), t);
  auto gone = files::load_json<Transcript>(dir_ / "none.json");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().why, files::LoadFailure::Why::missing);
  auto folder = files::load_json<Transcript>(dir_);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().why, files::LoadFailure::Why::unreadable);
}

TEST_F(FilesTest, NonFiniteFloatsAreRefusedBeforeTheFileIsTouched) {
  using namespace vx_core::schema::transcript;
  fs::path f = dir_ / "transcript.json";
  Transcript good{{}, {Word{}}};
  ASSERT_TRUE(files::save_json(f, good));
  Transcript bad = good;
  bad.words.push_back(Word{});
  bad.words[1].confidence = std::nan("");
  auto r = files::save_json(f, bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().step, "checking the record");
  EXPECT_NE(r.error().detail.find("`words[1].confidence`"), std::string::npos) << r.error().detail;
  EXPECT_EQ(files::load_json<Transcript>(f), good);
  // A none written as null reads back as none: optional floats may be non-finite.
  sample::Compounds c;
  c.peak = 1;
  EXPECT_TRUE(files::save_json(dir_ / "c.json", c));
  c.face[2] = INFINITY;
  EXPECT_FALSE(files::save_json(dir_ / "c.json", c));
}

TEST_F(FilesTest, DamagedFilesAreSetAsideOnlyWhenAsked) {
  fs::path f = dir_ / "edits.json";
  put(f, "{");
  auto kept = files::load_json<sample::Marker>(f);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().why, files::LoadFailure::Why::damaged);
  EXPECT_EQ(kept.error().message, "EOF while parsing an object at line 1 column 1");
  EXPECT_EQ(names(), std::vector<std::string>{"edits.json"});

  log::Capture logs;
  auto seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  auto before = seconds();
  auto first = files::load_json<sample::Marker>(f, files::OnDamage::set_aside);
  ASSERT_FALSE(first);
  ASSERT_TRUE(first.error().kept_as);
  std::string kept_name = first.error().kept_as->filename().string();
  EXPECT_EQ(kept_name.rfind("edits.json.corrupt-", 0), 0u) << kept_name;
  EXPECT_EQ(get(*first.error().kept_as), "{");
  EXPECT_FALSE(fs::exists(f));

  put(f, R"({"at":1})");
  auto second = files::load_json<sample::Marker>(f, files::OnDamage::set_aside);
  ASSERT_FALSE(second);
  std::string second_name = second.error().kept_as->filename().string();
  if (seconds() == before) {
    EXPECT_EQ(second_name, kept_name + "-1");
  }
  EXPECT_EQ(names().size(), 2u);
  bool logged = false;
  for (const auto& e : logs.records())
    logged |= e.message == "A saved file couldn't be read and was set aside";
  EXPECT_TRUE(logged);
}

TEST_F(FilesTest, SavedRecordsAndTheirFoldersArePrivateUnderAnOpenUmask) {
  {
    UmaskFor open_umask(0);
    ASSERT_TRUE(files::save_json(dir_ / "a" / "b" / "r.json", sample::Marker{}));
    ASSERT_TRUE(files::write_atomic(dir_ / "a" / "b" / "r.json", "{}"));
  }
  EXPECT_EQ(mode_of(dir_ / "a"), 0700u);
  EXPECT_EQ(mode_of(dir_ / "a" / "b"), 0700u);
  EXPECT_EQ(mode_of(dir_ / "a" / "b" / "r.json"), 0600u);
}

TEST_F(FilesTest, ModesFollowTheReachWhateverTheUmask) {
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
  put(dir_ / "file", "x");
  auto refused = files::create_folders(dir_ / "file" / "sub");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating the folder");
  EXPECT_EQ(refused.error().path, dir_ / "file" / "sub");
}

TEST(FilePlaces, WithinComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
    bool below;
  };
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", true, true},
      {"/a/b", "/a/b", true, false},
      {"/a/b/", "/a/b", true, false},
      {"/a/b", "/a/b/", true, false},
      {"/a/b/c", "/a/b/", true, true},
      {"/a/bc", "/a/b", false, false},
      {"/a/b/../c", "/a/b", false, false},
      {"/a/b/./c", "/a/b", true, true},
      {"/a/c/../b/d", "/a/b", true, true},
      {"/a//b/c", "/a/b", true, true},
      {"/a", "/a/b", false, false},
      {"a/b", "/a", false, false},
      {"a/b", "a", true, true},
      {"/a/b", "", true, true},
      {"", "/a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::within(c.path, c.folder), c.within) << c.path << " in " << c.folder;
    EXPECT_EQ(files::below(c.path, c.folder), c.below) << c.path << " below " << c.folder;
  }
}

TEST(FileTemporaryNames, OnlyOurOwnShapesCount) {
  for (const char* yes : {"edits.json.1234-0.part", "a.1-22.part", ".hidden.7-7.part",
                          "vantrel-x.part", "vantrel-cache.tmp"})
    EXPECT_TRUE(files::is_own_temporary(yes)) << yes;
  for (const char* no : {"movie.part", ".1-2.part", "a.12-.part", "a.-3.part", "a.1-2.part.mp4",
                         "a.x-2.part", "a.1-2.partial", "a.1_2.part", "vantrel-.part",
                         "vantrel-notes.txt", "vantrel.sqlite", "my-vantrel-x.tmp"})
    EXPECT_FALSE(files::is_own_temporary(no)) << no;
}

TEST(FileTemporaryNames, ATemporaryNamesItsTargetAndIsInUseWhileItsWriterRuns) {
  const fs::path target = "/videos/Example.mp4";
  const fs::path a = files::temporary_beside(target), b = files::temporary_beside(target);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), target.parent_path());
  const std::string name = a.filename().string();
  EXPECT_TRUE(files::is_own_temporary(name));
  EXPECT_EQ(files::temporary_target(name), std::optional<std::string_view>("Example.mp4"));
  EXPECT_TRUE(files::temporary_in_use(name));

  // A writer that has ended: its temporaries are left over for good.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  const std::string left = "Example.mp4." + std::to_string(ended) + "-3.part";
  EXPECT_EQ(files::temporary_target(left), std::optional<std::string_view>("Example.mp4"));
  EXPECT_FALSE(files::temporary_in_use(left));
  // The first process runs as long as the system does.
  EXPECT_TRUE(files::temporary_in_use("Example.mp4.1-3.part"));

  for (const char* other : {"Example.mp4.part", "vantrel-x.part", "Example.mp4.1-x.part"}) {
    EXPECT_FALSE(files::temporary_target(other)) << other;
    EXPECT_FALSE(files::temporary_in_use(other)) << other;
  }
}

TEST_F(FilesTest, TheSweepTakesOnlyStaleTemporariesOfOurOwn) {
  using std::chrono::seconds;
  const seconds old(3600), grace(600);
  const fs::path top = dir_ / "owned", outside = dir_ / "outside";
  put_aged(top / "account.json.99-0.part", "cut off", old);
  put_aged(top / "projects" / "k" / "review" / "edits.json.99-1.part", "cut off", old);
  put_aged(top / "vantrel-scratch.tmp", "cut off", old);
  put_aged(top / "settings.json.99-2.part", "being written", seconds(0));
  put_aged(top / "movie.part", "the user's", old);
  put_aged(outside / "target.json.5-5.part", "not ours to remove", old);
  put_aged(outside / "inner" / "deep.json.5-6.part", "not ours to remove", old);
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

  // A folder its owner cleans by its own rule is not walked again.
  put_aged(top / "jobs" / "j1" / "arrays.vxf.7-1.part", "the jobs' own", old);
  put_aged(top / "late.json.7-2.part", "cut off", old);
  EXPECT_EQ(files::sweep_temporaries(top, grace, top / "jobs"), 1u);
  EXPECT_TRUE(fs::exists(top / "jobs" / "j1" / "arrays.vxf.7-1.part"));
  EXPECT_FALSE(fs::exists(top / "late.json.7-2.part"));
}

}  // namespace files_test
