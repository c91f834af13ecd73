// The portrait effect's saved setting and its masks' description.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_looks/portrait.hpp"
#include "vx_looks/portrait_json.hpp"

namespace portrait_test {

using namespace vx_jobs::portrait;
namespace fs = std::filesystem;

TEST(PortraitJson, ReadingRules) {
  using recs::outcome;
  recs::expect_outcomes({
      {&outcome<Setting>, R"({"on":true,"strength":0.5,"x":1})", R"(= {"on":true,"strength":0.5})"},
      {&outcome<Setting>, "[false,1]", R"(= {"on":false,"strength":1.0})"},
      {&outcome<Setting>, R"({"on":true})", "missing field `strength` at line 1 column 11"},
      {&outcome<Setting>, "[true]",
       "invalid length 1, expected struct Setting with 2 elements at line 1 column 6"},
      {&outcome<Made>, R"({"frames":300,"with_person":280,"seconds":4.5})",
       R"(= {"frames":300,"with_person":280,"seconds":4.5})"},
      {&outcome<Made>, R"({"frames":-3,"with_person":0,"seconds":0})",
       "invalid value: integer `-3`, expected usize at line 1 column 12"},
  });
}

using PortraitFiles = support::TempDir;

TEST_F(PortraitFiles, SettingWrittenCompactAndHeldInRange) {
  const fs::path review = dir_ / "review";
  EXPECT_EQ(saved(review), std::nullopt);
  const struct {
    double strength;
    const char* written;
  } cases[] = {{0.45, R"({"on":true,"strength":0.45})"},
               {1.5, R"({"on":true,"strength":1.0})"},
               {-1, R"({"on":true,"strength":0.0})"},
               {std::numeric_limits<double>::quiet_NaN(), R"({"on":true,"strength":0.3})"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(save_setting(review, {true, c.strength}));
    EXPECT_EQ(support::read(review / "portrait.json"), c.written) << c.strength;
  }
  EXPECT_EQ(saved(review), (Setting{true, 0.3}));

  const std::string damaged = R"({"on":true})";
  support::write(review / "portrait.json", damaged);
  EXPECT_EQ(saved(review), std::nullopt);
  EXPECT_EQ(support::set_aside_copy(review / "portrait.json"), damaged);
}

TEST_F(PortraitFiles, MasksAreReadyWithTheirDescriptionAndVideo) {
  const fs::path folder = dir_ / "portrait";
  const Made made{300, 300, 0};
  ASSERT_TRUE(save_made(folder, "k1", made));
  EXPECT_EQ(support::read(folder / "k1.json"), R"({"frames":300,"with_person":300,"seconds":0.0})");
  EXPECT_EQ(ready(folder, "k1"), std::nullopt);
  support::write(folder / "k1.mkv", "masks");
  EXPECT_EQ(ready(folder, "k1"), made);
  support::write(folder / "k1.json", "{}");
  EXPECT_EQ(ready(folder, "k1"), std::nullopt);
  EXPECT_TRUE(fs::exists(folder / "k1.json"));
}

}  // namespace portrait_test
