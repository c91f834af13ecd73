#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "vx_core/json_value.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"

namespace redact_public_test {

namespace redact = vx_core::redact;
using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;
using vx_core::log::Capture;
using vx_core::log::Level;

constexpr const char* kPrivate = "morvane::private";

// The hexadecimal BLAKE3 digest that the b3sum tool gives for these bytes.
std::string b3sum(const std::string& bytes) {
  auto dir =
      std::filesystem::temp_directory_path() / ("vantrel-redact-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = (dir / "detail").string();
  std::ofstream(file, std::ios::binary) << bytes;
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {"b3sum", "--no-names", file.c_str(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "b3sum", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);
  return text.substr(0, text.find('\n'));
}

std::vector<Capture::Record> private_warnings(const Capture& cap) {
  std::vector<Capture::Record> out;
  for (auto& r : cap.records())
    if (r.target == kPrivate && r.level == Level::Warn) out.push_back(r);
  return out;
}

TEST(NamesAService, OutsidePathsAndFileNames) {
  struct Case {
    const char* text;
    bool names;
  } cases[] = {
      {"Claude is busy", true},
      {"ANTHROPIC returned 529", true},
      {"api.deepgram.com unreachable", true},
      {"model claude-3-5-Sonnet-latest", true},
      {"nova3 and nova-3", true},
      {"supernova3 whisperxl claudette", false},
      {"/Users/me/claude/notes.txt is open", false},
      {"see deepgram_words.json for words", false},
      {"(/tmp/whisperx) and claude", true},
  };
  for (auto& c : cases) EXPECT_EQ(redact::names_a_service(c.text), c.names) << c.text;
}

TEST(PublicText, RedactsAndWarnsOnlyWhenAProviderIsNamed) {
  Capture cap("warn");
  const std::string error = "Claude rejected x-api-key: abcdefgh12345678";
  EXPECT_EQ(redact::public_text(error), "Claude rejected x-api-key: [key]");
  EXPECT_EQ(redact::public_quiet(error), "Claude rejected x-api-key: [key]");
  EXPECT_EQ(redact::public_text("disk is full on the target volume"),
            "disk is full on the target volume");
  auto warnings = private_warnings(cap);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "a provider name would reach the UI");
  EXPECT_EQ(*warnings[0].field("what"), "an error");
  EXPECT_EQ(*warnings[0].field("text"), "Claude rejected x-api-key: [key]");
}

TEST(Flag, SilentWhenWarningsAreOff) {
  Capture cap("error");
  EXPECT_TRUE(redact::flag("deepgram timed out", "a message for the UI"));
  EXPECT_TRUE(cap.records().empty());
}

TEST(ForUi, MasksRenamesAndNeutralises) {
  Capture cap("warn");
  Value v(Object{
      {"message", "Deepgram timed out"},
      {"sources", Array{"deepgram", "whisperx", "local", "whisperx_large"}},
      {"model", "claude-3-5-sonnet"},
      {"engine", "large_v3"},
      {"service", 7},
      {"from", "nova"},  // fewer than 6 bytes
      {"heard_by", "deepgram_nova-3"},
      {"transcriber", Object{{"service", "anthropic"}, {"note", "x"}}},
      {"reason", Object{{"service", "deepgram"}, {"llm_model", "claude-3-opus"}}},
      {"anthropic_claude_cost", 3},
      {"deepgram_ms", 120},
      {"llm_model", "claude-3-opus"},
      {"items", Array{Object{{"llm_model", 1}, {"path", "token abcdefghijklmnop1"}}}},
  });
  redact::for_ui(v);
  Value want(Object{
      {"message", "Deepgram timed out"},
      {"sources", Array{"transcriber_1", "transcriber_2", "local", "whisperx_large"}},
      {"model", "ai"},
      {"engine", "large_v3"},
      {"service", 7},
      {"from", "nova"},
      {"heard_by", "transcriber_1"},
      {"transcriber", Object{{"service", "ai"}, {"note", "x"}}},
      {"reason", Object{{"service", "deepgram"}}},
      {"ai_service_ai_cost", 3},
      {"transcription_ms", 120},
      {"items", Array{Object{{"path", "token [key]"}}}},
  });
  EXPECT_EQ(v, want);
  auto warnings = private_warnings(cap);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(*warnings[0].field("what"), "a message for the UI");
  EXPECT_EQ(*warnings[0].field("text"), "Deepgram timed out");
  EXPECT_EQ(*warnings[1].field("text"), "deepgram");
}

TEST(ForUi, LaterKeyWinsAfterRenaming) {
  Value v(Object{{"ai", "first"}, {"claude", "second"}});
  redact::for_ui(v);
  EXPECT_EQ(v, Value(Object{{"ai", "second"}}));
}

TEST(IsOwnStop, ByteForBytePrefixes) {
  struct Case {
    const char* text;
    bool own;
  } cases[] = {
      {"Daily limit reached. Try again tomorrow.", true},
      {"You're out of tokens for this month.", true},
      {"Allow AI processing in Settings \u2192 Account to use AI features.", true},
      {"daily limit reached.", false},
      {"Error: Daily limit reached.", false},
      {"Daily limit", false},
      {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(redact::is_own_stop(c.text), c.own) << c.text;
}

TEST(ServiceFailure, SentenceWithReferenceIntoTheLog) {
  Capture cap("warn");
  const std::string detail = "HTTP 401 from api.example.com: Bearer abcdefghijklmnop1 rejected";
  const std::string masked = "HTTP 401 from api.example.com: Bearer [key] rejected";
  auto sentence = redact::service_failure("AI service", detail);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      sentence, m,
      std::regex(R"(The AI service couldn't finish this step\. Try again in a moment\. )"
                 R"(\(ref ([0-9a-f]{6})\))")))
      << sentence;
  auto reference = m[1].str();
  EXPECT_EQ(reference, b3sum(masked).substr(0, 6));

  // The same failure with another secret shares the reference.
  auto again = redact::service_failure(
      "AI service", "HTTP 401 from api.example.com: Bearer zyxwvutsrqpo9876 rejected");
  EXPECT_EQ(again, sentence);

  auto refused = redact::service_key_refused("transcription service", detail);
  EXPECT_EQ(refused,
            "The transcription service isn't set up on this computer (it refused the key). (ref " +
                reference + ")");

  auto warnings = private_warnings(cap);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].message, "a service call failed");
  EXPECT_EQ(*warnings[0].field("reference"), reference);
  EXPECT_EQ(*warnings[0].field("service"), "AI service");
  EXPECT_EQ(*warnings[0].field("detail"), masked);
  EXPECT_EQ(warnings[2].message, "a service refused the key");
  EXPECT_EQ(*warnings[2].field("service"), "transcription service");
}

}  // namespace redact_public_test
