// The export folder's checks and the names of export files and folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support.hpp"
#include "vx_export/export.hpp"
#include "vx_render/output.hpp"

namespace export_names_test {

namespace ex = vx_jobs::export_;
namespace fs = std::filesystem;

class ExportDest : public support::TempDir {
 protected:
  fs::path cache() const { return dir_ / "cache"; }
};

TEST_F(ExportDest, CreatesMissingFoldersOutsideTheCacheOnly) {
  fs::create_directories(cache());
  EXPECT_TRUE(ex::ensure_dest(dir_ / "out" / "a" / "b", cache()));
  EXPECT_TRUE(fs::is_directory(dir_ / "out" / "a" / "b"));

  const std::string inside = "Choose an export folder outside Vantrel's cache.";
  EXPECT_EQ(ex::ensure_dest(cache(), cache()).error(), inside);
  EXPECT_EQ(ex::ensure_dest(cache() / "x" / "y", cache()).error(), inside);
  EXPECT_FALSE(fs::exists(cache() / "x"));
  // A link outside the cache that leads into it.
  fs::create_directories(cache() / "job");
  fs::create_directory_symlink(cache() / "job", dir_ / "link");
  EXPECT_EQ(ex::ensure_dest(dir_ / "link", cache()).error(), inside);
  EXPECT_EQ(ex::ensure_dest(dir_ / "link" / "new", cache()).error(), inside);
  EXPECT_FALSE(fs::exists(cache() / "job" / "new"));
  // A folder beside the cache whose name starts like it is not inside.
  EXPECT_TRUE(ex::ensure_dest(dir_ / "cache2", cache()));
}

TEST_F(ExportDest, RefusesFilesAndEmptyPathsWithTheirSentences) {
  support::write(dir_ / "file", "x");
  EXPECT_EQ(ex::ensure_dest(dir_ / "file", cache()).error(),
            (dir_ / "file").string() + " isn't a folder.");
  EXPECT_EQ(ex::ensure_dest("", cache()).error(),
            "The export folder : cannot make an empty path absolute");
  EXPECT_EQ(ex::ensure_dest(dir_ / "file" / "sub", cache())
                .error()
                .rfind("Couldn't create the export folder ", 0),
            0u);
  EXPECT_EQ(ex::check_dest(dir_ / "none", cache()).error(),
            "The export folder " + (dir_ / "none").string() + " doesn't exist.");
  // No cache root at all: any creatable folder goes.
  EXPECT_TRUE(ex::ensure_dest(dir_ / "free", dir_ / "no-cache"));
}

TEST_F(ExportDest, RelativeFoldersAreTakenFromTheCurrentFolder) {
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  auto made = ex::ensure_dest("rel/out", cache());
  fs::current_path(before);
  EXPECT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(dir_ / "rel" / "out"));
}

TEST(ExportNames, SafeFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b: c?", "a b c"},
      {"..Launch..", "Launch"},
      {" . . ", "Untitled"},
      {"tab\tand\u00A0nbsp\x7F\u0085end", "tab and nbsp end"},
      {std::string(119, 'x') + " .yz", std::string(119, 'x')},
      {std::string(200, 'e'), std::string(120, 'e')},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ex::safe_file_name(cases[i].first), cases[i].second) << cases[i].first;
  // Characters, not bytes: 130 two-byte letters keep 120 of them.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xC3\xA9";
  std::string kept;
  for (int i = 0; i < 120; ++i) kept += "\xC3\xA9";
  EXPECT_EQ(ex::safe_file_name(wide), kept);
}

