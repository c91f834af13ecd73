// Short-clip requests as message batches against a loopback service that
// speaks the batch protocol: create, poll, results as JSON lines, cancel;
// batches that error, expire or vanish; results offered on another host.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <deque>
#include <map>
#include <mutex>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/clips_batch.hpp"
#include "vx_test/loopback.hpp"

namespace clips_batch_test {

namespace fs = std::filesystem;
namespace json = vx_core::json;
namespace batch = vx_jobs::clips::batch;
using namespace std::chrono_literals;

constexpr std::string_view kKey = "sk-ant-loopback-key";

const vx_test::loopback::TestCa& ca() {
  static const auto made =
      vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("batch-ca"));
  return made;
}

struct Seen {
  std::string method;
  std::string path;
  std::string body;
  std::string key;  // the x-api-key header, "" when absent
};

struct Answer {
  int status = 200;
  std::string body;
};

// Routes answered from per-route scripts; an unscripted route answers 404.
struct Service {
  vx_test::loopback::HttpsServer server{ca()};
  std::mutex mutex;
  std::map<std::string, std::deque<Answer>> scripts;  // "GET /path" -> answers
  std::vector<Seen> seen;

  Service() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard guard(mutex);
      seen.push_back({req.method, req.path, req.body, req.get_header_value("x-api-key")});
      auto& queue = scripts[req.method + " " + req.path];
      Answer a{404, R"({"type":"error","error":{"type":"not_found_error","message":"no such"}})"};
      if (!queue.empty()) {
        a = queue.front();
        if (queue.size() > 1) queue.pop_front();  // the last answer repeats
      }
      res.status = a.status;
      res.set_content(a.body, "application/json");
    };
    server.routes().Post(".*", handler);
    server.routes().Get(".*", handler);
    server.start();
  }
  std::string base() const { return server.base_url(); }
  void script(const std::string& route, std::vector<Answer> answers) {
    std::lock_guard guard(mutex);
    scripts[route] = std::deque<Answer>(answers.begin(), answers.end());
  }
  std::vector<Seen> requests() {
    std::lock_guard guard(mutex);
    return seen;
  }
  std::size_t count(std::string_view method, std::string_view path) {
    auto all = requests();
    return std::count_if(all.begin(), all.end(),
                         [&](const Seen& s) { return s.method == method && s.path == path; });
  }
};

std::string status_body(std::string_view id, std::string_view processing,
                        std::string_view results_url = "") {
  json::Object o{{"id", json::Value(std::string(id))},
                 {"processing_status", json::Value(std::string(processing))}};
  if (!results_url.empty()) o.emplace("results_url", json::Value(std::string(results_url)));
  return json::write(json::Value(std::move(o)), json::Layout::Compact);
}

std::string result_line(std::string_view custom, std::string_view result) {
  return fmt::format(R"({{"custom_id":"{}","result":{}}})", custom, result);
}

const std::string kBody = R"({"model":"m","max_tokens":10,"fallbacks":["x"],"messages":[]})";

class BatchTransport : public job_files::TempDir {
 protected:
  Service service;
  std::vector<batch::Duration> waits;
  int polls_before_cancel = -1;
  std::vector<std::string> batches;

  batch::Batched transport() {
    auto direct = std::make_shared<vx_retake::client::DirectJson>(ca().ca_cert);
    batch::Setup s;
    s.path = dir_ / "clips" / "batches.json";
    s.inner = std::make_shared<batch::DirectHttp>(direct);
    s.sleep = [this](batch::Duration d) { waits.push_back(d); };
    s.cancelled = [this] { return polls_before_cancel >= 0 && polls_before_cancel-- == 0; };
    s.on_batch = [this](const std::string& id) { batches.push_back(id); };
    s.base = service.base();
    return batch::Batched(std::move(s));
  }
  std::expected<batch::JsonReply, std::string> send(batch::Batched& t,
                                                    const std::string& body = kBody) {
    return t.post(service.base() + "/v1/messages",
                  {{"x-api-key", std::string(kKey)},
                   {"anthropic-version", "2023-06-01"},
                   {"anthropic-beta", "server-side-fallback"}},
                  body, 10s);
  }
  void script_batch(std::string_view id, std::string results_host, std::string results) {
    service.script("POST /v1/messages/batches", {{200, status_body(id, "in_progress")}});
    const std::string results_url = results_host + "/results/" + std::string(id);
    service.script("GET /v1/messages/batches/" + std::string(id),
                   {{200, status_body(id, "in_progress")},
                    {500, "{}"},
                    {200, status_body(id, "ended", results_url)}});
    service.script("GET /results/" + std::string(id), {{200, std::move(results)}});
  }
};

