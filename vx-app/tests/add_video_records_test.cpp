// The records of videos added to a project: the tolerant lists of the job
// row, the removal stacks on disk, new ids, where a drop joins and bringing a
// removed add back.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "vx_app/media/add_videos_json.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_test/source_dir.hpp"

namespace add_video_records_test {

using namespace vx_app::add_videos;
namespace json = vx_core::json;
namespace fs = std::filesystem;

std::string err(std::string_view text, bool removed = false) {
  if (removed) {
    auto r = json::parse_json_text<Removed>(text);
    return r ? "ok" : r.error().text();
  }
  auto r = json::parse_json_text<Before>(text);
  return r ? "ok" : r.error().text();
}

const char* kAdd = R"({"id":5,"parts":[12],"state":"ready","names":["a.mov"],"seconds":4.5})";

vx_core::schema::plan::EditPlan plan_of(
    std::initializer_list<std::pair<std::int64_t, std::int64_t>> keeps) {
  vx_core::schema::plan::EditPlan p;
  for (auto [a, b] : keeps) p.keeps.push_back({{a}, {b}, 0, 0});
  return p;
}

TEST(ProjectAdds, ListsOfTheJobRow) {
  auto adds = adds_from_text(std::string("[") + kAdd + "]");
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0], (Add{5, std::nullopt, {12}, "ready", false, std::nullopt, {"a.mov"}, 4.5}));
  EXPECT_EQ(to_text(adds),
            R"([{"id":5,"at":null,"parts":[12],"state":"ready","panel":false,"error":null,)"
            R"("names":["a.mov"],"seconds":4.5}])");
  EXPECT_EQ(adds_from_text(to_text(adds)), adds);
  EXPECT_EQ(adds_from_text(std::string("[") + kAdd + ",[6,-3,[],\"failed\",true,\"a: x\",[],0]] \n")
                .at(1),
            (Add{6, -3, {}, "failed", true, "a: x", {}, 0.0}));
  // Whatever does not read whole gives an empty list.
  for (const char* bad :
       {R"([{"id":5,"parts":[12],"state":"ready","names":["a.mov"]}])",
        R"([{"id":5,"at":1.5,"parts":[],"state":"ready","names":[],"seconds":1}])", "[] []", "",
        "{}"})
    EXPECT_TRUE(adds_from_text(std::string_view(bad)).empty()) << bad;
  EXPECT_TRUE(adds_from_text(std::nullopt).empty());

  const std::vector<Before> history{
      {"/p/project.mov", 1234, std::string(64, 'a'), json::Value()},
      {"/p/project-1.mov", 99, std::string(64, 'b'), json::Object{{"keeps", json::Value(3)}}}};
  EXPECT_EQ(to_text(history),
            R"([{"path":"/p/project.mov","size":1234,"blake3":")" + std::string(64, 'a') +
                R"(","summary":null},{"path":"/p/project-1.mov","size":99,"blake3":")" +
                std::string(64, 'b') + R"(","summary":{"keeps":3}}])");
  EXPECT_EQ(history_from_text(to_text(history)), history);
  EXPECT_TRUE(history_from_text(R"([{"path":"p","size":1,"blake3":"b"}])").empty());

  struct Case {
    std::string text;
    bool removed;
    std::string want;
  } cases[] = {
      {R"({"path":"p","size":1,"blake3":"b"})", false,
       "missing field `summary` at line 1 column 34"},
      {R"({"size":1,"blake3":"b","summary":{}})", false,
       "missing field `path` at line 1 column 36"},
      {std::string(R"({"add":)") + kAdd + R"(,"index":0})", true,
       "missing field `plan_step` at line 1 column 87"},
      {std::string(R"({"add":)") + kAdd + R"(,"index":-1,"plan_step":true})", true,
       "invalid value: integer `-1`, expected u64 at line 1 column 87"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.text, c.removed), c.want) << c.text;
}

TEST(ProjectAdds, RemovalStacksOnDisk) {
  const char* base = std::getenv("VX_TEST_TMP");
  const fs::path data = (base ? fs::path(base) : fs::temp_directory_path()) /
                        ("vantrel-app-adds-" + std::to_string(::getpid()));
  fs::remove_all(data);
  const fs::path removed = stack_path(data, 42, Stack::removed);
  EXPECT_EQ(removed, data / "imports" / "projects" / "42" / "removed.json");
  EXPECT_EQ(stack_path(data, 42, Stack::redo),
            data / "imports" / "projects" / "42" / "removed_redo.json");
  EXPECT_TRUE(load_stack(removed).empty());

  const std::vector<Removed> stack{
      {{7, std::nullopt, {31, 32}, "placed", true, std::nullopt, {"a.mov", "b.jpg"}, 7.25},
       1,
       true},
      {{9, 48000, {33}, "ready", false, std::nullopt, {"c.mov"}, 2.0}, 0, false}};
  ASSERT_TRUE(save_stack(removed, stack));
  auto golden = vx_core::files::read_all(vx_test::source_dir() / "golden" / "removed.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(*vx_core::files::read_all(removed), *golden);
  EXPECT_EQ(load_stack(removed), stack);
  std::ofstream(removed) << "[{\"add\":";
  EXPECT_TRUE(load_stack(removed).empty());
  EXPECT_TRUE(fs::exists(removed));
  fs::remove_all(data);
}

TEST(ProjectAdds, NewIds) {
  const auto list = adds_from_text(std::string("[") + kAdd + "]");
  EXPECT_EQ(first_new_id(list, 1700000000000, 2), 1700000000000u);
  EXPECT_EQ(first_new_id(list, 3, 2), 6u);  // the clock went back: highest + 1, + 2
  EXPECT_EQ(first_new_id({}, 0, 1), 0u);
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(first_new_id({}, kMax, 1), kMax);
  EXPECT_EQ(first_new_id({}, kMax, 2), std::nullopt);
  Add last;
  last.id = kMax;
  EXPECT_EQ(first_new_id({last}, 0, 1), std::nullopt);
}

TEST(ProjectAdds, WhereADropJoins) {
  // Keeps of 100 samples starting in the output at 0, 100 and 200; the output
  // ends at 300; the source at 5000.
  const auto plan = plan_of({{1000, 1100}, {2000, 2100}, {3000, 3100}});
  struct Case {
    std::optional<std::int64_t> drop;
    std::int64_t want;
  } cases[] = {
      {0, 1000},   {49, 1000},  {50, 1000},  // halfway: the earlier keep
      {51, 2000},  {250, 3000},              // as far from the last start as from the end
      {251, 5000}, {-40, 1000}, {std::nullopt, 5000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(join_point(plan, c.drop, 5000), c.want) << (c.drop ? *c.drop : -1);
  EXPECT_EQ(join_point(plan_of({}), 0, 5000), 5000);
}

TEST(ProjectAdds, BringingBack) {
  auto adds =
      adds_from_text(R"([[1,null,[],"ready",true,null,[],0],[2,null,[],"ready",true,null,[],0],)"
                     R"([3,null,[],"ready",true,null,[],0]])");
  Removed r{adds[0], 7, false};
  r.add.id = 9;
  bring_back(adds, r);
  ASSERT_EQ(adds.size(), 4u);
  EXPECT_EQ(adds[3].id, 9u);
  r.index = 0;
  r.add.state = "placed";
  bring_back(adds, r);  // the one with the same id leaves first
  ASSERT_EQ(adds.size(), 4u);
  EXPECT_EQ(adds[0].id, 9u);
  EXPECT_EQ(adds[0].state, "placed");
  EXPECT_EQ(adds[3].id, 3u);
}

}  // namespace add_video_records_test
