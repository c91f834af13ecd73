// Which project parts still need their speaker cut out, and the boundaries
// that key the cut-out.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support.hpp"
#include "vx_looks/corner/cutout_parts.hpp"

namespace corner_cutout_parts_test {

namespace fs = std::filesystem;

class CornerCutoutParts : public support::TempDir {};

TEST_F(CornerCutoutParts, PartsToCut) {
  const char* cut_json =
      R"({"frames":2,"fps":[30,1],"faces":[null,[0.25,0.1,0.5,0.4]],"seconds":3.5,"workers":4})";
  // 1: done; 2: description without masks; 3: masks with an unreadable
  // description; 4: an empty folder; 5: masks is a folder.
  support::write(dir_ / "p1" / "cut.json", cut_json);
  support::write(dir_ / "p1" / "masks.mkv", "m");
  support::write(dir_ / "p2" / "cut.json", cut_json);
  support::write(dir_ / "p3" / "cut.json", "{not json");
  support::write(dir_ / "p3" / "masks.mkv", "m");
  fs::create_directories(dir_ / "p4");
  support::write(dir_ / "p5" / "cut.json", cut_json);
  fs::create_directories(dir_ / "p5" / "masks.mkv");
  const std::vector<std::optional<fs::path>> folders = {std::nullopt, dir_ / "p1", dir_ / "p2",
                                                        dir_ / "p3",  dir_ / "p4", dir_ / "p5"};
  EXPECT_EQ(vx_jobs::corner::cutout::parts_to_cut(folders, 0, folders.size()),
            (std::vector<std::size_t>{2, 3, 4, 5}));
  EXPECT_EQ(vx_jobs::corner::cutout::parts_to_cut(folders, 1, 3), (std::vector<std::size_t>{2}));
}

TEST(CornerCutoutBounds, StartsAndEndsInPartOrder) {
  std::vector<vx_jobs::combine::Part> parts(2);
  parts[0].at = {0, 100};
  parts[1].at = {100, 250};
  EXPECT_EQ(vx_jobs::corner::cutout::part_bounds(parts),
            (std::vector<std::int64_t>{0, 100, 100, 250}));
}

}  // namespace corner_cutout_parts_test
