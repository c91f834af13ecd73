// The cloud recogniser's request, and the client against a loopback HTTPS
// server of our own that speaks the listen protocol.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "vx_core/profile.hpp"
#include "vx_test/loopback.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace deepgram_client_test {

namespace deepgram = vx_transcribe::deepgram;
using std::chrono::milliseconds;
using vx_transcribe::TranscribeError;

TEST(DeepgramRequest, QueryEncodesLanguageAndTrimmedKeyTerms) {
  deepgram::DeepgramParams p;
  EXPECT_EQ(deepgram::query(p),
            "model=nova-3&filler_words=true&punctuate=true&diarize_model=latest&language=en");
  p.language = "pt BR";
  p.keyterms = {"Acme Corp", "  widget ", "a+b/c", "é", "   "};
  EXPECT_EQ(deepgram::query(p),
            "model=nova-3&filler_words=true&punctuate=true&diarize_model=latest&language=pt%20BR"
            "&keyterm=Acme%20Corp&keyterm=widget&keyterm=a%2Bb%2Fc&keyterm=%C3%A9&keyterm=");
}

TEST(DeepgramRequest, CacheKeyFollowsQueryAndUploadKind) {
  deepgram::DeepgramParams p, spaced, aac;
  spaced.keyterms = {" x "};
  p.keyterms = {"x"};
  aac = p;
  aac.compress = true;
  EXPECT_EQ(deepgram::params_key(p), deepgram::params_key(spaced));
  EXPECT_NE(deepgram::params_key(p), deepgram::params_key(aac));
  EXPECT_EQ(deepgram::params_key(p).size(), 64u);
  EXPECT_EQ(deepgram::params_key(deepgram::DeepgramParams{}),
            deepgram::params_key(deepgram::DeepgramParams{}));
}

TEST(DeepgramRequest, KeyTermsAreLimitedTo450Words) {
  deepgram::DeepgramParams p;
  p.keyterms = {std::string(449 * 2, ' ')};
  for (int k = 0; k < 449; ++k) p.keyterms[0][static_cast<std::size_t>(k) * 2] = 'w';
  p.keyterms.push_back("one\u3000   ");
  EXPECT_TRUE(deepgram::check_keyterms(p));  // 450, the blank term counts 0
  p.keyterms.push_back("two");
  auto r = deepgram::check_keyterms(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "[transcribing] 451 keyterm words is over the transcription service's 500-token "
            "limit. Shorten the keyterm list in Settings.");
  EXPECT_FALSE(r.error().get_if<TranscribeError::Service>()->retryable);
}

TEST(DeepgramRequest, BackoffAndRetryAfter) {
  for (std::uint64_t seed : {0ull, 1ull, 0xdeadbeefull}) {
    const auto first = deepgram::backoff_delay(0, seed);
    EXPECT_GE(first, 1000u);
    EXPECT_LT(first, 1500u);
    EXPECT_EQ(first, deepgram::backoff_delay(0, seed));
    EXPECT_GE(deepgram::backoff_delay(9, seed), 64000u);
  }
  using S = std::chrono::seconds;
  EXPECT_EQ(deepgram::parse_retry_after(" +2\t"), S(2));
  EXPECT_EQ(deepgram::parse_retry_after("18446744073709551615"), S(INT64_MAX));
  for (const char* no :
       {"Wed, 21 Oct 2015 07:28:00 GMT", "", "1.5", "-1", "18446744073709551616", "2\x01"})
    EXPECT_FALSE(deepgram::parse_retry_after(no)) << no;
}

// One authority for the whole test program: making it takes a while.
const vx_test::loopback::TestCa& shared_ca() {
  static const auto ca =
      vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("deepgram"));
  return ca;
}

// A listen server: checks what it receives and answers as scripted.
struct ListenServer {
  const vx_test::loopback::TestCa& ca = shared_ca();
  vx_test::loopback::HttpsServer server{ca};
  std::mutex mutex;
  std::vector<int> script;  // statuses to answer in turn; 0 drops the connection
  std::vector<std::string> retry_after;
  std::vector<std::string> seen;  // "auth|type|query|body size" per request
  int delay_ms = 0;
  std::atomic<int> current{0}, most{0};

