// The AI request layer against a loopback HTTPS stand-in of the AI service:
// what goes over the wire, the retry and wait policy, token counting, the
// user-facing failures, and a retake request answered and checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "ai_service.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/validate.hpp"

namespace transport_test {

namespace client = vx_retake::client;
namespace json = vx_core::json;
using ai_service::AiService;
using ai_service::Answer;
using ai_service::Reply;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kTimeout = seconds(20);
constexpr std::string_view kKey = "sk-ant-api03-loopbackTESTkey0123456789abcdefABCDEF";

// An AI caller against the stand-in whose waits are recorded, not slept.
struct Caller {
  AiService& service;
  client::DirectJson transport{service.authorities()};
  std::vector<client::Duration> waits;
  client::AiContext ai;
  explicit Caller(AiService& s) : service(s) {
    ai.api_key = std::string(kKey);
    ai.model = "claude-loopback";
    ai.url = service.url("/v1/messages");
    ai.transport = &transport;
    ai.sleep = [this](client::Duration d) { waits.push_back(d); };
  }
  std::expected<json::Value, std::string> call(const json::Value& body = json::Object{{"a", 1}}) {
    return client::call(ai, body, kTimeout);
  }
};

// The detail logged behind a user-facing failure.
std::string logged_detail(const vx_core::log::Capture& capture) {
  for (const auto& r : capture.records())
    if (const auto* d = r.field("detail")) return *d;
  return "";
}

std::string error_body(std::string_view message) {
  return json::write(
      json::Object{{"type", "error"}, {"error", json::Object{{"type", "x"}, {"message", message}}}},
      json::Layout::Compact);
}

TEST(DirectTransport, SendsTheExactRequest) {
  AiService service;
  client::DirectJson transport(service.authorities());
  const client::Headers headers = {{"x-api-key", "k"},
                                   {"anthropic-version", "2023-06-01"},
                                   {"content-type", "application/json"}};
  service.script({{529, "overloaded", {{"retry-after", " 2.5 "}}}});
  auto reply = transport.post(service.url("/v1/messages"), headers, "{\"b\":[1,2]}", kTimeout);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 529);  // an answer of any status is a reply
  EXPECT_EQ(reply->body, "overloaded");
  EXPECT_EQ(reply->retry_after, milliseconds(2500));

  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/v1/messages");
  EXPECT_EQ(seen[0].body, "{\"b\":[1,2]}");
  EXPECT_EQ(seen[0].header("x-api-key"), "k");
  EXPECT_EQ(seen[0].header("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(seen[0].has_header("anthropic-beta"));
  EXPECT_FALSE(seen[0].has_header("expect"));

  service.script({{200, "results", {{"retry-after", "3"}}}});
  auto got = transport.get(service.url("/v1/messages/batches/b1/results"), headers, kTimeout);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->body, "results");
  EXPECT_FALSE(got->retry_after);
  EXPECT_EQ(service.seen().back().method, "GET");
}

TEST(DirectTransport, RefusesWhatItCannotTrust) {
  AiService service;
  // The system's authorities do not know the test authority.
  auto untrusted = client::DirectJson().post(service.url("/v1/messages"), {}, "{}", kTimeout);
  ASSERT_FALSE(untrusted);
  EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();
  // The key never travels over plain HTTP.
  client::DirectJson transport(service.authorities());
  auto plain = transport.post("http://127.0.0.1:9/v1/messages", {}, "{}", kTimeout);
  ASSERT_FALSE(plain);
  EXPECT_TRUE(service.seen().empty());
}

TEST(DirectTransport, BodiesOverTheLimitFail) {
  AiService service;
  client::DirectJson transport(service.authorities());
  service.script({{200, std::string((std::size_t{64} << 20) + 1, 'x')}});
  auto reply = transport.post(service.url("/v1/messages"), {}, "{}", kTimeout);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "the answer is larger than 67108864 bytes");
}

