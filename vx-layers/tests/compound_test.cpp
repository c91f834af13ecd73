// Merged clips: the files a concat list names, file fingerprints on real
// files, and the pictures placed on a plan's keeps.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_layers/compound.hpp"

namespace compound_test {

using Files = std::vector<std::string>;

TEST(Compound, ConcatListFiles) {
  struct Case {
    const char* list;
    Files files;
  } cases[] = {
      {"file 'a.mov'\nfile 'b c.mov'\n", {"a.mov", "b c.mov"}},
      {"file 'a.mov'\r\nfile 'last.mov'", {"a.mov", "last.mov"}},
      {"ffconcat version 1.0\nfile ''\nduration 2\n", {""}},
      {"file 'it'\\''s.mov'\n", {"it'\\''s.mov"}},
      {"file 'open\nfile x.mov\n FILE 'a'\nfile '", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vx_jobs::compound::concat_list_files(c.list), c.files) << c.list;
}

TEST(Compound, FingerprintsFromMetadata) {
  recs::TempDir dir;
  const auto clip = (dir.path() / "clip.mov").string();
  recs::write_file(clip, "12345");
  const Files paths = {clip, (dir.path() / "missing.mov").string()};
  const auto got = vx_jobs::compound::file_fingerprints(paths);
  ASSERT_EQ(got.size(), 2u);
  const std::string stamped = clip + ":5:";
  EXPECT_TRUE(got[0].starts_with(stamped)) << got[0];
  EXPECT_GT(got[0].size(), stamped.size()) << got[0];
  EXPECT_EQ(got[1], paths[1] + "::");

  // Rewriting the file with other content changes its fingerprint.
  recs::write_file(clip, "123456");
  EXPECT_NE(vx_jobs::compound::file_fingerprints(paths)[0], got[0]);
}

TEST(Compound, PicturesOnTheKeepsTheCompoundShows) {
  using vx_core::time::SampleTime;
  const std::vector<vx_core::schema::plan::Keep> keeps = {
      {SampleTime{0}, SampleTime{100}, 0, 10},
      {SampleTime{200}, SampleTime{300}, 20, 30},
      {SampleTime{400}, SampleTime{500}, 40, 50}};
  const std::vector<std::int64_t> starts = {0, 100, 200};
  // Touches the first keep's end, overlaps the second, misses the third.
  const std::vector<std::pair<std::int64_t, std::int64_t>> spans = {
      {100, 150}, {250, 260}, {290, 400}};
  const auto got =
      vx_jobs::compound::merged_pictures(keeps, starts, spans, "m1.mov", 40, {-3, 4, 640, 360});
  EXPECT_EQ(
      got,
      (std::vector<vx_core::schema::plan::MergedPicture>{{20, 30, "m1.mov", 60, -3, 4, 640, 360}}));
}

}  // namespace compound_test
