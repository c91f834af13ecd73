#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "vx_acoustic/arrays.hpp"
#include "vx_app/list_steps.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_media/sidecar.hpp"

namespace list_steps_test {

using namespace vx_app::steps;
using vx_app::testing::TempDir;
namespace fs = std::filesystem;

TEST(ListSteps, PhotosAreListedOnceByTheirCanonicalPath) {
  TempDir dir;
  fs::create_directories(dir / "drop" / "inner");
  auto write = [](const fs::path& p, std::string_view bytes) { std::ofstream(p) << bytes; };
  write(dir / "drop" / "a.jpg", "jpeg");
  write(dir / "drop" / "inner" / "b.png", "png");
  write(dir / "drop" / ".hidden.jpg", "jpeg");
  write(dir / "drop" / "empty.jpg", "");
  write(dir / "drop" / "notes.txt", "text");
  fs::create_symlink(dir / "drop" / "a.jpg", dir / "link.jpg");
  auto is_photo = [](const fs::path& p) {
    return p.extension() == ".jpg" || p.extension() == ".png";
  };
  std::vector<fs::path> dropped{dir / "drop" / "a.jpg", dir / "link.jpg", dir / "drop",
                                dir / "missing.jpg"};
  auto photos = photo_files(dropped, is_photo);
  std::vector<fs::path> want{fs::canonical(dir / "drop" / "a.jpg"),
                             fs::canonical(dir / "drop" / "inner" / "b.png")};
  EXPECT_EQ(photos, want);
  EXPECT_EQ(canonical_or_same(dir / "missing.jpg"), dir / "missing.jpg");
  EXPECT_EQ(existing_files(dropped),
            (std::vector<fs::path>{dir / "drop" / "a.jpg", dir / "link.jpg"}));
}

TEST(ListSteps, RowsFoldersItemsAndJoins) {
  vx_app::db::JobRow a, b, c;
  a.id = 1, a.path = "/a.mov";
  b.id = 2, b.path = "/b.mov";
  c.id = 3, c.path = "/a.mov";
  std::vector<vx_app::db::JobRow> rows{a, b, c};
  EXPECT_EQ(row_by_path(rows, "/a.mov")->id, 1);
  EXPECT_FALSE(row_by_path(rows, "/c.mov"));
  auto [edited, rest] = split_edited(rows, [](const auto& r) { return r.id != 2; });
  ASSERT_EQ(edited.size(), 2u);
  EXPECT_EQ(edited[1].id, 3);
  ASSERT_EQ(rest.size(), 1u);

  std::vector<vx_app::cache::JobFolder> folders{{"k1", "/c/k1", {}, 1}, {"k2", "/c/k2", {}, 2}};
  auto idle = idle_folders(folders, {"k1"});
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].key, "k2");

  std::vector<vx_core::json::Value> items{*vx_core::json::parse(R"({"kind":"photo","id":1})"),
                                          *vx_core::json::parse(R"({"kind":"video"})"),
                                          *vx_core::json::parse(R"({"id":2})")};
  ASSERT_EQ(project_photos(items).size(), 1u);

  std::vector<std::pair<std::string, std::int64_t>> placed{
      {"whip", 30}, {"flash", 60}, {"dip", 15}};
  EXPECT_EQ(flash_joins(placed, 30.0), (std::vector<double>{2.0, 0.5}));

  std::vector<std::vector<std::size_t>> groups{{0, 2}, {5, 6}, {1}};
  std::vector<char> values{'a', 'b', 'c'};
  auto picked = index_groups<char>(groups, values);
  EXPECT_EQ(picked, (std::vector<std::vector<char>>{{'a', 'c'}, {'b'}}));
}

