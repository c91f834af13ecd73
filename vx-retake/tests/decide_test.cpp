// One window's retake request against the loopback AI service: the answer
// budget, the request body, recorded answers, and every road of the
// corrective retry.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "ai_service.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_retake/client.hpp"
#include "word_script.hpp"

namespace decide_test {

namespace client = vx_retake::client;
namespace json = vx_core::json;
namespace fs = std::filesystem;
using ai_service::AiService;
using ai_service::Answer;

constexpr std::string_view kWords =
    "so today I want to um show you how we edit a video and uh why it matters most .";

// The direct transport, keeping the time-out of every request.
struct TimedTransport : client::JsonTransport {
  client::DirectJson direct;
  std::vector<client::Duration> timeouts;
  explicit TimedTransport(const fs::path& authorities) : direct(authorities) {}
  std::expected<client::JsonReply, std::string> post(std::string_view url,
                                                     const client::Headers& headers,
                                                     std::string_view body,
                                                     client::Duration timeout) override {
    timeouts.push_back(timeout);
    return direct.post(url, headers, body, timeout);
  }
};

struct Window {
  AiService service;
  TimedTransport transport{service.authorities()};
  client::AiContext ai;
  std::vector<vx_retake::WordView> words = word_script::script(kWords);
  Window() {
    ai.api_key = "sk-ant-loopback";
    ai.model = "claude-asked";
    ai.effort = "medium";
    ai.url = service.url("/v1/messages");
    ai.transport = &transport;
    ai.sleep = [](client::Duration) {};
  }
  client::Decision decide(const std::optional<fs::path>& folder = std::nullopt,
                          bool editing_rules = false) {
    return client::decide(ai, editing_rules, words, folder, false);
  }
  json::Value request(std::size_t k) const { return *json::parse(service.seen().at(k).body); }
};

// The text of the last message of a request.
std::string last_user_text(const json::Value& request) {
  return request.find("messages")->as_array().back().find("content")->as_string();
}

struct Folder {
  fs::path path =
      fs::temp_directory_path() /
      ("vantrel-decide-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

TEST(AnswerBudget, GrowsWithTheWindowAndDoublesOnRetry) {
  struct Case {
    std::uint64_t words;
    bool short_answer, retry;
    std::uint32_t budget;
  } cases[] = {{300, true, false, 2500},    {301, true, false, 8000},
               {500, false, false, 8000},   {2000, false, false, 16000},
               {5000, false, false, 32000}, {100, true, true, 5000},
               {2500, false, true, 32000},  {1u << 31, false, false, 32000}};
  for (const auto& c : cases)
    EXPECT_EQ(client::max_tokens_for(c.words, c.short_answer, c.retry), c.budget)
        << c.words << " words";
}

TEST(RetakeDecision, AcceptedAnswerIsRecordedAndReusedWithoutAsking) {
  Window w;
  Folder folder;
  auto first = w.decide(folder.path);
  ASSERT_TRUE(std::holds_alternative<client::Decided>(first))
      << std::get<client::Undecided>(first).message;
  const auto& d = std::get<client::Decided>(first);
  EXPECT_EQ(word_script::labels(d.ranges),
            "content content content content content filler content content content content "
            "content content content content filler content content content content content");
  EXPECT_EQ(d.model, "claude-loopback");  // the model the service named
  EXPECT_EQ(d.usage.calls, 1u);
  EXPECT_EQ(d.usage.cache_read_input_tokens, 1000u);
  ASSERT_EQ(d.lines.size(), 1u);

  const auto body = w.request(0);
  EXPECT_EQ(body.find("max_tokens")->as_pos_int(), 8000u);
  EXPECT_EQ(body.find("model")->as_string(), "claude-asked");
  const auto& system = body.find("system")->as_array().at(0);
  EXPECT_EQ(json::write(*system.find("cache_control"), json::Layout::Compact),
            R"({"ttl":"1h","type":"ephemeral"})");
  EXPECT_EQ(body.find("output_config")->find("effort")->as_string(), "medium");
  EXPECT_EQ(body.find("fallbacks"), nullptr);
  EXPECT_EQ(body.find("messages")->as_array().size(), 1u);
  EXPECT_EQ(w.transport.timeouts.at(0), std::chrono::seconds(140));

  auto again = w.decide(folder.path);
  ASSERT_TRUE(std::holds_alternative<client::Decided>(again));
  EXPECT_EQ(std::get<client::Decided>(again).ranges, d.ranges);
  EXPECT_EQ(std::get<client::Decided>(again).usage, client::Usage{});
  EXPECT_EQ(w.service.seen().size(), 1u);
}

TEST(RetakeDecision, EveryRoadOfTheCorrectiveRetry) {
  struct Case {
    std::string_view name;
    std::vector<Answer> answers;
    std::size_t requests;
    std::string_view outcome;  // the Undecided message, or "decided"
    std::string_view warning;  // the Decided's last warning, if any
    std::string_view last_request_ends;
  } cases[] = {
      {"token limit",
       {Answer::max_tokens},
       1,
       "The AI edit's answer ran past the token limit.",
       "",
       ""},
      {"refusal",
       {Answer::refusal},
       1,
       "The AI edit declined this transcript (refusal: unspecified).",
       "",
       ""},
      {"empty, then whole",
       {Answer::empty_ranges},
       2,
       "decided",
       "",
       "Answer again with the full answer: ranges that partition every word."},
      {"empty three times",
       {Answer::empty_ranges, Answer::empty_ranges, Answer::empty_ranges},
       3,
       "The AI edit's answer failed validation twice (",
       "",
       "\"keep\" only with label \"content\"."},
      {"prose twice",
       {Answer::not_json, Answer::not_json},
       2,
       "The AI edit's answer failed validation twice (not valid JSON: ",
       "",
       "\"keep\" only with label \"content\"."},
      {"prose, then whole", {Answer::not_json}, 2, "decided", "", "label \"content\"."},
      {"stopped early twice",
       {Answer::early_stop, Answer::early_stop},
       2,
       "decided",
       "The AI edit's answer stopped at word 18; words 19\u201319 were decided by the built-in "
       "rules.",
       "Return a corrected answer: ranges that partition ALL words 0-19 exactly (every clip, "
       "contiguous, ascending, no gaps or overlaps), \"keep\" only with label \"content\"."},
      {"contradicts twice",
       {Answer::contradicts, Answer::contradicts},
       2,
       "decided",
       "The AI edit's keep/cut didn't fully follow its own grouping of the takes (",
       "cut every earlier attempt. Return the full corrected answer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    Folder folder;
    w.service.answer_next(c.answers);
    auto decision = w.decide(folder.path);
    const auto seen = w.service.seen();
    ASSERT_EQ(seen.size(), c.requests);
    if (c.outcome == "decided") {
      ASSERT_TRUE(std::holds_alternative<client::Decided>(decision))
          << std::get<client::Undecided>(decision).message;
      const auto& d = std::get<client::Decided>(decision);
      EXPECT_EQ(d.usage.calls, c.requests);
      ASSERT_FALSE(d.ranges.empty());
      EXPECT_EQ(d.ranges.back().last, 19u);
      if (!c.warning.empty()) {
        ASSERT_FALSE(d.warnings.empty());
        EXPECT_TRUE(d.warnings.back().starts_with(c.warning)) << d.warnings.back();
      }
    } else {
      ASSERT_TRUE(std::holds_alternative<client::Undecided>(decision));
      const auto& u = std::get<client::Undecided>(decision);
      EXPECT_TRUE(u.message.starts_with(c.outcome)) << u.message;
      EXPECT_EQ(u.usage.calls, c.requests);
      EXPECT_EQ(u.model, "claude-loopback");
    }
    if (!c.last_request_ends.empty()) {
      const auto last = w.request(c.requests - 1);
      EXPECT_TRUE(last_user_text(last).ends_with(c.last_request_ends)) << last_user_text(last);
      EXPECT_EQ(last.find("max_tokens")->as_pos_int(), 16000u);  // doubled, never more
      EXPECT_EQ(w.transport.timeouts.back(), std::chrono::seconds(220));
    }
  }
}

TEST(RetakeDecision, RejectedAnswersAreLeftForInspection) {
  Window w;
  Folder folder;
  w.service.answer_next({Answer::max_tokens});
  (void)w.decide(folder.path);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder.path)) {
    ++files;
    EXPECT_TRUE(e.path().filename().string().ends_with(".failed-0.json"));
    auto text = json::parse(*vx_core::files::read_all(e.path()));
    EXPECT_EQ(text->find("why")->as_string(), "max_tokens");
  }
  EXPECT_EQ(files, 1u);
}

TEST(RetakeDecision, EmptyAnswerStartsAFreshSingleMessage) {
  Window w;
  w.service.answer_next({Answer::empty_ranges});
  (void)w.decide();
  const auto fresh = w.request(1);
  EXPECT_EQ(fresh.find("messages")->as_array().size(), 1u);
}

TEST(RetakeDecision, StackFormRefusesLabelsOfTheLongForm) {
  const auto answer = [](std::string_view label) {
    return ai_service::message_body(
        fmt::format(R"({{"lines":[],"ranges":[{{"first_word":0,"last_word":19,"action":"cut",)"
                    R"("label":"{}","note":"a wave"}}]}})",
                    label));
  };
  for (bool editing_rules : {false, true}) {
    SCOPED_TRACE(editing_rules);
    Window w;
    w.service.script({{200, answer("visual")}});
    w.service.answer(Answer::max_tokens);  // a correction, if asked, ends the window
    auto decision = w.decide(std::nullopt, editing_rules);
    if (editing_rules) {
      ASSERT_TRUE(std::holds_alternative<client::Decided>(decision));
      EXPECT_EQ(w.service.seen().size(), 1u);
    } else {
      EXPECT_EQ(w.service.seen().size(), 2u);
      EXPECT_TRUE(last_user_text(w.request(1))
                      .starts_with("Your answer failed validation: label \"visual\" is not one of "
                                   "content, retake, stumble, filler, off-camera, reaction."));
    }
  }
}

TEST(RetakeDecision, NoWordsAskNothing) {
  Window w;
  auto decision = client::decide(w.ai, false, {}, std::nullopt, false);
  ASSERT_TRUE(std::holds_alternative<client::Decided>(decision));
  EXPECT_EQ(std::get<client::Decided>(decision).model, "claude-asked");
  EXPECT_TRUE(w.service.seen().empty());
}

}  // namespace decide_test
