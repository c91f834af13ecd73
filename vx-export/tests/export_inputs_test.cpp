// What an export gathers for its outputs: captions outside the rendered
// window, captions of two sources in time order, keyframe times, the main
// clip's keyed amounts and pictures copied beside a timeline.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.hpp"
#include "vx_export/export_inputs.hpp"

namespace export_inputs_test {

namespace ex = vx_jobs::export_;
using vx_jobs::captions::Caption;

Caption at(std::int64_t start, std::string text) {
  Caption c;
  c.start = start;
  c.text = std::move(text);
  return c;
}

std::vector<std::string> texts(const std::vector<Caption>& captions) {
  std::vector<std::string> out;
  for (const Caption& c : captions) out.push_back(c.text);
  return out;
}

TEST(ExportInputs, CaptionsOutsideTheWindow) {
  // At 2 MHz one sample is half a microsecond.
  const std::vector<Caption> captions = {at(3'999'999, "half a microsecond early"),
                                         at(3'999'996, "two microseconds early"),
                                         at(4'000'000, "at the start"),
                                         at(9'999'999, "just inside"),
                                         at(10'000'000, "at the end"),
                                         at(12'000'000, "after")};
  EXPECT_EQ(texts(ex::items_outside_window(captions, 2'000'000, 2.0, 5.0)),
            (std::vector<std::string>{"two microseconds early", "at the end", "after"}));
  // A rate of zero counts as one sample a second rather than dividing by it.
  EXPECT_EQ(texts(ex::items_outside_window({at(3, "a"), at(1, "b")}, 0, 2.0, 5.0)),
            std::vector<std::string>{"b"});
}

TEST(ExportInputs, JoinedCaptionsInStartOrder) {
  EXPECT_EQ(texts(ex::join_captions({at(10, "a"), at(30, "b")}, {at(10, "c"), at(20, "d")})),
            (std::vector<std::string>{"a", "c", "d", "b"}));
  EXPECT_EQ(texts(ex::join_captions({}, {at(5, "only")})), std::vector<std::string>{"only"});
}

TEST(ExportInputs, KeyframeTimesInMicroseconds) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Row {
    std::int64_t sample;
    std::uint32_t rate;
    std::int64_t us;
  };
  for (const Row& row : std::vector<Row>{{48000, 48000, 1'000'000},
                                         {1, 44100, 22},
                                         {3, 0, 3'000'000},
                                         {kMax / 1'000'000, 1, kMax / 1'000'000 * 1'000'000},
                                         {kMax / 1'000'000 + 1, 1, 0}}) {
    EXPECT_EQ(ex::keyframe_time_us(row.sample, row.rate), row.us) << row.sample << " " << row.rate;
  }
}

TEST(ExportInputs, HalfOfThePositiveAmounts) {
  using Pairs = std::vector<std::pair<std::int64_t, double>>;
  EXPECT_EQ(ex::half_positive_amounts({{1, 2.0}, {2, 0.0}, {3, -1.0}, {4, std::nan("")}, {5, 0.5}}),
            (Pairs{{1, 1.0}, {5, 0.25}}));
}

class CopyPictures : public support::TempDir {};

TEST_F(CopyPictures, CopiesEachAsMovAndStopsAtTheFirstFailure) {
  support::write(dir_ / "a.bin", "first picture");
  support::write(dir_ / "b.bin", "second picture");
  std::filesystem::create_directory(dir_ / "out");
  auto copied =
      ex::copy_pictures({{"intro", dir_ / "a.bin"}, {"merged 1", dir_ / "b.bin"}}, dir_ / "out");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, (std::vector<std::filesystem::path>{dir_ / "out" / "intro.mov",
                                                         dir_ / "out" / "merged 1.mov"}));
  EXPECT_EQ(support::read(dir_ / "out" / "merged 1.mov"), "second picture");

  auto failed = ex::copy_pictures(
      {{"x", dir_ / "a.bin"}, {"gone", dir_ / "missing.bin"}, {"y", dir_ / "b.bin"}}, dir_ / "out");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "copying the gone picture: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "y.mov"));
}

}  // namespace export_inputs_test
