// The caption word bank file and its changes.

#include <gtest/gtest.h>

#include <filesystem>

#include "record_support.hpp"
#include "vx_captions/caption_bank_json.hpp"

namespace caption_bank_test {

using namespace vx_jobs::caption_bank;
namespace fs = std::filesystem;

TEST(CaptionBank, Records) {
  struct Case {
    std::string_view text;
    std::string outcome;
  };
  const Case cases[] = {
      {R"({"entries":[]})", "ok"},
      {R"([[["a","b"]]])", "ok"},
      {"{}", "missing field `entries`"},
      {R"({"entries":[{"heard":"a","shown":"b","x":1}]})",
       "unknown field `x`, expected `heard` or `shown`"},
      {R"({"entries":[{"heard":"a"}]})", "missing field `shown`"},
      {R"({"entries":[{"heard":null,"shown":"b"}]})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<BankFile>(c.text), c.outcome) << c.text;
  EXPECT_EQ(path("/data/app.db"), fs::path("/data/caption_word_bank.json"));
  EXPECT_EQ(path("app.db"), fs::path("caption_word_bank.json"));
  EXPECT_EQ(normalize("  Hello,  World! "), "hello world");
  EXPECT_EQ(normalize("..."), "");
}

TEST(CaptionBank, AddReplaceAndRemove) {
  recs::TempDir dir;
  const fs::path file = path(dir.path() / "data" / "app.db");
  EXPECT_TRUE(load(file).empty());

  ASSERT_TRUE(add(file, " Kubernetes, ", " K8s "));
  ASSERT_TRUE(add(file, "vantrel", "Vantrel"));
  ASSERT_TRUE(add(file, "KUBERNETES", "Kubernetes"));
  EXPECT_EQ(load(file), (std::vector<Entry>{{"vantrel", "Vantrel"}, {"kubernetes", "Kubernetes"}}));
  EXPECT_EQ(recs::read_file(file), recs::read_file(recs::golden("caption_word_bank.json")));

  EXPECT_EQ(add(file, "...", "x").error().message, "a word bank entry needs both words");
  EXPECT_EQ(add(file, "x", "  ").error().message, "a word bank entry needs both words");

  const std::string before = recs::read_file(file);
  ASSERT_TRUE(remove(file, "not there"));
  EXPECT_EQ(recs::read_file(file), before);
  ASSERT_TRUE(remove(file, "Vantrel!"));
  EXPECT_EQ(load(file), (std::vector<Entry>{{"kubernetes", "Kubernetes"}}));
}

// A damaged bank read as empty and the next add replaced it, losing every
// entry it held.
TEST(CaptionBank, ADamagedBankIsSetAsideBeforeTheNextAdd) {
  recs::TempDir dir;
  const fs::path file = dir.path() / "caption_word_bank.json";
  const std::string damaged = R"({"entries":[{"heard":"a","shown":"b","x":1}]})";
  recs::write_file(file, damaged);
  ASSERT_TRUE(add(file, "c", "d"));
  EXPECT_EQ(load(file), (std::vector<Entry>{{"c", "d"}}));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("caption_word_bank.json.corrupt-")) {
      ++kept;
      EXPECT_EQ(recs::read_file(e.path()), damaged);
    }
  EXPECT_EQ(kept, 1);
}

}  // namespace caption_bank_test
