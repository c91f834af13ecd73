// The callbacks an export hands to its long work: progress bound to a kind,
// the merged clip at a time, ids picked
// from a list, and raw frames fed whole to an encoder.

#include <gtest/gtest.h>

#include "vx_export/export_callbacks.hpp"

namespace export_callbacks_test {

namespace ex = vx_jobs::export_;
using ex::ExportKind;

TEST(ExportCallbacks, ProgressIsBoundToItsKindWholeOrHalved) {
  std::vector<std::pair<ExportKind, double>> seen;
  ex::ExportProgress progress = [&](ExportKind k, double f) { seen.emplace_back(k, f); };
  ex::plain_progress(progress, ExportKind::Social)(0.25);
  ex::first_half_progress(progress, ExportKind::Smart)(0.5);
  ex::second_half_progress(progress, ExportKind::Smart)(0.5);
  ex::plain_progress(nullptr, ExportKind::Social)(0.5);  // no one listens: nothing happens
  EXPECT_EQ(seen,
            (std::vector<std::pair<ExportKind, double>>{
                {ExportKind::Social, 0.25}, {ExportKind::Smart, 0.25}, {ExportKind::Smart, 0.75}}));
}

TEST(ExportCallbacks, TheMergedClipAtATimeIsTheFirstWhoseSpanHoldsIt) {
  const std::vector<ex::MergedSpans> clips = {{"a", {{0, 48000}, {96000, 144000}}},
                                              {"b", {{24000, 120000}}}};
  EXPECT_EQ(ex::merged_clip_at(clips, 48000, 0.5), "a");
  EXPECT_EQ(ex::merged_clip_at(clips, 48000, 1.0), "b");  // a's first span ends there
  EXPECT_EQ(ex::merged_clip_at(clips, 48000, 2.0), "a");
  EXPECT_EQ(ex::merged_clip_at(clips, 48000, 3.0), std::nullopt);
  EXPECT_EQ(ex::merged_clip_at({}, 48000, 0.0), std::nullopt);
}

TEST(ExportCallbacks, NamedIdsAreCollectedWhileLaterIdsMayFollow) {
  const std::vector<std::uint64_t> ids = {2, 5, 9};
  std::vector<std::string> names;
  EXPECT_TRUE(ex::collect_named_id(ids, names, 1, "one"));
  EXPECT_TRUE(ex::collect_named_id(ids, names, 5, "five"));
  EXPECT_FALSE(ex::collect_named_id(ids, names, 9, "nine"));
  EXPECT_EQ(names, (std::vector<std::string>{"five", "nine"}));
  std::vector<std::string> none;
  EXPECT_FALSE(ex::collect_named_id({}, none, 0, "zero"));
  EXPECT_TRUE(none.empty());
}

// An encoder's input that keeps what it is given, or refuses after a while.
class Input final : public vx_media::sidecar::StdinWriter {
 public:
  explicit Input(std::size_t room) : room_(room) {}
  std::error_code write_all(std::string_view bytes) override {
    if (taken.size() + bytes.size() > room_) return std::make_error_code(std::errc::broken_pipe);
    taken += bytes;
    return {};
  }
  std::string taken;

 private:
  std::size_t room_;
};

TEST(ExportCallbacks, TheFrameWriterFeedsWholeFramesAndSaysHowFarItGot) {
  Input input(8);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  ex::FrameWriter write(
      input, [&](std::uint64_t a, std::uint64_t b) { seen.emplace_back(a, b); }, 3);
  EXPECT_TRUE(write(0, "RGBA"));
  EXPECT_TRUE(write(1, "rgba"));
  auto refused = write(2, "RGBA");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "encoding the preview: " + std::make_error_code(std::errc::broken_pipe).message());
  EXPECT_EQ(input.taken, "RGBArgba");
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 3}, {2, 3}}));
}

}  // namespace export_callbacks_test
