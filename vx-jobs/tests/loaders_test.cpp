// The job-folder loaders table: every row's owner gets what its policy says
// from a missing, unreadable, damaged and good file, and damaged files are
// set aside exactly where the policy says.

#include <algorithm>
#include <memory>
#include <new>
#include <set>

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/title_json.hpp"

namespace loaders_test {

using namespace support;
using namespace vx_jobs::loaders;
namespace fs = std::filesystem;
namespace record = vx_core::record;

// A default value of a row's record, made and destroyed through its kind.
class Value {
 public:
  explicit Value(const record::Kind& k) : k_(k) {
    p_ = ::operator new(k.ops.size, std::align_val_t(k.ops.align));
    k.ops.construct(p_);
  }
  ~Value() {
    k_.ops.destroy(p_);
    ::operator delete(p_, std::align_val_t(k_.ops.align));
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  void* get() const { return p_; }
  std::string text() const {
    std::string out;
    vx_core::json::Error e;
    EXPECT_TRUE(record::erased::write_text(k_, p_, {}, out, e)) << e.message;
    return out;
  }

 private:
  const record::Kind& k_;
  void* p_;
};

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string describe(const std::expected<bool, LoadError>& got) {
  if (got) return *got ? "record" : "none";
  return "error: " + got.error().text();
}

using Loaders = TempDir;

TEST_F(Loaders, EveryRowFollowsItsPolicy) {
  std::set<const Row*> seen;
  for (const Row* row : table()) {
    SCOPED_TRACE(std::string(row->record) + " for " + std::string(row->owner));
    EXPECT_TRUE(seen.insert(row).second);
    const fs::path file = dir_ / "file.json";
    Value value(row->kind());

    // A good file: the record, whatever the policy.
    const std::string good = value.text();
    write(file, good);
    EXPECT_EQ(describe(erased::load(*row, file, value.get())), "record");
    EXPECT_EQ(value.text(), good);

    // Missing, then a folder where the file should be.
    fs::remove(file);
    const std::string missing = row->policy == Policy::error
                                    ? "error: reading cache " + file.string()
                                : row->policy == Policy::empty ? "record"
                                                               : "none";
    EXPECT_EQ(describe(erased::load(*row, file, value.get())), missing);
    fs::create_directory(file);
    EXPECT_EQ(describe(erased::load(*row, file, value.get())), missing);
    fs::remove(file);

    // Damaged: cut off after its first byte.
    write(file, good.substr(0, 1));
    const auto damaged = describe(erased::load(*row, file, value.get()));
    switch (row->policy) {
      case Policy::absent:
        EXPECT_EQ(damaged, "none");
        EXPECT_EQ(names(dir_), std::vector<std::string>{"file.json"});
        break;
      case Policy::empty:
        EXPECT_EQ(damaged, "record");
        EXPECT_EQ(value.text(), Value(row->kind()).text());
        ASSERT_EQ(names(dir_).size(), 1u);
        EXPECT_TRUE(names(dir_)[0].starts_with("file.json.corrupt-")) << names(dir_)[0];
        break;
      case Policy::set_aside:
        EXPECT_EQ(damaged, "none");
        EXPECT_FALSE(fs::exists(file));
        break;
      case Policy::error:
        EXPECT_EQ(damaged, "error: EOF while parsing " +
                               std::string(good[0] == '[' ? "a list" : "an object") +
                               " at line 1 column 1");
        EXPECT_EQ(names(dir_), std::vector<std::string>{"file.json"});
        break;
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  EXPECT_EQ(seen.size(), 15u);
}

TEST_F(Loaders, TypedLoadsAndKeys) {
  using vx_core::schema::speech::SpeechTrack;
  const fs::path file = dir_ / "acoustic" / "speech_track.json";
  SpeechTrack track;
  track.params_hash = "now";
  ASSERT_TRUE(vx_core::files::save_json(file, track));
  auto is_now = [](const SpeechTrack& t) { return t.params_hash == "now"; };
  auto is_later = [](const SpeechTrack& t) { return t.params_hash == "later"; };
  EXPECT_EQ(load_current<SpeechTrack>(rows::speech_analysis, file, is_now).value(),
            std::optional(track));
  EXPECT_EQ(load_current<SpeechTrack>(rows::speech_analysis, file, is_later).value(),
            std::optional<SpeechTrack>());
  EXPECT_EQ(load<SpeechTrack>(rows::speech_review, file).value(), std::optional(track));

  write(file, "{");
  auto review = load<SpeechTrack>(rows::speech_review, file);
  ASSERT_FALSE(review);
  EXPECT_EQ(review.error(), (LoadError{"EOF while parsing an object at line 1 column 1", {}}));
  EXPECT_EQ(load<SpeechTrack>(rows::speech_compose, file).value(), std::optional<SpeechTrack>());

  auto warnings = dir_ / "acoustic" / "warnings.json";
  write(warnings, R"(["container declares no audio duration; decoded-length check skipped"])");
  EXPECT_EQ(load<std::vector<std::string>>(rows::warnings_review, warnings)->value().size(), 1u);
  write(warnings, R"(["a",)");
  EXPECT_EQ(load<std::vector<std::string>>(rows::warnings_review, warnings)->value(),
            std::vector<std::string>{});

  EXPECT_DEATH((void)load<vx_jobs::title::TitleFile>(rows::speech_review, file),
               "not read as that record");
}

}  // namespace loaders_test