TEST(DirectTransport, RetryAfterValues) {
  using D = std::optional<client::Duration>;
  struct Case {
    std::string_view value;
    D want;
  } cases[] = {
      {"2.5", milliseconds(2500)},
      {" 7 ", seconds(7)},
      {"\t0\t", client::Duration(0)},
      {"-0", client::Duration(0)},
      {"1e1", seconds(10)},
      {"-1", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
      {"5\x80", std::nullopt},
      {"1e300", client::Duration::max()},  // too long to hold: the longest
  };
  for (const auto& c : cases) EXPECT_EQ(client::parse_retry_after(c.value), c.want) << c.value;
}

TEST(AiCall, SendsCompactSortedBodyWithTheServiceHeaders) {
  AiService service;
  Caller caller(service);
  caller.ai.fallback = true;
  auto answer = caller.call(json::Object{{"model", "m"}, {"max_tokens", 10}, {"b", json::Array{}}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->find("stop_reason")->as_string(), "end_turn");
  EXPECT_EQ(client::Usage::from_response(*answer), (client::Usage{1, 120, 40, 1000, 0}));
  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, R"({"b":[],"max_tokens":10,"model":"m"})");
  EXPECT_EQ(seen[0].header("x-api-key"), kKey);
  EXPECT_EQ(seen[0].header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(seen[0].header("content-type"), "application/json");
  EXPECT_EQ(seen[0].header("anthropic-beta"), "server-side-fallback-2026-07-01");
  EXPECT_TRUE(caller.waits.empty());
}

TEST(AiCall, OneRetryAfterOverload) {
  AiService service;
  Caller caller(service);
  service.script({{529, error_body("Overloaded")}});
  ASSERT_TRUE(caller.call());
  ASSERT_EQ(caller.waits.size(), 1u);
  EXPECT_LT(caller.waits[0], seconds(1));  // a random wait below one second

  Caller capped(service);
  service.script({{429, error_body("slow down"), {{"retry-after", "300"}}}});
  ASSERT_TRUE(capped.call());
  EXPECT_EQ(capped.waits, std::vector<client::Duration>{seconds(60)});
}

TEST(AiCall, GivesUpAfterTwoAttempts) {
  AiService service;
  Caller caller(service);
  service.script({{500, error_body("first")}, {500, error_body("second")}, {200, "{}"}});
  vx_core::log::Capture capture;
  auto answer = caller.call();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with(
      "The AI service couldn't finish this step. Try again in a moment. (ref "));
  EXPECT_EQ(logged_detail(capture), "Anthropic didn't answer after 2 attempts (HTTP 500 second)");
  EXPECT_EQ(service.seen().size(), 2u);  // the third is never asked
  for (const auto& r : capture.records())
    for (const auto& [name, value] : r.fields) EXPECT_EQ(value.find(kKey), std::string::npos);
}

TEST(AiCall, TryAgainWaitsDoNotUseTheRetry) {
  AiService service;
  Caller caller(service);
  const Reply again{
      429, R"({"error":{"type":"TRY_AGAIN","message":"try again"}})", {{"retry-after", "60"}}};
  service.script({again, again, again, again});
  vx_core::log::Capture capture;
  auto answer = caller.call();
  ASSERT_FALSE(answer);
  // Two waits reach 120 s; the third answer is an ordinary 429 and uses the
  // retry; the fourth ends the call.
  ASSERT_EQ(caller.waits.size(), 3u);
  for (int k : {0, 1}) {
    EXPECT_GE(caller.waits[k], seconds(60));
    EXPECT_LT(caller.waits[k], seconds(61));
  }
  EXPECT_EQ(caller.waits[2], seconds(60));
  EXPECT_EQ(service.seen().size(), 4u);
  EXPECT_EQ(logged_detail(capture),
            "Anthropic didn't answer after 2 attempts (HTTP 429 try again)");

  Caller short_waits(service);
  const Reply bare{429, "{\"code\":\"TRY_AGAIN\"}"};
  service.script({bare, {200, "{}"}});
  ASSERT_TRUE(short_waits.call());
  ASSERT_EQ(short_waits.waits.size(), 1u);
  EXPECT_GE(short_waits.waits[0], seconds(1));  // 1 s when no retry-after is given
  EXPECT_LT(short_waits.waits[0], seconds(2));
}

TEST(AiCall, FailuresThatAreNotRetried) {
  AiService service;
  const std::string long_message(1000, 'm');
  struct Case {
    Reply reply;
    std::string shown_start;
    std::string detail;
  } cases[] = {
      {{401, error_body("invalid x-api-key")},
       "The AI service isn't set up on this computer (it refused the key). (ref ",
       "Anthropic HTTP 401: invalid x-api-key"},
      {{403, "not json"},
       "The AI service isn't set up on this computer (it refused the key). (ref ",
       "Anthropic HTTP 403: "},
      {{400, error_body(long_message)},
       "The AI service couldn't finish this step.",
       "Anthropic rejected the request (HTTP 400): " + long_message.substr(0, 300)},
      {{200, "{\"content\":"},
       "The AI service couldn't finish this step.",
       "Anthropic sent a response that isn't JSON: EOF while parsing a value at line 1 column 11"},
  };
  for (const auto& c : cases) {
    Caller caller(service);
    service.script({c.reply});
    const auto before = service.seen().size();
    vx_core::log::Capture capture;
    auto answer = caller.call();
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with(c.shown_start)) << answer.error();
    EXPECT_EQ(logged_detail(capture), c.detail);
    EXPECT_EQ(service.seen().size(), before + 1);
    EXPECT_TRUE(caller.waits.empty());
  }
}

