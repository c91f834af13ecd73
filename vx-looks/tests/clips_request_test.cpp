// The request bodies of short clips: the finding question's text, the
// answer schemas, and the bodies as the loopback AI service receives them.

#include <gtest/gtest.h>

#include "ai_service.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/clips_ask.hpp"
#include "vx_looks/clips_request.hpp"

namespace clips_request_test {

namespace json = vx_core::json;
namespace ask = vx_jobs::clips::ask;
namespace find = vx_jobs::clips::find;
using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::string compact(const json::Value& v) {
  return json::write(v, json::Layout::Compact);
}

TEST(ClipsRequest, FindingAsksForItsWindowAwayFromTakenSpans) {
  const std::string head =
      "Find the 3 best candidate clips in this video, best first. Each is a window of about ";
  struct Case {
    vx_jobs::clips::text::LengthRange length;
    Spans taken;
    std::string rest;
  } cases[] = {
      {{20, 45, 30},
       {},
       "42-55 seconds of speech: after its pauses, fillers and retakes are cut and it is "
       "tightened, it must make a 20-45 second clip (target 30 s)."},
      // The window never falls below 18 s nor rises above 55 s.
      {{3, 10, 5},
       {{5, 12}, {40, 41}, {1234, 1240}},
       "18-24 seconds of speech: after its pauses, fillers and retakes are cut and it is "
       "tightened, it must make a 3-10 second clip (target 5 s). These spans are taken: "
       "s005-s012, s040-s041, s1234-s1240. Don't overlap any of them; prefer other topics."},
  };
  for (const auto& c : cases) EXPECT_EQ(find::find_ask(3, c.length, c.taken), head + c.rest);
}

TEST(ClipsRequest, FindBodyCarriesSystemQuestionAndSchema) {
  const json::Value system = json::Array{json::Object{{"type", "text"}, {"text", "rules"}}};
  const auto body = ask::find_body("m", system, 1, {20, 45, 30}, {}, false);
  const std::string scores =
      R"({"additionalProperties":false,"properties":{"energy":{"type":"integer"},"hook":{"type":"integer"},"payoff":{"type":"integer"},"single_idea":{"type":"integer"},"standalone":{"type":"integer"}},"required":["hook","standalone","single_idea","payoff","energy"],"type":"object"})";
  const std::string schema =
      R"({"additionalProperties":false,"properties":{"candidates":{"items":{"additionalProperties":false,"properties":{"end_id":{"type":"string"},"first_words":{"type":"string"},"hook_quote":{"type":"string"},"last_words":{"type":"string"},"reason":{"type":"string"},"scores":)" +
      scores +
      R"(,"start_id":{"type":"string"},"topic":{"type":"string"}},"required":["start_id","end_id","first_words","last_words","hook_quote","topic","scores","reason"],"type":"object"},"type":"array"}},"required":["candidates"],"type":"object"})";
  EXPECT_EQ(
      compact(body),
      R"({"max_tokens":4000,"messages":[{"content":")" + find::find_ask(1, {20, 45, 30}, {}) +
          R"(","role":"user"}],"model":"m","output_config":{"effort":"low","format":{"schema":)" +
          schema +
          R"(,"type":"json_schema"}},"system":[{"text":"rules","type":"text"}],"thinking":{"type":"between_tools"}})");
  EXPECT_EQ(compact(*ask::find_body("m", system, 2, {20, 45, 30}, {}, true).find("thinking")),
            R"({"type":"adaptive"})");
  EXPECT_EQ(ask::find_body("m", system, 2, {20, 45, 30}, {}, true).find("max_tokens")->as_pos_int(),
            8000u);
}

TEST(ClipsRequest, TighteningAsksWithTheClipsWordsAndPauses) {
  std::vector<vx_core::schema::transcript::Word> words(13);
  // Word k runs from k s to k s + 0.6 s, so 0.4 s lie between words; word
  // 12 follows word 11 closely.
  for (std::uint32_t k = 0; k < words.size(); ++k) {
    words[k].text = "w" + std::to_string(k);
    words[k].start.value = k * 1000;
    words[k].end.value = k * 1000 + 600;
  }
  words[10].punct = ",";
  words[12].start.value = 11'800;
  const std::vector<std::size_t> clip{10, 11, 12};
  EXPECT_EQ(vx_jobs::clips::tighten::ask(words, clip, {20, 45, 30}, 1000, 31.26),
            "Tighten this clip. It is 31.3 s now and must be 20-45 s (target 30 s) with at most 8 "
            "cuts. Return keep_ranges as pairs of word IDs from the words below (deletion only), "
            "hook_range, and a short dropped_summary.\nw00010:w10, |0.4s| w00011:w11 w00012:w12");
  // Fewer than one cut rounds up to one; halves round away from zero.
  EXPECT_TRUE(
      vx_jobs::clips::tighten::ask(words, clip, {1, 2, 1}, 1000, 1).find("at most 1 cuts") !=
      std::string::npos);
  EXPECT_TRUE(
      vx_jobs::clips::tighten::ask(words, clip, {1, 2, 9.375}, 1000, 1).find("at most 3 cuts") !=
      std::string::npos);
}

TEST(ClipsRequest, TighteningSendsTheWholeConversationInItsBody) {
  ai_service::AiService service;
  vx_retake::client::DirectJson transport{service.authorities()};
  vx_retake::client::AiContext ai;
  ai.api_key = "k";
  ai.model = "claude-loopback";
  ai.url = service.url("/v1/messages");
  ai.transport = &transport;
  ai.sleep = [](vx_retake::client::Duration) {};
  service.script({{200, ai_service::message_body(R"({"bad":1})")},
                  {200, ai_service::message_body(R"({"good":1})")}});
  const json::Value system = json::Array{json::Object{{"type", "text"}, {"text", "rules"}}};
  auto body_for = [&](const json::Array& messages) {
    return ask::tighten_body(ai.model, system, messages, false);
  };
  auto check = [](const json::Value& answer)
      -> std::expected<vx_jobs::clips::tighten::Tightened, std::string> {
    if (answer.find("good")) return vx_jobs::clips::tighten::Tightened{};
    return std::unexpected(std::string("nothing is kept"));
  };
  ASSERT_TRUE(ask::tighten_clip(ai, "tighten this", body_for, check));
  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 2u);
  const auto last = *json::parse(seen[1].body);
  EXPECT_EQ(last.find("max_tokens")->as_pos_int(), 3000u);
  EXPECT_EQ(last.find("messages")->as_array().size(), 3u);
  EXPECT_EQ(compact(*last.find("system")), compact(system));
  EXPECT_EQ(
      compact(*last.find("output_config")->find("format")->find("schema")),
      R"({"additionalProperties":false,"properties":{"dropped_summary":{"type":"string"},"hook_range":{"anyOf":[{"type":"null"},{"items":{"type":"string"},"type":"array"}]},"keep_ranges":{"items":{"items":{"type":"string"},"type":"array"},"type":"array"}},"required":["keep_ranges","hook_range","dropped_summary"],"type":"object"})");
}

}  // namespace clips_request_test