TEST(ListSteps, PhotoPiecesAndTheKeepsThatShowThem) {
  using vx_core::schema::plan::Keep;
  auto piece = [](std::optional<std::uint64_t> add, std::int64_t start, std::int64_t end) {
    vx_jobs::combine::Part part;
    part.add = add;
    part.at = {start, end};
    return std::pair{part, vx_jobs::photos::Still{}};
  };
  const std::vector parts{piece(1, 0, 100), piece(2, 100, 200), piece(1, 300, 400),
                          piece(std::nullopt, 400, 500)};
  auto keep = [](std::int64_t a, std::int64_t b) {
    Keep k;
    k.a_in.value = a;
    k.a_out.value = b;
    return k;
  };
  vx_core::schema::plan::EditPlan plan;
  // Two keeps over the second photo end together: the later one shows it.
  plan.keeps = {keep(0, 50), keep(90, 150), keep(120, 150), keep(200, 260)};
  EXPECT_EQ(photo_span(parts, 2, plan), keep(120, 150));
  EXPECT_EQ(photo_span(parts, 1, plan), keep(90, 150));  // over its first piece only
  EXPECT_EQ(photo_span(parts, 9, plan), std::nullopt);
  plan.keeps = {keep(200, 260)};
  EXPECT_EQ(photo_span(parts, 2, plan), std::nullopt);  // touching is not overlapping

  EXPECT_EQ(photo_part_spans(parts, 1),
            (std::vector<std::array<std::int64_t, 2>>{{0, 100}, {300, 400}}));
  const std::vector<std::array<std::int64_t, 2>> spans{{150, 160}, {400, 401}};
  const auto at = photos_at(parts, spans);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].first.add, 2u);
  EXPECT_EQ(at[1].first.add, std::nullopt);

  const std::vector<std::pair<std::string, std::string>> entries{
      {"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}};
  EXPECT_EQ(drop_entry(entries, "a"), (std::vector<std::string>{"2", "4"}));
}

TEST(ListSteps, AddedFilesCarryTheirNamesAndRecordingTimes) {
  TempDir dir;
  ASSERT_TRUE(vx_app::testing::make_media(
      dir / "take.mov", {"-f", "lavfi", "-i", "testsrc=d=0.2:r=10:s=64x48", "-metadata",
                         "creation_time=2024-05-06T12:34:56.000000Z"}));
  const vx_media::sidecar::Sidecar tools("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  const std::vector<fs::path> dropped{dir / "take.mov", dir / "gone.mov", fs::path("/")};
  auto read = [&](const fs::path& p) { return vx_jobs::combine::recorded_at(tools, p); };
  EXPECT_EQ(added_files(dropped, read),
            (std::vector<AddedFile>{{dir / "take.mov", "take.mov", 1714998896.0},
                                    {dir / "gone.mov", "gone.mov", std::nullopt},
                                    {"/", "", std::nullopt}}));
  EXPECT_EQ(added_files(dropped, nullptr)[0], (AddedFile{dir / "take.mov", "take.mov", {}}));
}

TEST(ListSteps, SpeechLevelsOfItemsOnTheJobsRmsArray) {
  TempDir dir;
  // Quiet speech over the first second, loud over the second, at 100 frames
  // a second of 48 kHz audio.
  vx_acoustic::arrays::ArrayFile rms;
  rms.rate = 48'000;
  rms.period = {480, 1};
  rms.values.assign(100, 0.01f);
  rms.values.resize(200, 0.5f);
  const fs::path file = dir / "rms.vxf";
  std::ofstream(file, std::ios::binary) << vx_acoustic::arrays::to_bytes(rms);

  const std::vector<SpokenItem> items{
      {1, std::array<std::int64_t, 2>{0, 48'000}, true, {48'000, 96'000}},   // its own stretch
      {2, std::array<std::int64_t, 2>{0, 48'000}, false, {48'000, 96'000}},  // flag off
      {3, std::array<std::int64_t, 2>{100, 100}, true, {0, 48'000}},         // empty: the other one
      {4, std::nullopt, false, {960'000, 1'000'000}},  // past the array: no level
  };
  const auto levels = speech_levels(file, items);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_FALSE(levels.contains(4));
  EXPECT_LT(levels.at(1), levels.at(2));
  EXPECT_EQ(levels.at(1), levels.at(3));
  EXPECT_TRUE(speech_levels(dir / "missing.vxf", items).empty());
}

TEST(ListSteps, MergedClipsWithWhereTheyPlay) {
  vx_core::schema::plan::EditPlan plan;
  plan.keeps.resize(2);
  for (std::size_t k = 0; k < 2; ++k) {
    plan.keeps[k].a_in.value = static_cast<std::int64_t>(k) * 200;
    plan.keeps[k].a_out.value = plan.keeps[k].a_in.value + 100;
  }
  vx_jobs::layers::Layers doc;
  vx_jobs::layers::Compound shown, gone;
  shown.id = 5;
  shown.name = "Intro";
  shown.clips = {{200, 300}};
  shown.lines = {{1, 2}};
  gone.id = 6;
  gone.clips = {{500, 600}};
  doc.compounds = {shown, gone};
  EXPECT_EQ(merged_extents(doc, plan), (std::vector<MergedExtent>{{shown, {100, 200}}}));
}

TEST(ListSteps, BrollPiecesByTheirLibraryNamesAndTimelineSpans) {
  namespace broll = vx_jobs::corner::broll;
  TempDir dir;
  const fs::path folder = dir / "broll-library";
  vx_jobs::broll_library::Library library;
  vx_jobs::broll_library::Item beach;
  beach.id = "0123456789abcdef01234567";
  beach.name = "Beach at dawn";
  beach.file = "beach.mp4";
  beach.working = "beach-working.mp4";
  library.items = {beach};

  const std::vector<fs::path> paths{folder / "items" / "beach.mp4", folder / "items" / "gone.mp4",
                                    folder / "working" / "." / "beach-working.mp4"};
  EXPECT_EQ(in_library(library, folder, paths), (std::vector<fs::path>{paths[0], paths[2]}));

  auto candidate = [](std::string url) {
    broll::Candidate c;
    c.hd_url = std::move(url);
    return c;
  };
  const std::vector<broll::Candidate> pieces{candidate((folder / "items" / "beach.mp4").string()),
                                             candidate("https://example.com/stock/waves.mov"),
                                             candidate((dir / "mine" / "desk.mp4").string())};
  EXPECT_EQ(broll_names(library, folder, pieces),
            (std::vector<std::string>{"Beach at dawn", "waves.mov", "desk.mp4"}));

  // The middle block shows nothing; the last was moved by the person.
  auto slot = [](std::int64_t start, std::int64_t end, bool fits) {
    broll::SlotPlan s;
    s.slot.start = start;
    s.slot.end = end;
    if (fits) s.picks.push_back(broll::Pick{{}, 0, 5, "", true});
    return s;
  };
  const std::vector<broll::SlotPlan> slots{slot(0, 100, true), slot(100, 200, false),
                                           slot(200, 300, true)};
  broll::Snapshot now;
  now.times[2] = broll::Times{500, 700, 1.5, 1};
  using Span = std::array<std::int64_t, 2>;
  EXPECT_EQ(broll_spans(slots, now),
            (std::vector<std::pair<std::size_t, Span>>{{0, Span{0, 100}}, {2, Span{500, 700}}}));
}

}  // namespace list_steps_test