// A transport that fails every request with one text.
struct Failing : client::JsonTransport {
  std::string text;
  int posts = 0;
  std::expected<client::JsonReply, std::string> post(std::string_view, const client::Headers&,
                                                     std::string_view, client::Duration) override {
    ++posts;
    return std::unexpected(text);
  }
};

TEST(AiCall, TransportFailuresStopsAndCancelling) {
  AiService service;
  Failing stop;
  stop.text = "You're out of tokens for this month. They renew on the 1st.";
  Caller caller(service);
  caller.ai.transport = &stop;
  EXPECT_EQ(caller.call().error(), stop.text);  // passed on unchanged, at once
  EXPECT_EQ(stop.posts, 1);
  EXPECT_TRUE(caller.waits.empty());

  Failing broken;
  broken.text = "Couldn't connect to server";
  caller.ai.transport = &broken;
  vx_core::log::Capture capture;
  EXPECT_FALSE(caller.call());
  EXPECT_EQ(broken.posts, 2);
  EXPECT_EQ(logged_detail(capture),
            "Anthropic didn't answer after 2 attempts (Couldn't connect to server)");

  Caller cancelled(service);
  cancelled.ai.cancelled = [] { return true; };
  EXPECT_EQ(cancelled.call().error(), "cancelled");
  EXPECT_TRUE(service.seen().empty());
}

TEST(AiCall, ACertificateThatIsNotAcceptedIsNoMomentaryFault) {
  AiService service;
  Caller caller(service);
  // The system's authorities do not know the test authority.
  client::DirectJson untrusting;
  caller.ai.transport = &untrusting;
  vx_core::log::Capture capture;
  auto refused = caller.call();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "The AI service couldn't be reached safely: its certificate wasn't accepted. Check that "
      "this computer's date and time are right and that no network filter or proxy is in the "
      "way, then try again. (ref "))
      << refused.error();
  EXPECT_EQ(refused.error().find("in a moment"), std::string::npos);
  EXPECT_TRUE(logged_detail(capture).starts_with(
      "Anthropic didn't answer after 2 attempts (the server's certificate wasn't accepted ("))
      << logged_detail(capture);
  EXPECT_TRUE(service.seen().empty());
}

TEST(RefusingTransport, RecordsEachDistinctBodyOnce) {
  client::Refuse refuse;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (auto body : {"{\"a\":1}", "{\"b\":2}", "{\"a\":1}", "{}"})
        EXPECT_EQ(refuse.post("https://x", {}, body, kTimeout).error(),
                  "re-analyse estimate: nothing is sent");
    });
  for (auto& t : threads) t.join();
  auto sizes = refuse.sizes();
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{2, 7, 7}));  // equal lengths, different bodies

  // Through the AI call: the refusal is an ordinary transport failure, so
  // the call tries twice and records the one body once.
  AiService service;
  client::Refuse once;
  Caller caller(service);
  caller.ai.transport = &once;
  EXPECT_FALSE(caller.call());
  EXPECT_EQ(once.sizes(), std::vector<std::uint64_t>{7});
  EXPECT_TRUE(service.seen().empty());
}

TEST(TokenCount, AnswersAndFailures) {
  AiService service;
  client::DirectJson transport(service.authorities());
  const json::Value body = json::Object{{"model", "m"}, {"messages", json::Array{}}};
  const auto base = service.url("");
  auto n = client::count_tokens(transport, kKey, body, kTimeout, base);
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(*n, std::string(R"({"messages":[],"model":"m"})").size() / 4);
  const auto seen = service.seen();
  EXPECT_EQ(seen[0].path, "/v1/messages/count_tokens");
  EXPECT_EQ(seen[0].header("x-api-key"), kKey);
  EXPECT_FALSE(seen[0].has_header("anthropic-beta"));

  struct Case {
    Reply reply;
    std::string want;
  } cases[] = {
      {{200, R"({"tokens":3})"}, "count_tokens: no input_tokens"},
      {{200, R"({"input_tokens":-3})"}, "count_tokens: no input_tokens"},
      {{400, error_body("too long")}, "count_tokens: HTTP 400: too long"},
      {{500, "{}"}, "count_tokens: HTTP 500: ?"},
      {{200, "nope"}, "count_tokens: expected ident at line 1 column 2"},
  };
  for (const auto& c : cases) {
    service.script({c.reply});
    auto got = client::count_tokens(transport, kKey, body, kTimeout, base);
    EXPECT_EQ(got ? "ok" : got.error(), c.want);
  }
}

