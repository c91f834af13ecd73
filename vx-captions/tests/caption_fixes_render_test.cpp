// The captions an export and the preview draw once the user's fixes and word
// bank are applied: corrected, split, re-typed, hidden, moved and frozen.

#include <gtest/gtest.h>

#include "vx_captions/caption_fixes.hpp"

namespace caption_fixes_render_test {

using vx_jobs::captions::Caption;
namespace fx = vx_jobs::caption_fixes;

// Words 0..3 in keep 0, one second each at 1000 units a second; words 4 and
// 5 in keep 1.
std::vector<Caption> spoken() {
  const char* texts[] = {"NEW", "YORK", "IS", "BIG", "SEE", "YOU"};
  std::vector<Caption> out;
  for (std::uint32_t i = 0; i < 6; ++i) {
    Caption c;
    c.text = texts[i];
    c.start = i * 1000;
    c.end = i * 1000 + 1000;
    c.phrase = i < 4 ? 0 : 1;
    c.spoken_start = i < 4 ? c.start : c.start - 4000;
    c.word = i;
    out.push_back(c);
  }
  return out;
}

// Each shown caption as "text@start-end", own times when it has them.
std::string shown(const fx::Rendered& r) {
  std::string out;
  for (const Caption& c : r.captions) {
    if (!out.empty()) out += ' ';
    out += c.text + "@" + std::to_string(c.shown_start()) + "-" + std::to_string(c.shown_end());
  }
  return out;
}

TEST(FixedCaptions, FixesAndBankInTheirOrder) {
  const auto style = vx_jobs::captions::style("tolvy");  // upper case
  const std::vector<vx_jobs::caption_bank::Entry> bank = {{"new york", "NYC"}, {"york", "Yorkie"}};
  struct Case {
    std::string name;
    fx::CaptionFixes fixes;
    std::vector<vx_jobs::caption_bank::Entry> bank;
    std::string shown;
  };
  fx::CaptionFixes word_fix;
  word_fix.fixes = {{2, ""}, {3, "really huge"}};
  fx::CaptionFixes section;
  section.sections = {{{4, 5}, "later, friend!"}};
  fx::CaptionFixes moved;
  moved.lines = {{0, {3, 500, 500, std::nullopt, std::nullopt, std::nullopt}}};
  fx::CaptionFixes resized;
  resized.lines = {{0, {3, 200, -1500, std::nullopt, std::nullopt, std::nullopt}}};
  fx::CaptionFixes frozen;
  frozen.lines = {
      {4,
       {5, 0, 0, fx::Detached{10000, 12000, {{4, "HEY", 0, 500}, {5, "YOU", 500, 1000}}},
        std::nullopt, std::nullopt}}};
  fx::CaptionFixes protect;
  protect.fixes = {{0, "Newer"}};
  const std::vector<Case> cases = {
      {"nothing to fix",
       {},
       {},
       "NEW@0-1000 YORK@1000-2000 IS@2000-3000 BIG@3000-4000 SEE@4000-5000 YOU@5000-6000"},
      {"the longer heard phrase wins",
       {},
       bank,
       "NYC@0-2000 IS@2000-3000 BIG@3000-4000 SEE@4000-5000 YOU@5000-6000"},
      {"a fixed word is out of the bank's reach; the shorter phrase still matches", protect, bank,
       "NEWER@0-1000 YORKIE@1000-2000 IS@2000-3000 BIG@3000-4000 SEE@4000-5000 YOU@5000-6000"},
      {"an empty fix hides the word; two typed words share its time by letters",
       word_fix,
       {},
       "NEW@0-1000 YORK@1000-2000 REALLY@3000-3600 HUGE@3600-4000 SEE@4000-5000 YOU@5000-6000"},
      {"a re-typed section replaces its keep's words",
       section,
       {},
       "NEW@0-1000 YORK@1000-2000 IS@2000-3000 BIG@3000-4000 LATER@4000-4909 FRIEND@4909-6000"},
      {"a moved line moves its words",
       moved,
       {},
       "NEW@500-1500 YORK@1500-2500 IS@2500-3500 BIG@3500-4500 SEE@4000-5000 YOU@5000-6000"},
      {"a resized line drops what it misses and its ends become shown times",
       resized,
       {},
       "NEW@200-1000 YORK@1000-2000 IS@2000-2500 SEE@4000-5000 YOU@5000-6000"},
      {"a frozen line shows its words where the fix keeps them",
       frozen,
       {},
       "NEW@0-1000 YORK@1000-2000 IS@2000-3000 BIG@3000-4000 HEY@10000-11000 YOU@11000-12000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(fx::render(spoken(), c.bank, c.fixes, style)), c.shown);
  }
}

TEST(FixedCaptions, SectionsSayWhatChanged) {
  const auto style = vx_jobs::captions::style("tolvy");
  fx::CaptionFixes fixes;
  fixes.fixes = {{2, ""}};
  fixes.sections = {{{4, 5}, "later friend"}, {{3, 4}, "stale"}};
  const auto r = fx::render(spoken(), {}, fixes, style);
  ASSERT_EQ(r.sections.size(), 2u);
  const auto& first = r.sections.at(0);
  EXPECT_EQ(first.ids, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(first.text, "NEW YORK IS BIG");  // the hidden word is still listed
  EXPECT_EQ(first.shown, "NEW YORK BIG");
  EXPECT_TRUE(first.edited);
  EXPECT_TRUE(first.partial);  // the stale section touches it
  const auto& second = r.sections.at(1);
  EXPECT_EQ(second.shown, "LATER FRIEND");
  EXPECT_TRUE(second.edited);
  EXPECT_FALSE(second.partial);
  EXPECT_EQ(r.labels.size(), r.captions.size());
}

}  // namespace caption_fixes_render_test
