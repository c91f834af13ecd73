// The logo motion record: read from text and value trees, written with all
// five keys, and limited before use.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_motion/logo_motion_json.hpp"

namespace logo_motion_test {

using vx_motion::logo_motion::LogoMotion;
namespace lm = vx_motion::logo_motion;

TEST(LogoMotionJson, ReadsAndWrites) {
  recs::expect_outcomes({
      {&recs::outcome<LogoMotion>, R"({"entrance":"pop","speed":1})",
       R"(= {"entrance":"pop","from":"left","speed":1.0,"delay":0.0,"easing":"smooth"})"},
      {&recs::outcome<LogoMotion>,
       R"({"speed":3,"entrance":"slide","from":"top","delay":2,"easing":"bounce","x":[1]})",
       R"(= {"entrance":"slide","from":"top","speed":3.0,"delay":2.0,"easing":"bounce"})"},
      {&recs::outcome<LogoMotion>, R"(["wipe","right",0.5])",
       R"(= {"entrance":"wipe","from":"right","speed":0.5,"delay":0.0,"easing":"smooth"})"},
      {&recs::outcome<LogoMotion>, R"({"speed":1})",
       "missing field `entrance` at line 1 column 11"},
      {&recs::outcome<LogoMotion>, R"({"from":"top"})",
       "missing field `entrance` at line 1 column 14"},
      {&recs::outcome<LogoMotion>, R"({"entrance":"fade"})",
       "missing field `speed` at line 1 column 19"},
      {&recs::outcome<LogoMotion>, R"({"entrance":"fade","speed":1,"easing":"ease"})",
       "unknown variant `ease`, expected one of `smooth`, `snappy`, `bounce`, `linear` at line 1 "
       "column 44"},
      {&recs::outcome<LogoMotion>, R"({"entrance":"fade","speed":1,"from":"Left"})",
       "unknown variant `Left`, expected one of `left`, `right`, `top`, `bottom` at line 1 column "
       "42"},
      {&recs::outcome<LogoMotion>, R"({"entrance":"spin","speed":1})",
       "unknown variant `spin`, expected one of `wipe`, `write`, `outline`, `slide`, `pop`, "
       "`fade`, `zoom`, `rise` at line 1 column 18"},
      {&recs::outcome<LogoMotion>, R"(["wipe","left"])",
       "invalid length 2, expected struct LogoMotion with 5 elements at line 1 column 15"},
  });
  auto pretty = vx_core::json::to_json(
      LogoMotion{lm::Entrance::Zoom, lm::From::Bottom, 1.5, 0.25, lm::Easing::Linear});
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*pretty, R"({
  "entrance": "zoom",
  "from": "bottom",
  "speed": 1.5,
  "delay": 0.25,
  "easing": "linear"
})");
}

TEST(LogoMotion, ClampedBeforeUse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double speed, delay, want_speed, want_delay;
  } cases[] = {
      {5, 2, 2, 1.5},   {0.1, -1, 0.5, 0}, {1.25, 0.5, 1.25, 0.5},
      {nan, nan, 1, 0}, {inf, -inf, 1, 0},
  };
  for (const auto& c : cases) {
    const LogoMotion got =
        lm::clamped({lm::Entrance::Pop, lm::From::Top, c.speed, c.delay, lm::Easing::Snappy});
    EXPECT_EQ(got, (LogoMotion{lm::Entrance::Pop, lm::From::Top, c.want_speed, c.want_delay,
                               lm::Easing::Snappy}))
        << c.speed << " " << c.delay;
  }
}

}  // namespace logo_motion_test
