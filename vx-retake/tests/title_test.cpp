// Naming a finished clip: the cleaning of raw titles, and the request with its
// one retry against the loopback AI service.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ai_service.hpp"
#include "vx_core/json.hpp"
#include "vx_retake/title.hpp"

namespace title_test {

namespace client = vx_retake::client;
namespace json = vx_core::json;
namespace title = vx_retake::title;
using ai_service::AiService;

TEST(TitleCleaning, TitleCaseAndLength) {
  struct Case {
    std::string_view raw;
    std::optional<std::string> cleaned;
  } cases[] = {
      {"the ultimate guide to packing light", "The Ultimate Guide to Packing Light"},
      {"how AI changes editing", "How AI Changes Editing"},
      {"Why I Quit: A Story", "Why I Quit: a Story"},
      {"#1 Tip!!", std::nullopt},
      {"Packing - the Light Way", "Packing the Light Way"},
      {"packing, the light way:", "Packing, the Light Way"},
      {"my iPhone setup, explained.", "My iPhone Setup, Explained"},
      {"\u00e9t\u00e9 in the \u00fcberpark", "\u00c9t\u00e9 in the \u00dcberpark"},
      {"one two three four five six seven eight", std::nullopt},
      {"\"Quotes\" and \U0001F600 emoji go", "Quotes and Emoji Go"},
  };
  for (const auto& c : cases) EXPECT_EQ(title::clean_title(c.raw), c.cleaned) << c.raw;
}

struct Namer {
  AiService service;
  client::DirectJson transport{service.authorities()};
  client::AiContext ai;
  Namer() {
    ai.api_key = "sk-ant-loopback";
    ai.model = "claude-namer";
    ai.url = service.url("/v1/messages");
    ai.transport = &transport;
    ai.sleep = [](client::Duration) {};
  }
  static ai_service::Reply titled(std::string_view raw) {
    return {200, ai_service::message_body(json::write(json::Object{{"title", std::string(raw)}},
                                                      json::Layout::Compact))};
  }
  json::Value request(std::size_t k) const { return *json::parse(service.seen().at(k).body); }
};

TEST(TitleRequest, SendsTheFirst800WordsAndCleansTheAnswer) {
  Namer n;
  n.service.script({Namer::titled("packing light for a week")});
  std::string text;
  for (int k = 0; k < 1000; ++k) text += fmt::format("w{}\n ", k);
  auto named = title::generate(n.ai, text);
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(*named, "Packing Light for a Week");

  const auto body = n.request(0);
  const auto& message = body.find("messages")->as_array().at(0);
  const auto& sent = message.find("content")->as_string();
  EXPECT_TRUE(sent.starts_with("<transcript>w0 w1 w2 ")) << sent.substr(0, 40);
  EXPECT_TRUE(sent.ends_with(" w799</transcript>"));
  EXPECT_EQ(body.find("max_tokens")->as_pos_int(), 1000u);
  EXPECT_TRUE(body.find("system")->as_string().starts_with("You name short-form videos."));
  EXPECT_EQ(body.find("output_config")->find("effort")->as_string(), "low");
}

TEST(TitleRequest, FailuresAndTheOneRetry) {
  struct Case {
    std::string_view name;
    std::vector<ai_service::Reply> replies;
    std::size_t requests;
    std::string_view error;
  } cases[] = {
      {"two unusable titles",
       {Namer::titled("one two three four five six seven eight nine"), Namer::titled("Hi")},
       2,
       "unusable title \"Hi\""},
      {"stopped by the budget",
       {{200, ai_service::message_body("{\"title\":", "max_tokens")}},
       1,
       "stopped: \"max_tokens\""},
      {"no text",
       {{200, R"({"content":[{"type":"tool_use"}],"stop_reason":"end_turn"})"}},
       1,
       "no text in the answer"},
      {"refused key", {{401, R"({"error":{"message":"bad key"}})"}}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Namer n;
    n.service.script(c.replies);
    auto named = title::generate(n.ai, "we pack for a week with one bag");
    ASSERT_FALSE(named);
    if (!c.error.empty()) {
      EXPECT_EQ(named.error(), c.error);
    }
    ASSERT_EQ(n.service.seen().size(), c.requests);
    if (c.requests == 2) {
      const auto retry = n.request(1);
      const auto& messages = retry.find("messages")->as_array();
      ASSERT_EQ(messages.size(), 3u);
      EXPECT_EQ(messages[2].find("content")->as_string(),
                "That title has 9 words. Reply with 3 to 7 words.");
    }
  }

  Namer n;
  EXPECT_EQ(title::generate(n.ai, "two words").error(), "too few words to name");
  EXPECT_TRUE(n.service.seen().empty());
}

}  // namespace title_test
