// The word and slot steps of graphic filling and of keeping a graphic clip
// current.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_files.hpp"
#include "vx_layers/graphic_texts.hpp"

namespace graphic_texts_test {

namespace gf = vx_jobs::graphic_fill;
using job_files::TempDir;

gf::Word word(std::string text, std::int64_t start = 0, std::int64_t end = 0) {
  gf::Word w;
  w.text = std::move(text);
  w.start.value = start;
  w.end.value = end;
  return w;
}

std::vector<std::string> texts_of(const std::vector<gf::Word>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.text);
  return out;
}

TEST(GraphicTexts, TrimmedSpokenAndMatchTexts) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"—hello,", "hello"}, {"$5", "$5"}, {"50%.", "50%"}, {"don't", "don't"},
      {"«Été»", "Été"},     {"...", ""},  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::trimmed(c.text), c.want) << c.text;

  const std::vector<gf::Word> words = {word(" Big\u00a0"), word("—"), word("Wins!"), word("\t")};
  EXPECT_EQ(gf::word_texts(words), (std::vector<std::string>{"Big", "Wins"}));
  EXPECT_EQ(gf::spoken_texts(words), (std::vector<std::string>{"Big", "—", "Wins!"}));
  EXPECT_EQ(gf::match_texts(words), (std::vector<std::string>{"big", "", "wins", ""}));
}

TEST(GraphicTexts, NeighboursOfTheKeyWordAndTheWordsBehindThem) {
  const std::vector<gf::IndexedText> before = {{0, "very"}, {2, "fast"}, {3, "cars"}};
  EXPECT_EQ(gf::texts_before(before, 2), (std::vector<std::string>{"cars", "fast"}));
  EXPECT_EQ(gf::in_spoken_order(gf::texts_before(before, 2)),
            (std::vector<std::string>{"fast", "cars"}));
  EXPECT_EQ(gf::texts_before(std::span(before).first(1), 2), (std::vector<std::string>{"very"}));
  EXPECT_TRUE(gf::texts_before({}, 2).empty());
  EXPECT_EQ(gf::texts_after(before, 2), (std::vector<std::string>{"very", "fast"}));
  EXPECT_EQ(gf::texts_after(before, 5).size(), 3u);

  const std::vector<gf::Word> words = {word("very", 0, 10), word("really", 10, 20),
                                       word("fast", 20, 30), word("cars", 30, 40)};
  EXPECT_EQ(texts_of(gf::words_at_indices(before, words)),
            (std::vector<std::string>{"very", "fast", "cars"}));
  EXPECT_EQ(texts_of(gf::first_words_at_indices(before, words, 2)),
            (std::vector<std::string>{"very", "fast"}));
  const std::pair<std::size_t, std::size_t> ranges[] = {{1, 3}, {3, 4}};
  EXPECT_EQ(gf::item_starts(ranges, words), (std::vector<std::int64_t>{10, 30}));
  // Ends exactly at the start, starts exactly at the end: neither is taken.
  EXPECT_EQ(texts_of(gf::words_overlapping(words, 10, 20)),
            (std::vector<std::string>{"really", "fast"}));
  EXPECT_EQ(texts_of(gf::words_overlapping(words, 15, 1)), (std::vector<std::string>{"really"}));
}

TEST(GraphicTexts, ListItemBudget) {
  EXPECT_EQ(gf::item_budget(90, 4), 19u);
  EXPECT_EQ(gf::item_budget(90, 12), 8u);
  EXPECT_EQ(gf::item_budget(90, 40), 8u);
  EXPECT_EQ(gf::item_budget(200, 2), 97u);
}

using GraphicFingerprints = TempDir;

TEST_F(GraphicFingerprints, PictureSlotsChangeWithTheirFiles) {
  const auto logo = (dir_ / "logo.png").string(), photo = (dir_ / "photo.jpg").string();
  job_files::put(logo, "png");
  job_files::put(photo, "jpeg!");
  const std::map<std::string, std::string> slots = {
      {"log", logo},    {"logo", logo},    {"logo_2", logo + " | " + photo},
      {"image", photo}, {"images", photo}, {"title", logo}};
  const auto before = vx_jobs::graphics::source_fingerprints(slots);
  ASSERT_EQ(before.size(), 4u);  // image, logo, and the two of logo_2
  EXPECT_TRUE(before[0].starts_with(photo + ":5:"));
  EXPECT_TRUE(before[1].starts_with(logo + ":3:"));
  EXPECT_TRUE(before[2].starts_with(logo + ":3:"));
  EXPECT_TRUE(before[3].starts_with(photo + ":5:"));
  EXPECT_EQ(vx_jobs::graphics::source_fingerprints(slots), before);

  job_files::put(logo, "a new logo");
  EXPECT_NE(vx_jobs::graphics::source_fingerprints(slots)[1], before[1]);
  EXPECT_EQ(vx_jobs::graphics::source_fingerprints({{"image", "/nowhere/x.png"}}),
            (std::vector<std::string>{"/nowhere/x.png:-:-"}));
}

}  // namespace graphic_texts_test
