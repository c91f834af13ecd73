// The job-folder loaders table: every row's owner gets what its policy says
// from a missing, unreadable, damaged and good file, and damaged files are
// set aside exactly where the policy says.

#include "vx_jobs/loaders.hpp"
#include "loader_walk.hpp"
#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/title_json.hpp"

namespace loaders_test {

using namespace support;
using namespace vx_jobs::loaders;
namespace fs = std::filesystem;

using Loaders = TempDir;

TEST_F(Loaders, EveryRowFollowsItsPolicy) {
  EXPECT_EQ(loader_walk::walk_table(table(), dir_), 24u);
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

  EXPECT_DEATH((void)load<vx_jobs::title::TitleFile>(rows::speech_review, file),
               "not read as that record");
}

// Both readers of the cached warnings move a damaged file aside: the review
// and the analysis stage then go on without warnings, and what the file held
// stays on disk beside it.
TEST_F(Loaders, DamagedWarningsAreSetAside) {
  using Warnings = std::vector<std::string>;
  const fs::path acoustic = dir_ / "acoustic";
  const fs::path warnings = acoustic / "warnings.json";
  const std::string line = "container declares no audio duration; decoded-length check skipped";
  for (const Row* row : {&rows::warnings_review, &rows::warnings_analysis}) {
    SCOPED_TRACE(std::string(row->owner));
    write(warnings, "[\"" + line + "\"]");
    EXPECT_EQ(load<Warnings>(*row, warnings).value(), std::optional(Warnings{line}));

    write(warnings, R"(["a",)");
    EXPECT_EQ(load<Warnings>(*row, warnings).value(), std::optional<Warnings>());
    EXPECT_FALSE(fs::exists(warnings));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(acoustic)) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("warnings.json.corrupt-"));
    EXPECT_EQ(read(aside[0]), R"(["a",)");
    fs::remove(aside[0]);

    // A missing file is no warnings, and nothing is made in its place.
    EXPECT_EQ(load<Warnings>(*row, warnings).value(), std::optional<Warnings>());
    EXPECT_TRUE(fs::is_empty(acoustic));
  }
}

}  // namespace loaders_test
