#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vx_core/redact.hpp"

namespace vx_core::redact {
void PrintTo(const Span& s, std::ostream* os) {
  *os << "[" << s.start << ", " << s.end << ")";
}
}  // namespace vx_core::redact

namespace redact_paths_test {

using vx_core::redact::name_spans;
using vx_core::redact::names_an_app_file;
using vx_core::redact::Span;
using vx_core::redact::without_app_paths;
using vx_core::redact::without_paths;

std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i % 2 ? ' ' : 'x';
  return s;
}

TEST(NameSpans, FindsPathsAndFileNames) {
  struct Case {
    std::string text;
    std::vector<Span> spans;
  } cases[] = {
      {"~/Movies/a.mov", {{0, 14}}},
      {"~a/b and x/y", {}},                            // "~" without "/", "/" after a letter
      {"abc/def.mov", {{4, 11}}},                      // only the file name
      {"see (/tmp/x y.mov) now", {{5, 17}}},           // ends before ")", spaces belong
      {"open file:///Users/me/clip.mp4", {{22, 30}}},  // a URL starts no path
      {"clip.MOV: cannot open", {{0, 8}}},             // leading name, case-insensitive
      {"my clip.mov: gone", {{0, 11}}},                // leading name holds the file name
      {"x=/a/b:c/d: rest", {{2, 10}}},                 // ":" ends a path only before a space
      {"\"/a/b\" and '/c/d'\n/e", {{1, 5}, {12, 16}, {18, 20}}},
      {"a.mp4b.mov c.jpeg.txt", {{0, 10}, {11, 21}}},
      {"report.docx and notes.txt", {{16, 25}}},
      {"/tmp/vantrel-1/clip.mov", {{0, 23}}},  // path and file name merged
      {"\u00e9t\u00e9.wav (\u00fcber/x.mp3)", {{0, 9}, {17, 22}}},
  };
  for (auto& c : cases) EXPECT_EQ(name_spans(c.text), c.spans) << c.text;
}

TEST(NameSpans, LeadingNameUpTo200Characters) {
  // Spaces keep the bare-file-name expression to the last word.
  auto at_limit = words(199) + "\u00e9.mov: gone";  // 200 characters, 201 bytes
  EXPECT_EQ(name_spans(at_limit), (std::vector<Span>{{0, 205}}));
  auto too_long = words(201) + ".mov: gone";
  EXPECT_EQ(name_spans(too_long), (std::vector<Span>{{200, 205}}));
}

TEST(WithoutPaths, CutsPathsToTheirLastComponent) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Could not open /Users/me/Movies/My Clip.mov because it moved",
       "Could not open My Clip.mov because it moved"},
      {"in '/tmp/folder/' and \"/x/y.wav\"", "in 'folder' and \"y.wav\""},
      {"only (/) here", "only () here"},
      {"~/notes: saved", "notes: saved"},
      {"clip.mov is missing", "clip.mov is missing"},
      {"no paths at all", "no paths at all"},
  };
  for (auto& c : cases) {
    auto r = without_paths(c.in);
    EXPECT_EQ(r.view(), c.out) << c.in;
    EXPECT_EQ(r.changed(), c.in != c.out) << c.in;
  }
  std::string bare = "clip.mov is missing";
  EXPECT_EQ(without_paths(bare).view().data(), bare.data());
}

TEST(AppFolders, NamedOnMacOsAndLinux) {
  struct Case {
    const char* text;
    bool names;
  } cases[] = {
      {"/Users/me/Library/Caches/morvane/a.wav", true},
      {"x=/Users/me/Library/Application Support/Morvane/db", true},
      {"'/private/var/tmp/x'", true},
      {"/var/folders/ab/T/vantrel-1", true},
      {"/tmp/vantrel-2/y.mov", true},
      {"/home/me/.cache/morvane/proxy.mp4", true},
      {"/home/me/.local/share/morvane/jobs.db", true},
      {"/home/me/Videos/talk.mov", false},
      {"file:///tmp/x.mov", false},  // not a path span
      {"no path", false},
  };
  for (auto& c : cases) EXPECT_EQ(names_an_app_file(c.text), c.names) << c.text;
}

TEST(WithoutAppPaths, LeavesOutOwnFoldersAndCutsTheRest) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/var/folders/ab/T/vantrel-1/x.wav: No such file or directory", "No such file or directory"},
      {"/home/me/.cache/morvane/x:y still here", ""},
      {"cannot read \"/tmp/a.wav\"", "cannot read \"\""},
      {"\u3000 /Users/me/Library/Caches/a.mov: failed; see /Users/me/b.mov\u00a0",
       "failed; see b.mov"},
      {"  plain words  ", "plain words"},
  };
  for (auto& c : cases) EXPECT_EQ(without_app_paths(c.in), c.out) << c.in;
}

}  // namespace redact_paths_test
