// Record files on a real disk: the atomic writer, setting damaged files
// aside, and loading and saving records under the owners' policies.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_records.hpp"
#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_core/schema/transcript_json.hpp"

namespace files_test {

using namespace vx_core;
namespace fs = std::filesystem;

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

}  // namespace files_test