TEST_F(BatchTransport, OneBatchPerRequestPolledToItsResult) {
  const std::string custom = batch::custom_id(kBody);
  EXPECT_EQ(custom.size(), 5u + 32u);
  EXPECT_TRUE(custom.starts_with("clip-"));
  script_batch("msgbatch_01", service.base(),
               "not json\r\n" + result_line("clip-other", R"({"type":"succeeded"})") + "\r\n" +
                   result_line(custom, R"({"type":"succeeded","message":{"content":[]}})") + "\n");
  auto t = transport();
  auto reply = send(t);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"content":[]})");
  EXPECT_EQ(batches, std::vector<std::string>{"msgbatch_01"});
  // In progress, then a transient failure: two waits of the interval.
  EXPECT_EQ(waits, (std::vector<batch::Duration>{30s, 30s}));

  const auto seen = service.requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].path, "/v1/messages/batches");
  auto sent = json::parse(seen[0].body);
  ASSERT_TRUE(sent);
  const auto& one = sent->find("requests")->as_array().at(0);
  EXPECT_EQ(one.find("custom_id")->as_string(), custom);
  EXPECT_EQ(one.find("params")->find("fallbacks"), nullptr);
  EXPECT_NE(one.find("params")->find("model"), nullptr);
  for (const auto& s : seen) EXPECT_EQ(s.key, kKey) << s.path;  // all on the service's own host

  auto file = json::parse(job_files::get(dir_ / "clips" / "batches.json"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find(custom)->as_string(), "msgbatch_01");

  // The same request again only polls the batch it already made.
  auto again = send(t);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(service.count("POST", "/v1/messages/batches"), 1u);
}

TEST_F(BatchTransport, OtherRequestsPassThrough) {
  service.script("POST /v1/messages/count_tokens", {{200, R"({"input_tokens":7})"}});
  auto t = transport();
  auto reply =
      t.post(service.base() + "/v1/messages/count_tokens", {{"x-api-key", "k"}}, "{}", 10s);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->body, R"({"input_tokens":7})");
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body, "{}");
}

TEST_F(BatchTransport, TheKeyGoesOnlyToTheServicesOwnHost) {
  const std::string custom = batch::custom_id(kBody);
  // The same server under another name is another host to the transport.
  const std::string elsewhere = "https://localhost:" + std::to_string(service.server.port());
  EXPECT_NE(batch::origin(elsewhere), batch::origin(service.base()));
  script_batch("msgbatch_02", elsewhere,
               result_line(custom, R"({"type":"succeeded","message":{"id":"m"}})"));
  auto t = transport();
  auto reply = send(t);
  ASSERT_TRUE(reply) << reply.error();
  for (const auto& s : service.requests()) {
    if (s.path.starts_with("/results/"))
      EXPECT_EQ(s.key, "") << "the key went to another host";
    else
      EXPECT_EQ(s.key, kKey) << s.path;
  }
}

TEST_F(BatchTransport, EndedBatchesThatDidNotSucceed) {
  const std::string custom = batch::custom_id(kBody);
  struct Case {
    const char* what;
    std::string result;
    std::optional<int> status;  // a reply with this status, else the error
    std::string error;
  } cases[] = {
      {"overloaded", R"({"type":"errored","error":{"error":{"type":"overloaded_error"}}})", 529,
       ""},
      {"invalid", R"({"type":"errored","error":{"error":{"type":"invalid_request_error"}}})", 400,
       ""},
      {"other error", R"({"type":"errored","error":{"error":{"type":"api_error"}}})", 500, ""},
      {"expired", R"({"type":"expired"})", std::nullopt, "the batch request was expired"},
      {"canceled", R"({"type":"canceled"})", std::nullopt, "the batch request was canceled"},
      {"no type", R"({"x":1})", std::nullopt, "the batch's result has no type"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "msgbatch_e" + std::to_string(n++);
    script_batch(id, service.base(), result_line(custom, c.result));
    auto t = transport();
    auto reply = send(t);
    if (c.status) {
      ASSERT_TRUE(reply) << c.what << ": " << reply.error();
      EXPECT_EQ(reply->status, *c.status) << c.what;
    } else {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error(), c.error) << c.what;
    }
    // Every such outcome lets the same request make a new batch next time.
    EXPECT_EQ(batches.back(), id) << c.what;
  }
  EXPECT_EQ(service.count("POST", "/v1/messages/batches"), std::size(cases));

  script_batch("msgbatch_none", service.base(), result_line("clip-other", R"({"type":"x"})"));
  auto t = transport();
  auto reply = send(t);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "the batch's results don't have this request");
}

