// A keyframed property's value, the logo messages and a recording-time field.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vx_jobs/job_helpers.hpp"

namespace job_helpers_test {

namespace kf = vx_animate::keyframes;

TEST(JobHelpers, KeyedValueReadsThePropertysOwnTrack) {
  vx_jobs::layers::Tracks tracks;
  tracks["opacity"] =
      kf::normalized({{0, 0.0, kf::KeyEase::Linear}, {100, 1.0, kf::KeyEase::Linear}});
  tracks["x"] = kf::normalized({{0, 0.25, kf::KeyEase::Hold}, {100, 0.75, kf::KeyEase::Hold}});
  tracks["scale"] = kf::Track{};
  struct Row {
    std::string name;
    std::int64_t at;
    std::optional<double> want;
  };
  const std::vector<Row> rows = {
      {"opacity", 50, 0.5},
      {"opacity", -10, 0.0},
      {"opacity", 500, 1.0},
      {"x", 99, 0.25},
      {"x", 100, 0.75},
      {"scale", 0, std::nullopt},
      {"rotation", 0, std::nullopt},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vx_jobs::layers::keyed_value(tracks, r.name, r.at), r.want) << r.name << r.at;
}

TEST(JobHelpers, LogoMessages) {
  using vx_jobs::logos::logo_copy_read_error;
  using vx_jobs::logos::logo_import_error;
  EXPECT_EQ(logo_copy_read_error("No such file or directory"),
            "the logo's copy couldn't be read: No such file or directory");
  EXPECT_EQ(logo_import_error("/home/me/brand/logo.svg", "no shapes"), "logo.svg: no shapes");
  EXPECT_EQ(logo_import_error("/home/me/bad\xff.png", "not a PNG"),
            "bad\xef\xbf\xbd.png: not a PNG");
  EXPECT_EQ(logo_import_error("/home/me/brand/", "is a folder"), "/home/me/brand/: is a folder");
}

TEST(JobHelpers, RecordingTimeFieldOfTwoCharacters) {
  struct Row {
    std::string field;
    std::optional<int> want;
  };
  const std::vector<Row> rows = {{"07", 7},
                                 {"59", 59},
                                 {"+5", 5},
                                 {"-5", -5},
                                 {"x7", std::nullopt},
                                 {"7", std::nullopt},
                                 {"+-", std::nullopt},
                                 {"123", std::nullopt},
                                 {"-0", 0}};
  for (const auto& r : rows)
    EXPECT_EQ(vx_jobs::combine::two_char_field(r.field), r.want) << r.field;
}

}  // namespace job_helpers_test
