#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "vx_app/media/scan.hpp"

namespace scan_test {

namespace fs = std::filesystem;
using vx_app::scan::Skipped;
using vx_app::testing::TempDir;

void write(const fs::path& p, std::string_view content = "data") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << content;
}

TEST(ScanWalk, ClassifiesWhatWasDropped) {
  TempDir dir;
  fs::path d = dir.path() / "drop";
  write(d / "a.mov");
  write(d / ".hidden.mov");
  write(d / "notes.txt");
  write(d / "b.mp4", "");
  write(d / "sub" / "CLIP.MOV");
  write(d / "sub" / "desktop.ini");
  write(d / ".x.mov.icloud");
  write(d / ".y.txt.icloud");
  write(d / ".hiddenfolder" / "inside.mov");
  fs::create_symlink(d / "a.mov", d / "link-to-a.mov");
  fs::create_symlink(d / "sub", d / "link-to-sub");

  auto walked = vx_app::scan::walk({d, d / "a.mov", dir.path() / "missing.mov"});
  std::vector<fs::path> want = {fs::canonical(d / "a.mov"), fs::canonical(d / "sub" / "CLIP.MOV")};
  EXPECT_EQ(walked.candidates, want);
  std::vector<Skipped> skipped = {
      {(d / ".x.mov.icloud").string(),
       "cloud placeholder (iCloud/OneDrive): download it in Finder/Explorer, then add it again",
       true},
      {(d / "b.mp4").string(), "empty file (0 bytes)", false},
      {(d / "notes.txt").string(), "not a supported media extension", false},
      {(dir.path() / "missing.mov").string(),
       "path does not exist (moved, unmounted, or still downloading?)", false},
  };
  EXPECT_EQ(walked.skipped, skipped);
}

TEST(ScanConfirm, KeepsFilesWithPictureOrSound) {
  std::vector<fs::path> candidates;
  for (int i = 0; i < 20; ++i) candidates.push_back("/f" + std::to_string(i));
  auto lister = [](const fs::path& p) -> std::expected<std::string, std::string> {
    int i = std::stoi(p.string().substr(2));
    if (i % 5 == 1) return std::unexpected("Invalid data found when processing input");
    if (i % 5 == 2) return "data\n";
    if (i % 5 == 3) return "  audio  \n";
    return "video\naudio\n";
  };
  auto confirmed = vx_app::scan::confirm(lister, candidates);
  ASSERT_EQ(confirmed.files.size(), 12u);
  EXPECT_EQ(confirmed.files[0], "/f0");
  EXPECT_EQ(confirmed.files[1], "/f3");
  ASSERT_EQ(confirmed.skipped.size(), 8u);
  EXPECT_EQ(confirmed.skipped[0],
            (Skipped{"/f1", "ffprobe cannot read this file (not media, or damaged)", false}));
  EXPECT_EQ(confirmed.skipped[1],
            (Skipped{"/f2", "no audio and no picture: nothing Morvane can edit", false}));
  EXPECT_TRUE(vx_app::scan::confirm(lister, {}).files.empty());
}

}  // namespace scan_test
