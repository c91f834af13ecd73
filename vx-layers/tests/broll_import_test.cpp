// What is left after a B-roll import fails half way.

#include <gtest/gtest.h>

#include <string>

#include "job_files.hpp"
#include "vx_layers/broll_library.hpp"

namespace broll_import_test {

using job_files::TempDir;
using vx_jobs::broll_library::undo_failed_import;

using BrollImport = TempDir;

TEST_F(BrollImport, PlacedFileGoesAndTheTextIsRewritten) {
  const auto placed = dir_ / "clip.mp4";
  job_files::put(placed, "half a clip");
  EXPECT_EQ(undo_failed_import(placed, "a/b/a", "a", "xa"), "xa/b/xa");
  EXPECT_FALSE(std::filesystem::exists(placed));
  // Already gone: nothing to remove, the text is still rewritten.
  EXPECT_EQ(undo_failed_import(placed, "1\\2\\3", "\\", "/"), "1/2/3");
  struct Case {
    std::string text, pattern, replacement, want;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"no match", "zz", "y", "no match"},
      {"keep", "", "x", "keep"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(undo_failed_import(placed, c.text, c.pattern, c.replacement), c.want) << c.text;
}

}  // namespace broll_import_test
