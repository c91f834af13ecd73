// Carrying explainer slides between word positions of the current edit and
// stored transcript word indices, and tidying the shown slides.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_looks/slide_edit_steps.hpp"

namespace slide_edit_steps_test {

using namespace vx_jobs::slide_edits;
namespace explainer = vx_jobs::explainer;
using Places = std::vector<std::optional<std::size_t>>;

std::vector<ExplainerWord> words_of(std::vector<std::uint32_t> indices) {
  std::vector<ExplainerWord> out;
  for (auto i : indices) out.push_back({i, "w" + std::to_string(i), i * 1000, i * 1000 + 500});
  return out;
}

explainer::Element element_at(std::size_t at, std::vector<std::optional<std::size_t>> items = {}) {
  explainer::Element e;
  e.type = "rows";
  e.appear_word = at;
  e.rows = {"one", "two"};
  e.item_words = std::move(items);
  return e;
}

TEST(SlideEditSteps, StoredWordsArePlacedOnTheSmallestIndexAtOrAbove) {
  // The edit moved words 30..32 before 10..12 and cut 11.
  const auto words = words_of({30, 31, 32, 10, 12, 12});
  struct Row {
    std::uint32_t w;
    std::optional<std::size_t> want;
  };
  const std::vector<Row> rows = {
      {10, 3}, {11, 4}, {12, 4}, {13, 0}, {31, 1}, {32, 2}, {33, std::nullopt}, {0, 3}};
  for (const auto& r : rows) EXPECT_EQ(place_word(words, r.w), r.want) << r.w;

  const std::vector<std::optional<std::uint32_t>> items = {11, std::nullopt, 40, 31, 10};
  EXPECT_EQ(place_word_indices(items, words, 2), (Places{4, std::nullopt, std::nullopt, 2, 3}));
}

TEST(SlideEditSteps, ElementsOutsideTheWordsAreNeitherStoredNorShown) {
  const auto words = words_of({50, 51, 52, 58, 59});
  const std::vector<explainer::Element> shown = {element_at(1, {1, std::nullopt, 4}), element_at(5),
                                                 element_at(3)};
  const auto stored = anchor_elements(shown, words);
  ASSERT_EQ(stored.size(), 2u) << "the element past the end is not stored";
  EXPECT_EQ(stored[0].word, 51u);
  EXPECT_EQ(stored[0].item_words,
            (std::vector<std::optional<std::uint32_t>>{51, std::nullopt, 59}));
  EXPECT_EQ(stored[1].word, 58u);
  EXPECT_EQ(element_word_indices(shown, words), (std::vector<std::uint32_t>{51, 58}));

  // On a later plan that lost word 58 and everything after it, the second
  // element has nowhere to go; the first never shows before its slide.
  const auto later = words_of({49, 50, 51, 52, 53});
  const auto placed = place_elements(stored, later, 3);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].appear_word, 3u);
  EXPECT_EQ(placed[0].rows, shown[0].rows);
  EXPECT_EQ(placed[0].item_words, (Places{3, std::nullopt, std::nullopt}));
}

TEST(SlideEditSteps, SlidesOnOneWordKeepTheFirstAndSplitIndexAligned) {
  std::vector<ShownSlide> pairs;
  for (auto [at, key] : std::vector<std::pair<std::size_t, std::string>>{
           {2, "e1"}, {2, "c7"}, {4, "c9"}, {4, "e2"}, {4, "c10"}, {6, "e3"}}) {
    explainer::Slide s;
    s.appear_word = at;
    s.headline = key;
    pairs.emplace_back(s, Shown{key.front() == 'e', SlideInfo{key, {}, false, false}});
  }
  drop_same_anchor(pairs);
  std::vector<explainer::Slide> slides;
  std::vector<Shown> shown;
  split_shown(std::move(pairs), slides, shown);
  ASSERT_EQ(slides.size(), 3u);
  ASSERT_EQ(shown.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(slides[k].headline, shown[k].info.key);
  EXPECT_EQ(shown[0].info.key, "e1");
  EXPECT_EQ(shown[1].info.key, "c9");
  EXPECT_EQ(shown[2].info.key, "e3");
}

TEST(SlideEditSteps, ClonedElementsAreEqualAndIndependent) {
  std::vector<explainer::Element> elements = {element_at(1, {1}), element_at(2)};
  auto copy = clone_overlay(elements);
  EXPECT_EQ(copy, elements);
  copy[0].rows[0] = "changed";
  EXPECT_EQ(elements[0].rows[0], "one");
}

TEST(SlideEditSteps, StoredSlideSurvivesAReorderedEdit) {
  // A slide stored at word 10 against the first edit, read back from its
  // file and laid over an edit that moved the section of words 30..32 to
  // the front: it shows at word 10, not at the moved word 30.
  recs::TempDir dir;
  const auto first = words_of({10, 11, 12, 30, 31, 32});
  explainer::Slide ai;
  ai.headline = "Mine";
  ai.appear_word = 0;
  ai.elements = {element_at(1)};
  auto content = anchored(ai, first);
  ASSERT_TRUE(content);
  SlideEdits edits;
  edits.now.slides = {SlideEdit{1, std::nullopt, *content, std::nullopt}};
  edits.now.next_id = 2;
  ASSERT_TRUE(save(dir.path(), edits));
  const SlideEdits back = load(dir.path());
  ASSERT_EQ(back, edits);

  const auto reordered = words_of({30, 31, 32, 10, 11, 12});
  explainer::Plan plan;
  plan.grow_at_word = 6;
  auto [shown, info] = overlay(plan, reordered, back);
  ASSERT_EQ(shown.slides.size(), 1u);
  EXPECT_EQ(shown.slides[0].appear_word, 3u);
  ASSERT_EQ(shown.slides[0].elements.size(), 1u);
  EXPECT_EQ(shown.slides[0].elements[0].appear_word, 4u);
  EXPECT_EQ(info[0].key, "e1");
}

}  // namespace slide_edit_steps_test