TEST_F(BatchTransport, AVanishedBatchStopsPollingAndIsAskedAgainFresh) {
  service.script("POST /v1/messages/batches", {{200, status_body("msgbatch_gone", "in_progress")}});
  service.script("GET /v1/messages/batches/msgbatch_gone",
                 {{429, "{}"}, {404, R"({"error":{"message":"batch not found"}})"}});
  auto t = transport();
  auto reply = send(t);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "the batch's status: HTTP 404: batch not found");
  EXPECT_EQ(waits.size(), 1u);  // the rate limit was waited out, the 404 was not
  auto file = json::parse(job_files::get(dir_ / "clips" / "batches.json"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->as_object().empty());

  script_batch("msgbatch_new", service.base(),
               result_line(batch::custom_id(kBody), R"({"type":"succeeded","message":{}})"));
  auto fresh = send(t);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(batches.back(), "msgbatch_new");
}

TEST_F(BatchTransport, BatchIdsOfTheWrongShapeNeverReachAPath) {
  for (std::string_view ok : {"msgbatch_013Zva2CMHLNnXjNJJKqJ2EF", "a-b_c9"})
    EXPECT_TRUE(batch::valid_batch_id(ok)) << ok;
  for (std::string_view bad : {"", "../../v1/files", "a/b", "id?x=1", "a b", "%2e%2e"})
    EXPECT_FALSE(batch::valid_batch_id(bad)) << bad;

  service.script("POST /v1/messages/batches", {{200, R"({"id":"../../admin"})"}});
  auto t = transport();
  auto reply = send(t);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "the batch's id isn't one the service gives");
  EXPECT_EQ(service.requests().size(), 1u);

  // A damaged entry in the file makes a new batch instead of a poll.
  fs::create_directories(dir_ / "clips");
  job_files::put(dir_ / "clips" / "batches.json",
                 R"({")" + batch::custom_id(kBody) + R"(":"../x"})");
  script_batch("msgbatch_ok", service.base(),
               result_line(batch::custom_id(kBody), R"({"type":"succeeded","message":{}})"));
  auto fixed = send(t);
  ASSERT_TRUE(fixed) << fixed.error();
  EXPECT_EQ(batches.back(), "msgbatch_ok");
}

TEST_F(BatchTransport, CreateFailuresAndCancel) {
  service.script("POST /v1/messages/batches", {{500, R"({"error":{"message":"boom"}})"}});
  auto t = transport();
  auto failed = send(t);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "sending the batch: HTTP 500: boom");

  service.script("POST /v1/messages/batches", {{200, R"({"processing_status":"x"})"}});
  auto no_id = send(t);
  ASSERT_FALSE(no_id);
  EXPECT_EQ(no_id.error(), "the batch has no id");

  auto bad_body = t.post(service.base() + "/v1/messages", {}, "{not json", 10s);
  ASSERT_FALSE(bad_body);

  service.script("POST /v1/messages/batches", {{200, status_body("msgbatch_c", "in_progress")}});
  service.script("GET /v1/messages/batches/msgbatch_c",
                 {{200, status_body("msgbatch_c", "in_progress")}});
  service.script("POST /v1/messages/batches/msgbatch_c/cancel", {{200, "{}"}});
  polls_before_cancel = 2;
  auto cancelled = send(t);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_EQ(service.count("GET", "/v1/messages/batches/msgbatch_c"), 2u);
  EXPECT_EQ(service.count("POST", "/v1/messages/batches/msgbatch_c/cancel"), 1u);
}

}  // namespace clips_batch_test
