// The user's own files: a damaged one is set aside beside itself with a note
// for the job it belongs to, a missing one is simply absent, and references
// to files in a record's folder survive the folder moving.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "support.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/user_state.hpp"

namespace user_state_test {

namespace fs = std::filesystem;
namespace user_state = vx_jobs::user_state;

class UserState : public support::TempDir {};

// The names beside `file` that it was set aside as, sorted.
std::vector<std::string> kept_names(const fs::path& file) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(file.filename().string() + ".corrupt-")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::ptrdiff_t position(const std::vector<std::string>& notes, std::string_view part) {
  auto it = std::find_if(notes.begin(), notes.end(),
                         [&](const std::string& n) { return n.find(part) != std::string::npos; });
  return it == notes.end() ? -1 : it - notes.begin();
}

TEST_F(UserState, ADamagedFileIsSetAsideWithANoteAndAMissingOneIsJustAbsent) {
  const fs::path job = dir_ / "jobs" / "a";
  const fs::path review = job / "review";
  fs::create_directories(review);
  const fs::path edits = vx_jobs::edits::edits_path(review);

  const auto before = user_state::notes_for(job).size();
  EXPECT_EQ(vx_jobs::edits::load_edits(review), vx_jobs::edits::PlanEdits{});
  EXPECT_EQ(user_state::notes_for(job).size(), before);

  // Twice within a second: the second copy gets its own name.
  support::write(edits, "{");
  EXPECT_EQ(vx_jobs::edits::load_edits(review), vx_jobs::edits::PlanEdits{});
  support::write(edits, "{");
  EXPECT_FALSE(user_state::read<vx_jobs::edits::PlanEdits>(edits));
  EXPECT_FALSE(fs::exists(edits));
  const auto kept = kept_names(edits);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(edits\.json\.corrupt-\d+)"))) << kept[0];
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const std::string& n) {
    return std::regex_match(n, std::regex(R"(edits\.json\.corrupt-\d+-1)"));
  }));
  EXPECT_EQ(support::read(review / kept[0]), "{");

  const auto notes = user_state::notes_for(job);
  const auto first = position(notes, kept[0] + ",");
  ASSERT_GE(first, 0);
  EXPECT_EQ(notes[static_cast<std::size_t>(first)],
            "A saved file couldn't be read and was set aside: edits.json was kept as " + kept[0] +
                ", and it started fresh.");

  // A file that cannot be moved stays where it is, and is still noted.
  const fs::path stuck = dir_ / "locked" / "layers.json";
  fs::create_directories(stuck.parent_path());
  support::write(stuck, "{} {}");
  fs::permissions(stuck.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  user_state::set_aside(stuck, "trailing characters");
  fs::permissions(stuck.parent_path(), fs::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_GE(
        position(user_state::notes_for(job), "layers.json couldn't be read, so it started fresh."),
        0);
  }
}

TEST_F(UserState, AJobSeesItsOwnNotesAndThoseFromOutsideTheJobs) {
  const fs::path a = dir_ / "jobs" / "a" / "review" / "edits.json";
  // A name no other test sets aside: notes from outside the jobs are kept
  // for the whole process.
  const fs::path b = dir_ / "jobs" / "b" / "review" / "sounds.json";
  const fs::path style = dir_ / "data" / "style.json";
  for (const auto& f : {a, b, style}) {
    fs::create_directories(f.parent_path());
    support::write(f, "[");
    user_state::set_aside(f, "unexpected end");
  }
  const auto notes = user_state::notes_for(dir_ / "jobs" / "a");
  const auto own = position(notes, ": edits.json was kept as " + kept_names(a).at(0));
  const auto outside = position(notes, ": style.json was kept as " + kept_names(style).at(0));
  EXPECT_GE(own, 0);
  EXPECT_GT(outside, own);
  EXPECT_LT(position(notes, ": sounds.json was kept as " + kept_names(b).at(0)), 0);
  // A trailing separator names the same job folder.
  EXPECT_EQ(user_state::notes_for(dir_ / "jobs" / "a" / ""), notes);
}

TEST(UserStateNames, ReferencesAreNamesInTheRecordsFolder) {
  EXPECT_EQ(user_state::name_in_folder("/Users/x/take3.wav"), fs::path("take3.wav"));
  EXPECT_EQ(user_state::name_in_folder("/"), fs::path("/"));
  EXPECT_EQ(user_state::in_folder("/jobs/a/voice", "/old/place/take3.wav"),
            fs::path("/jobs/a/voice/take3.wav"));
  EXPECT_EQ(user_state::in_folder("/jobs/a/voice", "take3.wav"),
            fs::path("/jobs/a/voice/take3.wav"));
  EXPECT_EQ(user_state::in_folder("/jobs/a/voice", "/old/place/"), fs::path("/old/place/"));
}

}  // namespace user_state_test
