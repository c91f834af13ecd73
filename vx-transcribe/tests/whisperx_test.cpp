// The local recogniser's output: reading it as the runtime writes it, and
// the transcribe stage's compact cached copy on disk.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_test/source_dir.hpp"
#include "vx_transcribe/whisperx_json.hpp"

namespace whisperx_test {

using namespace vx_transcribe::whisperx;
namespace json = vx_core::json;
namespace files = vx_core::files;
namespace fs = std::filesystem;

std::string err(std::string_view text) {
  auto r = json::parse_json_bytes<WhisperxOut>(text);
  return r ? "ok" : r.error().text();
}

WhisperxOut ok(std::string_view text) {
  auto r = json::parse_json_bytes<WhisperxOut>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : WhisperxOut{};
}

std::string with_words(std::string_view words, std::string_view unaligned = "0",
                       std::string_view timing = "{}") {
  return R"({"whisperx":"3.1.5","model":"large-v3","words":)" + std::string(words) +
         R"(,"unaligned":)" + std::string(unaligned) + R"(,"timing_s":)" + std::string(timing) +
         "}";
}

const WhisperxOut kPart{"3.1.5",
                        "large-v3",
                        {{"Hello,", 0.25, 0.5, 0.875}, {"world.", 1.0, 1.5, 0.5}},
                        1,
                        {{"align", 0.75}, {"load", 2.0}, {"transcribe", 3.5}}};

TEST(WhisperxOut, Reading) {
  EXPECT_EQ(ok(with_words("[]")), (WhisperxOut{"3.1.5", "large-v3", {}, 0, {}}));
  auto out = ok(with_words(R"([{"text":"Hi","start":1,"end":1.5,"score":1,"speaker":"A"}])", "2",
                           R"({"load":2,"transcribe":1.5,"vad":0.25})"));
  EXPECT_EQ(out.words, (std::vector<WhisperxWord>{{"Hi", 1.0, 1.5, 1.0}}));
  EXPECT_EQ(out.timing_s.at("vad"), 0.25);
  EXPECT_EQ(ok(R"({"language":"en",)" + with_words("[]").substr(1)), ok(with_words("[]")));
  EXPECT_EQ(ok(R"(["v","m",[["a",0,1,0.5]],0,{}])").words.size(), 1u);

  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {with_words(R"([{"text":"Hi","start":1,"end":2}])"),
       "missing field `score` at line 1 column 79"},
      {with_words("[]", "0", R"({"load":"2"})"),
       "invalid type: string \"2\", expected f64 at line 1 column 86"},
      {with_words("[]", "-1"), "invalid value: integer `-1`, expected u32 at line 1 column 64"},
      {with_words("[]", "1.5"),
       "invalid type: floating point `1.5`, expected u32 at line 1 column 65"},
      {with_words("[]", "4294967296"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 72"},
      {R"({"model":"m","words":[],"unaligned":0,"timing_s":{}})",
       "missing field `whisperx` at line 1 column 52"},
      {R"(["v","m",[],0])",
       "invalid length 4, expected struct WhisperxOut with 5 elements at line 1 column 14"},
      {with_words("[]") + "{}", "trailing characters at line 1 column 79"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.text), c.want) << c.text;
}

TEST(WhisperxOut, StepSecondsAndCacheName) {
  WhisperxOut out{"v", "m", {}, 0, {{"load", 2.5}, {"align", -1.0}}};
  EXPECT_EQ(step_seconds(out, "load"), 2.5);
  EXPECT_EQ(step_seconds(out, "align"), 0.0);
  EXPECT_EQ(step_seconds(out, "transcribe"), 0.0);
  EXPECT_EQ(cache_file_name("0ab1"), "whisperx_0ab1.json");
}

TEST(WhisperxOut, CachedCopyOnDisk) {
  const char* base = std::getenv("VX_TEST_TMP");
  fs::path dir = (base ? fs::path(base) : fs::temp_directory_path()) /
                 ("vantrel-whisperx-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path file = dir / cache_file_name("part1");
  ASSERT_TRUE(files::save_json(file, kPart, {json::Layout::Compact}));
  auto golden = files::read_all(vx_test::source_dir() / "golden" / "whisperx_part.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(*files::read_all(file), *golden);
  EXPECT_EQ(files::load_json<WhisperxOut>(file), kPart);

  // A score that is not a number would be written as null and never read
  // back: the cached copy is refused and the earlier one stays.
  WhisperxOut bad = kPart;
  bad.words[0].score = std::nan("");
  auto refused = files::save_json(file, bad, {json::Layout::Compact});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "checking the record");
  EXPECT_EQ(files::load_json<WhisperxOut>(file), kPart);
  EXPECT_EQ(err(*json::to_json(bad, json::Layout::Compact)),
            "invalid type: null, expected f64 at line 1 column 100");
  fs::remove_all(dir);
}

}  // namespace whisperx_test