// A retake request for a window of words, answered by the stand-in, its text
// read back and checked against the window.
struct Asked {
  std::string stop_reason;
  std::string text;
};

Asked ask(AiService& service, bool editing_rules, const std::vector<vx_retake::WordView>& words) {
  std::vector<const vx_retake::WordView*> refs;
  for (const auto& w : words) refs.push_back(&w);
  const json::Value body = json::Object{
      {"model", "claude-loopback"},
      {"max_tokens", 2500},
      {"system", std::string(vx_retake::prompt::system_prompt_for(editing_rules))},
      {"messages",
       json::Array{json::Object{{"role", "user"},
                                {"content", vx_retake::prompt::payload_for(editing_rules, refs)}}}},
      {"output_format", json::Object{{"type", "json_schema"},
                                     {"schema", vx_retake::prompt::schema_for(editing_rules)}}}};
  Caller caller(service);
  auto answer = caller.call(body);
  EXPECT_TRUE(answer) << answer.error();
  Asked out;
  if (!answer) return out;
  out.stop_reason = answer->find("stop_reason")->as_string();
  for (const auto& block : answer->find("content")->as_array())
    out.text += block.find("text")->as_string();
  return out;
}

std::string checked(const Asked& a, std::uint32_t first, std::uint32_t last) {
  auto parsed = json::parse(a.text);
  if (!parsed) return "not JSON";
  auto r = vx_retake::validate::validate(*parsed, first, last);
  if (auto* p = std::get_if<vx_retake::validate::AnswerProblem>(&r)) {
    if (auto* m = std::get_if<vx_retake::validate::AnswerProblem::Message>(&p->kind))
      return m->text;
    return "stopped early";
  }
  const auto& ok = std::get<vx_retake::validate::ValidatedAnswer>(r);
  if (auto why = vx_retake::validate::inconsistent(ok)) return *why;
  std::string labels;
  for (const auto& range : ok.ranges)
    labels += fmt::format("{}-{} {};", range.first, range.last, vx_retake::label_name(range.label));
  return labels;
}

TEST(RetakeRequest, TheServiceReadsThePayloadAndItsAnswerIsChecked) {
  AiService service;
  std::vector<vx_retake::WordView> words(5);
  const char* texts[] = {"So", "um", "we", "film", "today."};
  for (std::uint32_t k = 0; k < 5; ++k) {
    words[k].i = 10 + k;
    words[k].text = texts[k];
    words[k].start_s = k * 0.4;
    words[k].end_s = k * 0.4 + 0.3;
  }
  struct Case {
    Answer how;
    bool editing_rules;
    std::string stop_reason;
    std::string result;
  } cases[] = {
      {Answer::ranges_and_lines, false, "end_turn", "10-10 content;11-11 filler;12-14 content;"},
      {Answer::ranges_and_lines, true, "end_turn", "10-10 content;11-11 filler;12-14 content;"},
      {Answer::split_text, false, "end_turn", "10-10 content;11-11 filler;12-14 content;"},
      {Answer::empty_ranges, false, "end_turn", "ranges must end at word 14; they end at 9"},
      {Answer::early_stop, true, "end_turn", "stopped early"},
      {Answer::wrong_label, true, "end_turn", "ranges[0].label is not one of the schema's labels"},
      {Answer::contradicts, false, "end_turn",
       "word 11 (an end of the last complete attempt 10-11) is cut"},
      {Answer::max_tokens, false, "max_tokens", "not JSON"},
      {Answer::refusal, false, "refusal", "not JSON"},
      {Answer::not_json, false, "end_turn", "not JSON"},
  };
  for (const auto& c : cases) {
    service.answer(c.how);
    const auto asked = ask(service, c.editing_rules, words);
    EXPECT_EQ(asked.stop_reason, c.stop_reason);
    EXPECT_EQ(checked(asked, 10, 14), c.result) << static_cast<int>(c.how);
  }
  // The request carried the schema with its keys in byte order.
  EXPECT_NE(service.seen().back().body.find(R"("schema":{"additionalProperties":false,)"),
            std::string::npos);
}

}  // namespace transport_test
