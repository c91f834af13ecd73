#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>

#include "core_support.hpp"
#include "vx_app/ai.hpp"
#include "vx_app/accounts/ai_relay.hpp"
#include "vx_app/accounts/ai_worker.hpp"
#include "vx_app/estimate.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_test/loopback.hpp"

namespace ai_worker_test {

using namespace vx_app::ai;
using vx_core::json::Value;
namespace lb = vx_test::loopback;
using namespace std::chrono_literals;

const lb::TestCa& shared_ca() {
  static const lb::TestCa ca = lb::make_test_ca(lb::temp_folder("relay-ca"));
  return ca;
}

class StandInAccounts final : public WorkerAccounts {
 public:
  std::optional<bool> allowed = true;
  std::string token_failure;
  std::atomic<int> consent_resets{0};
  std::atomic<bool> offline{false};

  std::expected<std::string, std::string> access_token() override {
    if (!token_failure.empty()) return std::unexpected(token_failure);
    return std::string("tok-123");
  }
  std::optional<bool> ai_allowed() override { return allowed; }
  void consent_missing() override { ++consent_resets; }
  void set_offline(bool o) override { offline = o; }
};

// The relay as this client speaks to it: every request is recorded, and the
// answer of each path is scripted per test as a list of (status, body,
// retry-after) replies given in turn (the last one repeats).
struct Relay {
  struct Scripted {
    int status;
    std::string body;
    std::string retry_after;
  };
  struct Seen {
    std::string method, path, auth, engine, key, content_type, cap, body;
  };
  lb::HttpsServer server{shared_ca()};
  std::mutex mutex;
  std::map<std::string, std::vector<Scripted>> script;
  std::map<std::string, std::size_t> served;
  std::vector<Seen> seen;
  std::chrono::milliseconds delay{0};

  Relay() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Scripted s;
      {
        std::lock_guard lock(mutex);
        seen.push_back({req.method, req.path, req.get_header_value("Authorization"),
                        req.get_header_value("X-Morvane-Engine"),
                        req.get_header_value("Idempotency-Key"),
                        req.get_header_value("Content-Type"), req.get_header_value("X-Morvane-Cap"),
                        req.body});
        auto& list = script[req.path];
        std::size_t& n = served[req.path];
        s = list.empty() ? Scripted{404, "{}", ""} : list[std::min(n, list.size() - 1)];
        ++n;
      }
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      res.status = s.status;
      if (!s.retry_after.empty()) res.set_header("Retry-After", s.retry_after);
      res.set_content(s.body, "application/json");
    };
    server.routes().Post(R"(/v1/.*)", handle);
    server.routes().Get(R"(/v1/.*)", handle);
    server.start();
  }
  std::vector<Seen> requests() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

class RelayWorker : public ::testing::Test {
 protected:
  Worker make() {
    auto w = Worker::make(relay_.server.base_url() + "/", accounts_,
                          std::make_shared<BlockingWorker>(shared_ca().ca_cert),
                          Told::emitting(emitter_), "0123456789abcdef");
    EXPECT_TRUE(w);
    w->attempt_pause = 1ms;
    w->offline_wait = 50ms;
    return std::move(*w);
  }
  Value body() { return *vx_core::json::parse(R"({"words":["a","b"]})"); }

  Relay relay_;
  std::shared_ptr<StandInAccounts> accounts_ = std::make_shared<StandInAccounts>();
  std::shared_ptr<vx_app::testing::RecordingEmitter> emitter_ =
      std::make_shared<vx_app::testing::RecordingEmitter>();
};

TEST(RelayAddress, OnlyHttpsOrTheLoopbackTestServer) {
  struct Case {
    std::string base;
    bool accepted;
  };
  const Case cases[] = {{"https://relay.example/", true},
                        {"https://relay.example///", true},
                        {"http://relay.example", false},
                        {"http://127.0.0.1:8080", true},
                        {"http://127.0.0.2:8080", false},
                        {"///", false},
                        {"", false}};
  for (const auto& c : cases) {
    auto w = Worker::make(c.base, std::make_shared<StandInAccounts>(),
                          std::make_shared<BlockingWorker>(), {}, "e");
    EXPECT_EQ(w.has_value(), c.accepted) << c.base;
  }
}

