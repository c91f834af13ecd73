// Asking the AI service for short clips through the loopback stand-in of
// the service: reading answers, the one corrective request of finding, and
// the corrective conversation of tightening.

#include <gtest/gtest.h>

#include "ai_service.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_looks/clips_ask.hpp"
#include "vx_looks/clips_request.hpp"
#include "vx_looks/clips_text.hpp"

namespace clips_ask_test {

namespace json = vx_core::json;
namespace ask = vx_jobs::clips::ask;
using ai_service::AiService;
using ai_service::message_body;

json::Value reply_of(std::string_view text) {
  return *json::parse(text);
}

TEST(ClipsAsk, AnswersReadFromTheirTextBlocks) {
  struct Case {
    const char* reply;
    std::string want;  // the answer written compact, or the error
  } cases[] = {
      {R"({"stop_reason":"end_turn","content":[{"type":"text","text":"{\"a\":"},
          {"type":"image","text":"ignored"},{"type":"tool_use"},{"type":"text","text":"1}"}]})",
       R"({"a":1})"},
      {R"({"stop_reason":"max_tokens","content":[{"type":"text","text":"{}"}]})",
       "The AI edit's answer was cut off."},
      {R"({"stop_reason":"refusal","content":[]})", "The AI edit declined."},
  };
  for (const auto& c : cases) {
    auto got = ask::answer_json(reply_of(c.reply));
    EXPECT_EQ(got ? json::write(*got, json::Layout::Compact) : got.error(), c.want) << c.reply;
  }
  auto prose = ask::answer_json(reply_of(R"({"content":"not a list"})"));
  ASSERT_FALSE(prose);
  EXPECT_TRUE(prose.error().starts_with("The AI edit's answer isn't JSON: ")) << prose.error();
  EXPECT_EQ(ask::find_tokens(1), 4000u);
  EXPECT_EQ(ask::find_tokens(2), 8000u);
  EXPECT_EQ(ask::longest_candidate({10, 20, 15}), 27.0);
  EXPECT_EQ(ask::longest_candidate({5, 9, 8}), 18.0);
}

struct Caller {
  AiService service;
  vx_retake::client::DirectJson transport{service.authorities()};
  vx_retake::client::AiContext ai;
  Caller() {
    ai.api_key = "k";
    ai.model = "claude-loopback";
    ai.url = service.url("/v1/messages");
    ai.transport = &transport;
    ai.sleep = [](vx_retake::client::Duration) {};
  }
  std::vector<json::Value> bodies() const {
    std::vector<json::Value> out;
    for (const auto& s : service.seen()) out.push_back(*json::parse(s.body));
    return out;
  }
};

const json::Value kFindBody = *json::parse(
    R"({"model":"claude-loopback","max_tokens":8000,"messages":[{"role":"user","content":"find 3"}]})");

// Keeps the candidates whose "first" is below 100.
ask::Found keep_small(const json::Value& answer) {
  ask::Found f;
  if (const auto* list = answer.find("candidates"); list && list->is_array())
    for (const auto& c : list->as_array()) {
      const auto first = c.find("first")->as_pos_int();
      if (first < 100)
        f.kept.push_back({static_cast<std::uint32_t>(first), 0, 0, 0, 0, 0, "", "", {}, 0, "", ""});
      else
        f.dropped.push_back("word ids outside the transcript");
    }
  return f;
}
ask::Found unranked(ask::Found f) {
  return f;
}

