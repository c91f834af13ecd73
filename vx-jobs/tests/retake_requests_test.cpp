// The retake decision's ranges turned into what the planner and the evidence
// lines read: covered and free words, the narrowed span of a cut, the visual
// events over a range.

#include <gtest/gtest.h>

#include "vx_jobs/retake_requests.hpp"
#include "vx_retake/voice.hpp"

namespace retake_requests_test {

using vx_core::schema::transcript::Word;
using vx_core::schema::visual::VisualKind;
using vx_retake::Label;
using vx_retake::Range;

// Five words whose times overlap their neighbours', as recognisers give them.
std::vector<Word> talk() {
  const std::int64_t times[][2] = {{0, 120}, {100, 220}, {200, 320}, {300, 420}, {500, 600}};
  std::vector<Word> out;
  for (std::uint32_t i = 0; i < 5; ++i) {
    Word w;
    w.i = i;
    w.start = vx_core::time::SampleTime{times[i][0]};
    w.end = vx_core::time::SampleTime{times[i][1]};
    out.push_back(w);
  }
  return out;
}

std::vector<std::uint32_t> numbers(const std::vector<vx_jobs::retake::WordRef>& words) {
  std::vector<std::uint32_t> out;
  for (const auto& w : words) out.push_back(w.get().i);
  return out;
}

TEST(RetakeRequests, CoveredWordsCountOnlyCuttingRanges) {
  struct Case {
    const char* name;
    std::vector<Range> ranges;
    std::set<std::uint32_t> covered;
  } cases[] = {
      {"content adds nothing", {{0, 4, Label::Content, ""}}, {}},
      {"a retake covers both ends", {{1, 2, Label::Retake, ""}}, {1, 2}},
      {"a stumble and a retake join",
       {{0, 0, Label::Stumble, ""}, {3, 4, Label::Retake, ""}},
       {0, 3, 4}},
      {"last below first adds nothing", {{3, 2, Label::Retake, ""}}, {}},
      {"the top word number", {{4294967295u, 4294967295u, Label::Retake, ""}}, {4294967295u}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vx_jobs::retake::covered_words(c.ranges), c.covered) << c.name;
}

TEST(RetakeRequests, ACutStopsAtFreeWords) {
  const auto words = talk();
  const std::vector<Range> ranges = {{1, 2, Label::Retake, ""}};
  const auto free = vx_jobs::retake::free_words(words, vx_jobs::retake::covered_words(ranges));
  EXPECT_EQ(numbers(free), (std::vector<std::uint32_t>{0, 3, 4}));
  EXPECT_EQ(numbers(vx_jobs::retake::overlapping_free_words(free, words[1], words[2])),
            (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(vx_jobs::retake::narrowed_span(free, words[1], words[2]),
            (std::pair<std::int64_t, std::int64_t>{120, 300}));

  // With no free word around it the span runs from the first start to the
  // last end; a free word that only touches the span does not count.
  const auto all_free = vx_jobs::retake::free_words(words, {});
  EXPECT_EQ(all_free.size(), words.size());
  const std::vector<vx_jobs::retake::WordRef> far = {std::cref(words[4])};
  EXPECT_EQ(vx_jobs::retake::narrowed_span(far, words[1], words[3]),
            (std::pair<std::int64_t, std::int64_t>{100, 420}));
  Word touching = words[4];
  touching.i = 9;
  touching.start = vx_core::time::SampleTime{420};
  const std::vector<vx_jobs::retake::WordRef> edge = {std::cref(touching)};
  EXPECT_TRUE(vx_jobs::retake::overlapping_free_words(edge, words[1], words[3]).empty());
}

TEST(RetakeRequests, VisualEvidence) {
  const std::map<std::uint32_t, std::vector<VisualKind>> seen = {
      {1, {VisualKind::Intrusion, VisualKind::FaceAway}},
      {3, {VisualKind::FaceAway}},
      {5, {VisualKind::Animal}}};
  EXPECT_EQ(
      vx_jobs::retake::range_visual_kinds(1, 4, seen),
      (std::vector<VisualKind>{VisualKind::Intrusion, VisualKind::FaceAway, VisualKind::FaceAway}));
  EXPECT_TRUE(vx_jobs::retake::range_visual_kinds(4, 3, seen).empty());

  const std::set<VisualKind> every = {VisualKind::Intrusion,   VisualKind::FrameChange,
                                      VisualKind::HandToLens,  VisualKind::FaceAway,
                                      VisualKind::FaceMissing, VisualKind::ExtraPerson,
                                      VisualKind::Animal};
  EXPECT_EQ(vx_jobs::retake::visual_kind_names(every),
            (std::vector<std::string_view>{"animal", "person", "noface", "away", "hand", "jump",
                                           "enter"}));
}

// Word views are measured over their transcript word's window, found by
// number; the envelope is quiet for its first five frames and loud after.
TEST(RetakeRequests, WordLevelsByNumber) {
  std::vector<float> rms(10, -30.0f);
  std::fill(rms.begin() + 5, rms.end(), -10.0f);
  auto w = [](std::uint32_t i, std::int64_t s, std::int64_t e) {
    Word out;
    out.i = i;
    out.start = vx_core::time::SampleTime{s};
    out.end = vx_core::time::SampleTime{e};
    return out;
  };
  std::vector<Word> words = {w(0, 0, 500), w(1, 500, 1000), w(1, 0, 500), w(2, 0, 500),
                             w(3, 0, 500)};
  words[3].aligned_start = words[3].aligned_end = vx_core::time::SampleTime{700};
  words[4].aligned_start = vx_core::time::SampleTime{500};
  words[4].aligned_end = vx_core::time::SampleTime{1000};
  std::vector<vx_retake::WordView> views(5);
  const std::uint32_t numbers[] = {0, 7, 1, 2, 3};
  for (std::size_t k = 0; k < views.size(); ++k) views[k].i = numbers[k];

  const auto quiet = vx_retake::voice::word_level_db(rms, 100, 1, 0, 500);
  const auto loud = vx_retake::voice::word_level_db(rms, 100, 1, 500, 1000);
  ASSERT_TRUE(quiet && loud);
  ASSERT_NE(*quiet, *loud);
  EXPECT_EQ(vx_jobs::retake::word_levels(views, words, rms, 100, 1),
            (std::vector<std::optional<float>>{quiet, std::nullopt, loud, quiet, loud}));
  EXPECT_EQ(vx_jobs::retake::word_levels(views, {}, rms, 100, 1),
            std::vector<std::optional<float>>(5));
  EXPECT_EQ(vx_jobs::retake::word_voicings(views, {}, {}, 16000),
            std::vector<std::optional<float>>(5));
}

}  // namespace retake_requests_test