TEST_F(RelayWorker, APostCarriesTheAccountAndReturnsTheResult) {
  relay_.script["/v1/cut"] = {{200, R"({"result":{"keep":[1,2]}})", ""}};
  auto w = make();
  auto r = w.post_json("/v1/cut", body(), 10, -5);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, *vx_core::json::parse(R"({"keep":[1,2]})"));
  auto seen = relay_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].auth, "Bearer tok-123");
  EXPECT_EQ(seen[0].engine, "0123456789abcdef");
  EXPECT_EQ(seen[0].key.size(), 36u);
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(seen[0].cap, "-5");
  EXPECT_EQ(seen[0].body, R"({"words":["a","b"]})");
}

TEST_F(RelayWorker, AStillRunningStepIsPolledUnderTheSameKey) {
  relay_.script["/v1/title"] = {{202, R"({"running":true})", "0"}};
  relay_.script["/v1/result"] = {{202, R"({"running":true})", "0"},
                                 {200, R"({"result":"A title"})", ""}};
  auto w = make();
  auto r = w.post_json("/v1/title", body(), 10, 100);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Value("A title"));
  auto seen = relay_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].path, "/v1/result");
  EXPECT_EQ(seen[1].cap, "");
  EXPECT_EQ(seen[1].content_type, "");
  EXPECT_EQ(seen[2].key, seen[0].key);
}

TEST_F(RelayWorker, RetryableRefusalsAreTriedThreeTimes) {
  relay_.script["/v1/cut"] = {{503, R"({"error":{"code":"BUSY"}})", ""},
                              {503, R"({"error":{"code":"TRY_AGAIN"}})", ""},
                              {200, R"({"result":1})", ""}};
  auto w = make();
  auto r = w.post_json("/v1/cut", body(), 10, 1);
  ASSERT_TRUE(r) << r.error();
  auto seen = relay_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].key, seen[0].key);  // the server may hold the first attempt
  EXPECT_NE(seen[2].key, seen[1].key);  // it asked for a fresh try

  relay_.script["/v1/music"] = {{400, R"({"error":{"code":"BAD"}})", ""}};
  auto refused = w.post_json("/v1/music", body(), 10, 1);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("AI service"), std::string::npos) << refused.error();
  EXPECT_EQ(relay_.requests().size(), 4u);  // not retried
}

TEST_F(RelayWorker, AccountRepliesBecomeNotices) {
  relay_.script["/v1/cut"] = {{403, R"({"error":{"code":"CONSENT_NEEDED"}})", ""}};
  relay_.script["/v1/title"] = {{409, R"({"error":{"code":"UPDATE_APP"}})", ""}};
  auto w = make();
  EXPECT_EQ(w.post_json("/v1/cut", body(), 10, 1).error(),
            "Allow AI processing in Settings → Account to use AI features.");
  EXPECT_EQ(accounts_->consent_resets, 1);
  EXPECT_EQ(emitter_->named("account://consent-required").size(), 1u);
  auto update = w.post_json("/v1/title", body(), 10, 1);
  EXPECT_EQ(update.error(),
            "This version of Morvane is too old for AI features. Update to keep editing with "
            "them; everything else works as before.");
  EXPECT_EQ(emitter_->named("account://update-required").size(), 1u);

  // Without consent nothing is sent.
  accounts_->allowed = false;
  auto before = relay_.requests().size();
  EXPECT_EQ(w.post_json("/v1/cut", body(), 10, 1).error(),
            "Allow AI processing in Settings → Account to use AI features.");
  EXPECT_EQ(relay_.requests().size(), before);
  accounts_->allowed = std::nullopt;  // can't be told: the request goes
  relay_.script["/v1/ok"] = {{200, R"({"result":true})", ""}};
  EXPECT_TRUE(w.post_json("/v1/ok", body(), 10, 1));
}