  ListenServer() {
    server.routes().Post("/v1/listen", [this](const httplib::Request& req, httplib::Response& res) {
      int now = ++current;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      if (delay_ms) std::this_thread::sleep_for(milliseconds(delay_ms));
      int status = 200;
      std::string after;
      {
        std::lock_guard lock(mutex);
        seen.push_back(req.get_header_value("Authorization") + "|" +
                       req.get_header_value("Content-Type") + "|" +
                       std::string(req.target.substr(req.target.find('?') + 1)) + "|" +
                       std::to_string(req.body.size()));
        if (!script.empty()) {
          status = script.front();
          script.erase(script.begin());
        }
        if (!retry_after.empty()) {
          after = retry_after.front();
          retry_after.erase(retry_after.begin());
        }
      }
      --current;
      if (status == 0) {
        // Promise more than is sent: the client sees the connection end.
        res.set_content_provider(1000, "application/json",
                                 [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                   sink.write("{\"res", 5);
                                   return false;
                                 });
        return;
      }
      res.status = status;
      if (!after.empty()) res.set_header("retry-after", after);
      if (status == 200)
        res.set_content(R"({"results":{"channels":[{"alternatives":[{"words":[]}]}]}})",
                        "application/json");
      else
        res.set_content(R"({"err_msg":"bad key"})", "application/json");
    });
    server.start();
  }
  std::string endpoint() const { return server.base_url() + "/v1/listen"; }
};

struct Run {
  std::vector<milliseconds> pauses;
  std::expected<std::string, TranscribeError> result = std::string();
};

Run listen(ListenServer& s, std::uint32_t retries, std::string_view audio = "fLaC....",
           std::uint32_t timeout_s = 30, std::function<bool()> cancelled = {}) {
  auto params = vx_core::profile::Profile::default_profile().transcribe;
  params.deepgram_retries = retries;
  params.deepgram_timeout_s = timeout_s;
  deepgram::DirectTransport transport(s.ca.ca_cert);
  Run run;
  deepgram::Client client(
      transport, [&](milliseconds d) { run.pauses.push_back(d); }, std::move(cancelled), params,
      s.endpoint());
  run.result = client.listen(audio, "sekrit", deepgram::DeepgramParams{});
  return run;
}

TEST(DeepgramClient, PostsTheAudioWithKeyTypeAndQuery) {
  ListenServer s;
  const std::string adts("\xFF\xF1\x50\x80\x00\x1F\xFC", 7);
  auto flac = listen(s, 3);
  auto aac = listen(s, 3, adts);
  ASSERT_TRUE(flac.result);
  EXPECT_EQ(*flac.result, R"({"results":{"channels":[{"alternatives":[{"words":[]}]}]}})");
  ASSERT_TRUE(aac.result);
  ASSERT_EQ(s.seen.size(), 2u);
  EXPECT_EQ(s.seen[0], "Token sekrit|audio/flac|" + deepgram::query({}) + "|8");
  EXPECT_EQ(s.seen[1], "Token sekrit|audio/aac|" + deepgram::query({}) + "|7");
  EXPECT_TRUE(flac.pauses.empty());
  EXPECT_EQ(deepgram::in_flight(), 0u);
}

TEST(DeepgramClient, StatusesDecideRetries) {
  struct Case {
    const char* name;
    std::uint32_t retries;
    std::vector<int> script;
    std::vector<std::string> retry_after;
    std::size_t requests;
    bool ok;
    std::optional<std::uint16_t> status;
    const char* text;  // in the message
  };
  const Case cases[] = {
      {"401 is not retried",
       3,
       {401},
       {},
       1,
       false,
       401,
       "isn't set up on this computer (it refused the key)"},
      {"403 is not retried", 3, {403}, {}, 1, false, 403, "refused the key"},
      {"404 is not retried", 3, {404}, {}, 1, false, 404, "couldn't finish this step"},
      {"503 then success", 3, {503, 200}, {}, 2, true, std::nullopt, ""},
      {"503 twice", 2, {503, 503, 503}, {}, 2, false, std::nullopt, "couldn't finish this step"},
      {"no retries", 0, {503, 200}, {}, 1, false, std::nullopt, "couldn't finish"},
      {"a dropped connection is retried", 1, {0, 200}, {}, 2, true, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    ListenServer s;
    s.script = c.script;
    s.retry_after = c.retry_after;
    auto run = listen(s, c.retries);
    EXPECT_EQ(s.seen.size(), c.requests) << c.name;
    EXPECT_EQ(run.result.has_value(), c.ok) << c.name;
    if (!run.result) {
      const auto* e = run.result.error().get_if<TranscribeError::Service>();
      ASSERT_TRUE(e) << c.name;
      EXPECT_EQ(e->status, c.status) << c.name;
      EXPECT_NE(e->message.find(c.text), std::string::npos) << c.name << ": " << e->message;
      EXPECT_EQ(e->retryable, !c.status) << c.name;
      EXPECT_EQ(e->message.find("sekrit"), std::string::npos);
    }
  }
}

TEST(DeepgramClient, RetryAfterIsCappedAndDatesFallBackToBackoff) {
  const std::pair<std::string, std::pair<milliseconds, milliseconds>> cases[] = {
      {"600", {milliseconds(120000), milliseconds(120000)}},
      {"2", {milliseconds(2000), milliseconds(2000)}},
      {"Wed, 21 Oct 2015 07:28:00 GMT", {milliseconds(1000), milliseconds(1499)}},
  };
  for (const auto& [header, range] : cases) {
    ListenServer s;
    s.script = {429, 200};
    s.retry_after = {header};
    auto run = listen(s, 3);
    ASSERT_TRUE(run.result) << header;
    ASSERT_EQ(run.pauses.size(), 1u) << header;
    EXPECT_GE(run.pauses[0], range.first) << header;
    EXPECT_LE(run.pauses[0], range.second) << header;
  }
}

TEST(DeepgramClient, CancelledBeforeTheFirstAttemptSendsNothing) {
  ListenServer s;
  auto run = listen(s, 3, "fLaC", 30, [] { return true; });
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message(), "[transcribing] transcription request cancelled");
  EXPECT_TRUE(s.seen.empty());
}

