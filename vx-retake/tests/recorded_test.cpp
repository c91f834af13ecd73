// Recorded retake answers on disk: their keys, their exact form, and when a
// recorded answer may stand in for asking the AI service again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_retake/client_json.hpp"
#include "vx_retake/prompt.hpp"

namespace recorded_test {

namespace client = vx_retake::client;
namespace fs = std::filesystem;
using vx_retake::Label;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("vantrel-recorded-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  std::string read(const std::string& name) const {
    std::ifstream in(path / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& name, std::string_view text) const {
    std::ofstream(path / name) << text;
  }
};

TEST(RecordedAnswers, Keys) {
  const auto key = client::cache_key(false, "payload", "model", "high");
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto [prompt_digest, schema_digest] = vx_retake::prompt::hashes_for(false);
  const std::string z(1, '\0');
  EXPECT_EQ(key, vx_core::digest::blake3_hex({"payload" + z + "stack-v13" + z + prompt_digest + z +
                                              "model" + z + schema_digest + z + "high" + z}));
  EXPECT_NE(key, client::cache_key(false, "payload", "model", "low"));
  EXPECT_NE(key, client::cache_key(true, "payload", "model", "high"));
  EXPECT_NE(key, client::cache_key(false, "payload", "model2", "high"));
  // The zero bytes keep the inputs apart.
  EXPECT_NE(client::cache_key(false, "ab", "c", ""), client::cache_key(false, "a", "bc", ""));
}

TEST(RecordedAnswers, WrittenAndFoundForTheirWindowOnly) {
  Folder dir;
  client::Cached answer{{{10, 12, Label::Content, "the line"}, {13, 14, Label::Filler, "um"}},
                        {{"hi", true, {{10, 12, "last complete"}}}},
                        "claude-loopback",
                        {"checked"}};
  client::record_answer(dir.path, "k1", answer);
  EXPECT_EQ(dir.read("k1.json"),
            R"({"ranges":[{"first":10,"last":12,"label":"content","note":"the line"},)"
            R"({"first":13,"last":14,"label":"filler","note":"um"}],)"
            R"("lines":[{"line":"hi","unsure":true,"attempts":[{"first":10,"last":12,)"
            R"("kind":"last complete"}]}],"model":"claude-loopback","warnings":["checked"]})");
  EXPECT_FALSE(fs::exists(dir.path / "k1.json.part"));
  EXPECT_EQ(client::recorded_answer(dir.path, "k1", 10, 14), answer);

  struct Window {
    std::uint32_t first, last;
  } elsewhere[] = {{10, 15}, {9, 14}, {11, 14}, {10, 13}};
  for (auto w : elsewhere)
    EXPECT_FALSE(client::recorded_answer(dir.path, "k1", w.first, w.last)) << w.first << w.last;

  const std::string bad[] = {
      R"({"ranges":[],"lines":[],"model":"m","warnings":[]})",  // no range
      R"({"ranges":[{"first":10,"last":11,"label":"content","note":""},)"
      R"({"first":13,"last":14,"label":"content","note":""}],"lines":[],"model":"m","warnings":[]})",
      R"({"ranges":[{"first":10,"last":14,"label":"content","note":""}],"lines":[],"model":"m"})",
      R"({"ranges":[{"first":10,"last":14,"label":"content","note":""}],"lines":[],"model":"m","warnings":[]} x)",
      "not json",
  };
  for (const auto& text : bad) {
    dir.write("k2.json", text);
    EXPECT_FALSE(client::recorded_answer(dir.path, "k2", 10, 14)) << text;
  }
  EXPECT_FALSE(client::recorded_answer(dir.path, "none", 10, 14));
  client::record_answer(dir.path / "missing", "k3", answer);  // nothing recorded, no failure
  EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

TEST(RecordedAnswers, RejectedAnswersLeftForInspection) {
  Folder dir;
  auto answer = vx_core::json::parse(
      R"({"id":"m","content":[{"type":"text","text":"{"}],"stop_reason":"max_tokens"})");
  client::record_rejected(dir.path, "k", 1, *answer, "the answer was cut off");
  EXPECT_EQ(dir.read("k.failed-1.json"),
            R"({"content":[{"text":"{","type":"text"}],"stop_reason":"max_tokens","usage":null,)"
            R"("why":"the answer was cut off"})");
}

}  // namespace recorded_test