TEST_F(RelayWorker, SignedOutOrOfflineRequestsFail) {
  auto w = make();
  accounts_->token_failure = "no session";
  EXPECT_EQ(w.request("POST", "/v1/cut", "application/json", "{}", std::nullopt, 5s, 1).error(),
            "Please sign in again to use AI features.");
  accounts_->token_failure = std::string(kNoInternet);
  EXPECT_EQ(w.request("POST", "/v1/cut", "application/json", "{}", std::nullopt, 5s, 1).error(),
            "You're offline: AI features need an internet connection.");
  EXPECT_TRUE(accounts_->offline);
  accounts_->token_failure.clear();
  relay_.script["/v1/cut"] = {{200, R"({"result":1})", ""}};
  ASSERT_TRUE(w.request("POST", "/v1/cut", "application/json", "{}", std::nullopt, 5s, 1));
  EXPECT_FALSE(accounts_->offline);
  auto offline = emitter_->named("account://offline");
  ASSERT_EQ(offline.size(), 2u);
  EXPECT_EQ(*offline[0].payload.find("offline"), Value(true));
  EXPECT_EQ(*offline[1].payload.find("offline"), Value(false));
}

TEST_F(RelayWorker, AJobWaitsOutAnOutageUntilItIsCancelled) {
  auto w = make();
  accounts_->token_failure = std::string(kNoInternet);
  std::atomic<int> checks{0};
  std::vector<bool> told;
  auto waiting = std::make_shared<vx_app::ai::Waiting>();
  waiting->cancelled = [&] { return ++checks > 3; };
  waiting->waiting = [&](bool on) { told.push_back(on); };
  WaitingScope scope(waiting);
  auto r = w.request("POST", "/v1/cut", "application/json", "{}", std::nullopt, 5s, 1);
  EXPECT_EQ(r.error(), "cancelled");
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_TRUE(relay_.requests().empty());
}

TEST_F(RelayWorker, ATimeOutIsTriedOnceMore) {
  relay_.script["/v1/cut"] = {{200, R"({"result":1})", ""}};
  relay_.delay = 2500ms;
  auto w = make();
  auto r = w.request("POST", "/v1/cut", "application/json", "{}", std::nullopt, 1000ms, 1);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("AI service"), std::string::npos) << r.error();
  EXPECT_EQ(relay_.requests().size(), 2u);
}

TEST(RelayFailures, CodesBecomeSentences) {
  struct Case {
    int status;
    std::string body;
    std::string message;
    bool retryable;
  };
  const Case cases[] = {
      {401, R"({"error":{"code":"SIGN_IN"}})", "Please sign in again to use AI features.", false},
      {429, R"({"error":{"code":"QUOTA_EXCEEDED"}})",
       "You're out of tokens. Finished videos still export.", false},
      {413, R"({"error":{"code":"INPUT_TOO_LONG"}})",
       "This is too long for the AI features in one go.", false},
  };
  for (const auto& c : cases) {
    auto f = failure_for(static_cast<std::uint16_t>(c.status), c.body);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.retryable, c.retryable);
  }
  EXPECT_TRUE(failure_for(429, "not json").retryable);
  EXPECT_TRUE(failure_for(500, "{}").retryable);
  EXPECT_FALSE(failure_for(499, "{}").retryable);
  EXPECT_EQ(error_code(R"({"error":{"code":5}})"), "");
  EXPECT_TRUE(still_running({R"({"running":true})", std::nullopt, 202}));
  EXPECT_FALSE(still_running({R"({"running":true})", std::nullopt, 200}));
}