TEST(DeepgramClient, ASlowReplyRunsIntoTheTimeLimit) {
  ListenServer s;
  s.delay_ms = 1600;  // the limit is 0 s + 1 s for the first 128 KiB
  auto run = listen(s, 0, "fLaC", 0);
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().get_if<TranscribeError::Service>()->retryable);
}

TEST(DeepgramClient, AttemptLimitGrowsPerStarted128KiB) {
  auto params = vx_core::profile::Profile::default_profile().transcribe;
  deepgram::DirectTransport transport;
  deepgram::Client client(transport, {}, {}, params);
  EXPECT_EQ(client.attempt_limit(131073), std::chrono::seconds(params.deepgram_timeout_s + 2));
  EXPECT_EQ(client.attempt_limit(0), std::chrono::seconds(params.deepgram_timeout_s));
}

TEST(DeepgramClient, RequestsInFlightStayWithinTheProcessLimit) {
  for (std::uint32_t limit : {0u, 2u}) {
    ListenServer s;
    s.delay_ms = 150;
    auto params = vx_core::profile::Profile::default_profile().transcribe;
    params.deepgram_max_concurrent = limit;
    deepgram::DirectTransport transport(s.ca.ca_cert);
    std::vector<std::jthread> jobs;
    std::atomic<int> ok{0};
    for (int k = 0; k < 5; ++k)
      jobs.emplace_back([&] {
        deepgram::Client client(transport, {}, {}, params, s.endpoint());
        if (client.listen("fLaC", "k", {})) ++ok;
      });
    jobs.clear();
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(s.most, static_cast<int>(std::max(limit, 1u))) << limit;
  }
}

// The relay's transcription route: only the key terms travel, with the
// account's token, and the answer comes back in the service's shape.
TEST(DeepgramRelay, ForwardsKeyTermsAndReshapesTheAnswer) {
  vx_test::loopback::HttpsServer server(shared_ca());
  std::vector<std::string> seen;
  std::string answer =
      R"({"result":{"duration_s":12.5,"results":{"channels":[{"alternatives":[{"words":[]}]}]}}})";
  int status = 200;
  server.routes().Post("/v1/transcribe", [&](const httplib::Request& req, httplib::Response& res) {
    seen.push_back(
        req.get_header_value("Authorization") + "|" + req.get_header_value("Content-Type") + "|" +
        (req.target.find('?') == std::string::npos ? ""
                                                   : req.target.substr(req.target.find('?') + 1)));
    res.status = status;
    res.set_content(answer, "application/json");
  });
  server.start();
  deepgram::RelayTransport relay(server.base_url(), "account-token", shared_ca().ca_cert);
  auto params = vx_core::profile::Profile::default_profile().transcribe;
  params.deepgram_retries = 0;
  deepgram::Client client(relay, {}, {}, params, "https://unused.invalid/v1/listen");
  deepgram::DeepgramParams p;
  p.keyterms = {"Acme Corp", "widget"};
  auto body = client.listen("fLaC", "ignored-key", p);
  ASSERT_TRUE(body) << body.error().message();
  auto parsed = deepgram::parse_response(*body, 48000);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->duration, 600000);
  auto plain = client.listen("fLaC", "ignored-key", {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Bearer account-token|audio/flac|keyterm=Acme%20Corp&keyterm=widget",
                      "Bearer account-token|audio/flac|"}));

  answer = "<html>busy</html>";
  auto not_json = client.listen("fLaC", "ignored-key", {});
  ASSERT_FALSE(not_json);
  EXPECT_NE(not_json.error().message().find("The transcription service couldn't finish this step."),
            std::string::npos);
  answer = R"({"error":"slow down"})";
  status = 429;
  auto limited = client.listen("fLaC", "ignored-key", {});
  ASSERT_FALSE(limited);
  EXPECT_TRUE(limited.error().get_if<TranscribeError::Service>()->retryable);
}

}  // namespace deepgram_client_test
