// The user's slide edits: their file, laid over the AI's explainer plan as
// words are cut and restored, and their corrections.

#include <gtest/gtest.h>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/slide_edits.hpp"

namespace slide_edits_test {

using namespace vx_jobs::slide_edits;
namespace explainer = vx_jobs::explainer;
namespace fs = std::filesystem;

// Word numbers 50 to 60 with 55, 56 and 57 cut.
std::vector<ExplainerWord> words() {
  std::vector<ExplainerWord> out;
  for (std::uint32_t i = 50; i <= 60; ++i)
    if (i < 55 || i > 57) out.push_back({i, "w" + std::to_string(i), i * 1000, i * 1000 + 500});
  return out;
}

explainer::Slide ai_slide(std::size_t at, std::string headline) {
  explainer::Slide s;
  s.label = "Part";
  s.headline = std::move(headline);
  s.appear_word = at;
  explainer::Element e;
  e.type = "tags";
  e.appear_word = at + 1;
  e.tags = {"a", "b"};
  e.item_words = {at + 1, std::nullopt};
  s.elements = {e};
  return s;
}

explainer::Plan ai_plan() {
  explainer::Plan p;
  p.shrink_at_word = 1;
  p.grow_at_word = 7;
  p.slides = {ai_slide(1, "First"), ai_slide(3, "Second")};
  return p;
}

SlideEdit user_slide(std::uint32_t id, std::uint32_t word, std::optional<std::uint32_t> from) {
  SlideEdit u;
  u.id = id;
  u.from = from;
  u.slide.word = word;
  u.slide.headline = "Mine";
  return u;
}

TEST(SlideEdits, AnchoredByWordNumber) {
  const auto w = words();
  auto c = anchored(ai_slide(3, "Second"), w);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->word, 53u);
  ASSERT_EQ(c->elements.size(), 1u);
  EXPECT_EQ(c->elements[0].word, 54u);
  EXPECT_EQ(c->elements[0].item_words,
            (std::vector<std::optional<std::uint32_t>>{54u, std::nullopt}));
  EXPECT_FALSE(anchored(ai_slide(8, "Gone"), w));
}

TEST(SlideEdits, OverlayHidesReplacesAndOrders) {
  const auto w = words();
  SlideEdits e;
  // At 57, which was cut: anchors at the position of 58. Replaces the AI
  // slide at 53 from a slide that is still in the plan.
  e.slides = {user_slide(4, 57, std::nullopt), user_slide(5, 53, 53),
              user_slide(6, 60, std::nullopt)};
  auto [shown, info] = overlay(ai_plan(), w, e);
  ASSERT_EQ(shown.slides.size(), 3u);
  EXPECT_EQ(info[0].key, "c51");
  EXPECT_EQ(info[1].key, "e5");
  EXPECT_TRUE(info[1].can_reset);
  EXPECT_EQ(info[2].key, "e4");
  EXPECT_FALSE(info[2].can_reset);
  EXPECT_EQ(shown.slides[2].appear_word, 5u);
  EXPECT_EQ(shown.slides[2].number, 3u);
  // The slide at 60 lies after the grow point (position 7): kept, not shown.
  EXPECT_EQ(shown.shrink_at_word, 1u);
  EXPECT_EQ(shown.grow_at_word, 7u);

  // A deleted AI slide stays deleted; with nothing shown the plan's own
  // points stand, grow at least one past shrink.
  SlideEdits gone;
  gone.deleted = {51, 53};
  auto plan = ai_plan();
  plan.grow_at_word = 0;
  auto [none, none_info] = overlay(plan, w, gone);
  EXPECT_TRUE(none.slides.empty());
  EXPECT_TRUE(none_info.empty());
  EXPECT_EQ(none.shrink_at_word, 1u);
  EXPECT_EQ(none.grow_at_word, 2u);
}

TEST(SlideEdits, Differences) {
  SlideContent a;
  a.word = 53;
  a.headline = "H";
  ElementEdit el;
  el.type = "tags";
  el.word = 54;
  a.elements = {el};
  auto moved = a;
  moved.word = 54;
  EXPECT_EQ(differences(a, moved), std::vector<std::string>{"timing"});
  auto changed = a;
  changed.label = "L";
  changed.accent_word = "H";
  changed.elements[0].tags = {"x"};
  EXPECT_EQ(differences(a, changed), (std::vector<std::string>{"label", "accent", "elements"}));
  EXPECT_TRUE(differences(std::nullopt, a).empty());

  const auto w = words();
  SlideSource src{"b3", "talk.mov", w, 1000, {}};
  auto c = correction(src, "set", a, changed);
  EXPECT_EQ(c.action, vx_jobs::corrections::Action::Slide);
  EXPECT_EQ(c.words, (std::array<std::uint32_t, 2>{53, 53}));
  EXPECT_EQ(c.text, "H");
  EXPECT_EQ(c.start_s, 53.0);
  EXPECT_EQ(c.app.source, "explainer-plan-v2");
  ASSERT_TRUE(c.slide);
  EXPECT_EQ(c.slide->find("op")->as_string(), "set");
  EXPECT_EQ(c.slide->find("changed")->as_array().size(), 3u);
  auto deleted = correction(src, "delete", a, std::nullopt);
  EXPECT_TRUE(deleted.slide->find("now")->is_null());
}

class SlideFile : public job_files::TempDir {};

TEST_F(SlideFile, SavedLoadedAndRemovedWhenEmpty) {
  const fs::path review = dir_ / "review";
  EXPECT_EQ(load(review), SlideEdits{});
  SlideEdits e;
  e.slides = {user_slide(0, 53, 53)};
  e.slides[0].claude = e.slides[0].slide;
  e.deleted = {51};
  e.next_id = 1;
  e.undo = {Step{Snapshot{}, "c-1"}};
  ASSERT_TRUE(save(review, e));
  EXPECT_EQ(load(review), e);
  const auto text = job_files::get(path(review));
  EXPECT_NE(text.find("\"grow\": null"), std::string::npos);
  EXPECT_EQ(text.find("\"slides\""), text.find('"'));

  ASSERT_TRUE(save(review, SlideEdits{}));
  EXPECT_FALSE(fs::exists(path(review)));

  // A damaged file reads as no edits and is set aside, not lost.
  job_files::put(path(review), "{\"slides\": [");
  EXPECT_EQ(load(review), SlideEdits{});
  EXPECT_FALSE(fs::exists(path(review)));
  std::size_t kept = 0;
  for (const auto& f : fs::directory_iterator(review))
    kept += f.path().filename().string().starts_with("slides.json");
  EXPECT_EQ(kept, 1u);
}

}  // namespace slide_edits_test