TEST_F(RelayWorker, TheCutGoesAsWordRowsAndComesBackAsARetakeResult) {
  // No usage, no model and a timing the client drops: still a result.
  relay_.script["/v1/cut"] = {
      {200,
       R"({"result":{"ranges":[{"first":0,"last":1,"label":"retake","note":"again"}],)"
       R"("source":"llm","fallback_used":false,"warnings":[],"timing_ms":12}})",
       ""}};
  RelayAi relay(std::make_shared<Worker>(make()));
  vx_retake::WordView said;
  said.text = "Hello,";
  said.visual = {vx_core::schema::visual::VisualKind::ExtraPerson,
                 vx_core::schema::visual::VisualKind::HandToLens};
  said.start_s = 0.5;
  said.end_s = std::numeric_limits<double>::quiet_NaN();
  said.i = 3;
  said.pause_after_ms = 250;
  said.clip = 1;
  said.level_db = -2.5f;
  const std::vector<vx_retake::WordView> words{said};
  auto cut = relay.cut(words, true);
  ASSERT_TRUE(cut) << cut.error();
  ASSERT_EQ(cut->ranges.size(), 1u);
  EXPECT_EQ(cut->ranges[0].note, "again");
  EXPECT_EQ(cut->usage, vx_retake::client::Usage{});
  EXPECT_FALSE(cut->llm_model);

  const auto seen = relay_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/v1/cut");
  EXPECT_EQ(seen[0].cap, std::to_string(vx_app::estimate::cut_cap(1, 6)));
  EXPECT_EQ(*vx_core::json::parse(seen[0].body),
            *vx_core::json::parse(
                R"({"trim_opening_okay":true,"words":[{"i":3,"text":"Hello,","start_s":0.5,)"
                R"("end_s":null,"is_filler":false,"speaker":null,)"
                R"("visual":["extra_person","hand_to_lens"],"pause_after_ms":250,"clip":1,)"
                R"("level_db":-2.5,"voicing":null}]})"));

  // An answer that is no retake result is the service's failure, its
  // detail kept for the log.
  relay_.script["/v1/cut"] = {{200, R"({"result":null})", ""}};
  vx_core::log::Capture log;
  auto unread = relay.cut({}, false);
  ASSERT_FALSE(unread);
  EXPECT_TRUE(unread.error().starts_with("The AI service couldn't finish this step."))
      << unread.error();
  bool logged = false;
  for (const auto& r : log.records())
    if (const auto* detail = r.field("detail")) logged |= detail->starts_with("the cut's answer: ");
  EXPECT_TRUE(logged);
  EXPECT_EQ(*vx_core::json::parse(relay_.requests().back().body),
            *vx_core::json::parse(R"({"words":[],"trim_opening_okay":false})"));
}

TEST_F(RelayWorker, ATitleIsTextOrNone) {
  RelayAi relay(std::make_shared<Worker>(make()));
  struct Case {
    std::string answer;
    std::optional<std::string> title;
  } cases[] = {{R"({"result":{"title":"Why mornings matter"}})", "Why mornings matter"},
               {R"({"result":{"title":5}})", std::nullopt},
               {R"({"result":null})", std::nullopt}};
  for (const auto& c : cases) {
    relay_.script["/v1/title"] = {{200, c.answer, ""}};
    auto got = relay.title("mornings matter because");
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.title) << c.answer;
  }
  const auto last = relay_.requests().back();
  EXPECT_EQ(last.path, "/v1/title");
  EXPECT_EQ(last.body, R"({"text":"mornings matter because"})");
  EXPECT_EQ(last.cap, std::to_string(vx_app::estimate::title_cap(23)));
  // A refusal reaches the stage as the relay's text.
  relay_.script["/v1/title"] = {{403, R"({"error":{"code":"SIGN_IN"}})", ""}};
  EXPECT_EQ(relay.title("x").error(), "Please sign in again to use AI features.");
}

TEST(RelayForApp, ADevelopmentCopyHasNoRelayAndTheEnvironmentNamesNone) {
  ::setenv("MORVANE_WORKER_URL", "http://127.0.0.1:9", 1);
  EXPECT_FALSE(Worker::for_app(std::make_shared<StandInAccounts>(), {}, false));
  ::unsetenv("MORVANE_WORKER_URL");
  // A production build reaches its own relay when it was built with one.
  EXPECT_EQ(Worker::for_app(std::make_shared<StandInAccounts>(), {}, true).has_value(),
            !production_relay().empty());
}

}  // namespace ai_worker_test
