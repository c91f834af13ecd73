// The saved Corner geometry: the record, its file per layer key, and a file
// that does not read being set aside.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/edits/corner.hpp"
#include "vx_app/edits/corner_json.hpp"

namespace corner_geometry_test {

using namespace vx_app::corner;
namespace fs = std::filesystem;

TEST(CornerGeometryJson, ReadingRules) {
  using recs::outcome;
  recs::expect_outcomes({
      {&outcome<SavedGeometry>,
       R"({"side":"left","side_auto":"right","touch":[0.1,0.4],"takes":[0,120,300],)"
       R"("lock_bounds":[0,300],"xf":[{"s":1,"tx":0,"ty":0}]})",
       R"(= {"side":"left","side_auto":"right","touch":[0.1,0.4],"takes":[0,120,300],)"
       R"("lock_bounds":[0,300],"xf":[{"s":1.0,"tx":0.0,"ty":0.0,"base":0.6}]})"},
      {&outcome<SavedGeometry>,
       R"({"side":"center","side_auto":"left","touch":[0,0],"takes":[],"lock_bounds":[],"xf":[]})",
       "unknown variant `center`, expected one of `left`, `right`, `centre` at line 1 column 16"},
      {&outcome<SavedGeometry>,
       R"({"side":"left","side_auto":"left","touch":[0.1],"takes":[],"lock_bounds":[],"xf":[]})",
       "invalid length 1, expected an array of length 2 at line 1 column 47"},
      {&outcome<SavedGeometry>,
       R"({"side":"left","side_auto":"left","touch":[0.1,0.2,0.3],"takes":[],"lock_bounds":[],)"
       R"("xf":[]})",
       "trailing characters at line 1 column 52"},
      {&outcome<SavedGeometry>,
       R"({"side":"left","side_auto":"left","touch":[0,0],"takes":[-1],"lock_bounds":[],"xf":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 59"},
      {&outcome<SavedGeometry>, R"({"side":"left","side_auto":"left","touch":[0,0],"takes":[]})",
       "missing field `lock_bounds` at line 1 column 59"},
      {&outcome<SavedGeometry>, R"(["left","left",[0,0],[],[]])",
       "invalid length 5, expected struct SavedGeometry with 6 elements at line 1 column 27"},
  });
}

TEST(CornerGeometryFiles, SavedCompactPerLayerKey) {
  recs::TempDir dir;
  const fs::path corner = dir.path() / "corner";
  EXPECT_EQ(geometry_path(corner, "abc-at12-at3"), corner / "geometry_abc.json");
  EXPECT_EQ(geometry_path(corner, "abc"), corner / "geometry_abc.json");
  EXPECT_EQ(load_user_file(corner, "abc"), std::nullopt);

  const SavedGeometry plain{Side::Left, Side::Left, {0, 0}, {0, 10}, {0, 10}, {}};
  ASSERT_TRUE(save_user_file(corner, "abc-at5", plain));
  EXPECT_EQ(recs::read_file(corner / "geometry_abc.json"),
            R"({"side":"left","side_auto":"left","touch":[0.0,0.0],"takes":[0,10],)"
            R"("lock_bounds":[0,10],"xf":[]})");
  EXPECT_EQ(load_user_file(corner, "abc-at9"), plain);

  const std::string damaged = R"({"side":"center"})";
  recs::write_file(corner / "geometry_abc.json", damaged);
  EXPECT_EQ(load_user_file(corner, "abc"), std::nullopt);
  EXPECT_FALSE(fs::exists(corner / "geometry_abc.json"));
  bool kept = false;
  for (const auto& e : fs::directory_iterator(corner))
    kept = kept || recs::read_file(e.path()) == damaged;
  EXPECT_TRUE(kept);
}

}  // namespace corner_geometry_test
