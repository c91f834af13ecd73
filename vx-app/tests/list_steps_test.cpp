#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "vx_app/list_steps.hpp"
#include "vx_core/json.hpp"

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

}  // namespace list_steps_test