TEST(ClipsAsk, FindingAsksAgainOnceWhenEveryCandidateWasDropped) {
  vx_core::log::Capture log;
  Caller c;
  const std::string outside = message_body(R"({"candidates":[{"first":500},{"first":600}]})");
  c.service.script({{200, outside}, {200, outside}});
  auto got = ask::find_candidates(c.ai, kFindBody, "find 3", 3, keep_small, unranked);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->kept.empty());
  EXPECT_EQ(got->dropped.size(), 2u);
  const auto bodies = c.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1].find("messages")->as_array()[0].find("content")->as_string(),
            "find 3\n\n" + std::string(ask::kFindAgain));
  int told = 0;
  for (const auto& r : log.records())
    told += r.message == "clips: the find answer had no usable moment; asked again" &&
            r.field("dropped") && *r.field("dropped") == "2";
  EXPECT_EQ(told, 1);

  // One clip wanted, or an answer with nothing in it: no second request.
  for (const auto& [wanted, answer] : std::vector<std::pair<std::uint32_t, std::string>>{
           {1, outside}, {3, R"({"candidates":[]})"}}) {
    Caller once;
    once.service.script({{200, message_body(answer)}});
    ASSERT_TRUE(ask::find_candidates(once.ai, kFindBody, "find", wanted, keep_small, unranked));
    EXPECT_EQ(once.service.seen().size(), 1u) << wanted;
  }
}

TEST(ClipsAsk, TighteningCorrectsOneBrokenAnswer) {
  Caller c;
  c.service.script(
      {{200, message_body(R"({"keep":[1,99]})")}, {200, message_body(R"({"keep":[1,2]})")}});
  auto body_for = [](const json::Array& messages) {
    return json::Value(json::Object{{"model", json::Value("claude-loopback")},
                                    {"max_tokens", json::Value(3000)},
                                    {"messages", json::Value(messages)}});
  };
  auto check = [](const json::Value& answer)
      -> std::expected<vx_jobs::clips::tighten::Tightened, std::string> {
    vx_jobs::clips::tighten::Tightened t;
    for (const auto& k : answer.find("keep")->as_array()) t.keep.push_back(k.as_pos_int());
    if (t.keep.back() > 10) return std::unexpected(std::string("word 99 isn't in the clip"));
    return t;
  };
  auto got = ask::tighten_clip(c.ai, "tighten this", body_for, check);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->keep, (std::vector<std::size_t>{1, 2}));
  const auto bodies = c.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const auto& talk = bodies[1].find("messages")->as_array();
  ASSERT_EQ(talk.size(), 3u);
  EXPECT_EQ(talk[0].find("content")->as_string(), "tighten this");
  EXPECT_EQ(talk[1].find("role")->as_string(), "assistant");
  EXPECT_EQ(talk[1].find("content")->as_array()[0].find("text")->as_string(), R"({"keep":[1,99]})");
  EXPECT_EQ(talk[2].find("content")->as_string(),
            "That answer breaks a rule: word 99 isn't in the clip. Answer again with the whole "
            "tightening, fixed.");

  // A second bad answer is the error; a failed call is never retried.
  Caller twice;
  twice.service.script({{200, message_body("prose")}, {200, message_body("prose")}});
  auto bad = ask::tighten_clip(twice.ai, "t", body_for, check);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("The AI edit's answer isn't JSON: ")) << bad.error();
  EXPECT_EQ(twice.service.seen().size(), 2u);
}

TEST(ClipsAsk, TheFindingQuestionCarriesTheRunsSystemBlocks) {
  Caller c;
  c.service.script({{200, message_body(R"({"candidates":[]})")}});
  namespace text = vx_jobs::clips::text;
  const std::vector<text::Sentence> sentences{{"Hello there.", 0, 1, 0, 900, 1}};
  const auto system = vx_jobs::clips::find::system(true, text::transcript_block(sentences, 1000));
  const auto body = ask::find_body(c.ai.model, system, 1, {20, 45, 30}, {}, false);
  ASSERT_TRUE(ask::find_candidates(c.ai, body, "find", 1, keep_small, unranked));
  const auto bodies = c.bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(*bodies[0].find("system"), system);
  EXPECT_EQ(bodies[0].find("system")->as_array()[1].find("text")->as_string(),
            "<transcript>\n[s001 00:00] Hello there.\n</transcript>");
}

}  // namespace clips_ask_test