TEST(ExportNames, TemplatesFillTheirFields) {
  auto at = std::chrono::system_clock::from_time_t(1772452800);  // 2026-03-02 12:00 UTC
  ::setenv("TZ", "UTC", 1);
  EXPECT_EQ(
      ex::render_name("{name} {mode} {date}", "/v/talk.mov", std::nullopt, "Premiere", "", at),
      "talk Premiere 2026-03-02");
  EXPECT_EQ(ex::render_name("{title}", "/v/talk.mov", "   ", "I", "", at), "talk");
  EXPECT_EQ(ex::render_name("{title} {size}", "/v/talk.mov", "Launch", "I", "", at), "Launch");
  EXPECT_EQ(ex::render_name("{preset}-{title}", "/v/talk.mov", "Launch", "I", "Reels", at),
            "Reels-Launch");
  ::unsetenv("TZ");
  ex::Naming named{
      .title = "Launch", .name = "  My cut  ", .name_template = "{title} {mode}", .preset = ""};
  EXPECT_EQ(ex::output_base(named, "/v/talk.mov", "I"), "My cut");
  named.name = "...";
  EXPECT_EQ(ex::output_base(named, "/v/talk.mov", "I"), "Untitled");
  named.name = " ";
  EXPECT_EQ(
      ex::output_base(named, "/v/talk.mov", ex::mode_word(ex::ExportKind::Social, 1080, 1920)),
      "Launch P_1080x1920");
}

// The date follows the zone the clock is in at the moment of the export,
// even when the zone changes while the application runs.
TEST(ExportNames, DateIsTheLocalDayAtTheMomentOfExport) {
  const char* was = std::getenv("TZ");
  std::string saved = was ? was : "";
  auto at = std::chrono::system_clock::from_time_t(1772452800 + 11 * 3600);  // 23:00 UTC
  ::setenv("TZ", "UTC", 1);
  EXPECT_EQ(ex::local_date(at), "2026-03-02");
  ::setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
  EXPECT_EQ(ex::render_name("{date}", "/v/t.mov", "{date}", "", "", at), "2026-03-03");
  ::setenv("TZ", "Pacific/Honolulu", 1);  // UTC-10
  EXPECT_EQ(ex::local_date(at), "2026-03-02");
  EXPECT_EQ(ex::local_date(at - std::chrono::hours(14)), "2026-03-01");
  EXPECT_EQ(ex::local_date(std::chrono::system_clock::from_time_t(-5)), "1970-01-01");
  if (was)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ExportDest, CompanionFoldersTakeTheFirstFreeName) {
  ex::Naming naming{
      .title = "Launch", .name = std::nullopt, .name_template = "{title}", .preset = ""};
  auto sounds = ex::companion_folder(naming, dir_, "/v/talk.mov", ex::Companion::Sounds);
  ASSERT_TRUE(sounds);
  EXPECT_EQ(*sounds, dir_ / "Launch sounds");
  EXPECT_FALSE(fs::exists(*sounds));  // its writer makes it
  fs::create_directory(*sounds);
  support::write(dir_ / "Launch sounds (2)", "a file counts too");
  EXPECT_EQ(*ex::companion_folder(naming, dir_, "/v/talk.mov", ex::Companion::Sounds),
            dir_ / "Launch sounds (3)");
  // Without an explicit name the template alone names the pictures folder.
  naming.name_template = "{title} {mode}";
  auto pictures = ex::companion_folder(naming, dir_, "/v/talk.mov", ex::Companion::Pictures);
  ASSERT_TRUE(pictures);
  EXPECT_EQ(*pictures, dir_ / "Launch pictures");
  EXPECT_TRUE(fs::is_directory(*pictures));
  naming.name = "Cut";
  EXPECT_EQ(*ex::companion_folder(naming, dir_, "/v/talk.mov", ex::Companion::Voiceover),
            dir_ / "Cut voiceover");
}

TEST_F(ExportDest, UniqueNamesSkipTakenFilesPartFilesAndTheSource) {
  using vx_render::output::unique_named_path;
  support::write(dir_ / "talk.mov", "source");
  EXPECT_EQ(*unique_named_path(dir_, dir_ / "talk.mov", "talk", "mov"), dir_ / "talk (2).mov");
  support::write(dir_ / "talk (2).mov.part", "");
  EXPECT_EQ(*unique_named_path(dir_, dir_ / "other.mov", "talk", "mov"), dir_ / "talk (3).mov");
  for (std::string_view bad : {"", ".hidden", "a/b", "a:b"})
    EXPECT_EQ(unique_named_path(dir_, "", bad, "mov").error().message(),
              "[rendering] \"" + std::string(bad) + "\" isn't a usable file name");
}

}  // namespace export_names_test
