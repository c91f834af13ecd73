#pragma once
// The client of the maker's AI relay server. Every request carries the
// account's access token, the engine identifier, an idempotency key and
// its token cap; nothing is sent without consent to AI processing. A time-out
// is tried once more, the relay's "still running" answers are polled for the
// result, and on a job's thread an outage is waited out until the job is
// cancelled. Replies about the account (consent missing, app too old) and
// changes of connectivity become account notices.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_app/routines.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app::ai {

struct WorkerReply {
  std::string body;
  std::optional<std::chrono::seconds> retry_after;
  std::uint16_t status = 0;
};

using Header = std::pair<std::string, std::string>;

// The text of a send that stopped because the answer took too long; every
// other failure of a send counts as no connection.
inline constexpr std::string_view kTookTooLong = "the AI service took too long to answer";

class WorkerHttp {
 public:
  virtual ~WorkerHttp() = default;
  virtual std::expected<WorkerReply, std::string> send(std::string_view method,
                                                       std::string_view url,
                                                       const std::vector<Header>& headers,
                                                       const std::optional<std::string>& body,
                                                       std::chrono::milliseconds timeout) = 0;
};

// Over HTTPS with libcurl; `trust`, when given, is the only authority trusted.
class BlockingWorker final : public WorkerHttp {
 public:
  explicit BlockingWorker(std::filesystem::path trust = {}) : trust_(std::move(trust)) {}
  std::expected<WorkerReply, std::string> send(std::string_view method, std::string_view url,
                                               const std::vector<Header>& headers,
                                               const std::optional<std::string>& body,
                                               std::chrono::milliseconds timeout) override;

 private:
  std::filesystem::path trust_;
};

// What the worker asks of the accounts service.
class WorkerAccounts {
 public:
  virtual ~WorkerAccounts() = default;
  // The access token, or the failure's text.
  virtual std::expected<std::string, std::string> access_token() = 0;
  // Consent to AI processing: true, false, or none when it can't be told.
  virtual std::optional<bool> ai_allowed() = 0;
  virtual void consent_missing() = 0;
  virtual void set_offline(bool offline) = 0;
};

// The accounts service's failure when there is no connection.
inline constexpr std::string_view kNoInternet =
    "Signing in needs the internet. Check your connection and try again.";

// The relay's refusal as the user sees it, and whether trying again may help.
struct Failure {
  std::string message;
  bool retryable = false;
};
// The relay's error code ("error"."code"), empty when there is none.
std::string error_code(std::string_view body);
Failure failure_for(std::uint16_t status, std::string_view body);
// A 202 reply whose body has "running" true.
bool still_running(const WorkerReply& reply);

class Worker {
 public:
  // None (and a warning) unless `base` is an https address, or a loopback
  // test server's "http://127.0.0.1:" address.
  static std::optional<Worker> make(std::string_view base, std::shared_ptr<WorkerAccounts> accounts,
                                    std::shared_ptr<WorkerHttp> http, Told told,
                                    std::string engine);
  // The application's relay client: the worker address the environment
  // names (the environment gate lets none through, so in practice none),
  // else the production relay when `production` is set, else none.
  static std::optional<Worker> for_app(std::shared_ptr<WorkerAccounts> accounts, Told told,
                                       bool production);

  Worker(Worker&& other) noexcept;

  // One logical request; the reply whatever its status.
  std::expected<WorkerReply, std::string> request(std::string_view method, std::string_view path,
                                                  std::string_view content_type,
                                                  const std::optional<std::string>& body,
                                                  std::optional<std::string> key,
                                                  std::chrono::milliseconds timeout,
                                                  std::optional<std::int64_t> cap);
  // A JSON POST with up to three attempts; the answer's "result".
  std::expected<vx_core::json::Value, std::string> post_json(std::string_view path,
                                                             const vx_core::json::Value& body,
                                                             std::uint32_t timeout_s,
                                                             std::int64_t cap);

  // Shorter waits for tests.
  std::chrono::milliseconds offline_wait{15'000};
  std::chrono::milliseconds attempt_pause{2'000};
  std::chrono::seconds poll_limit{1'200};

 private:
  Worker(std::string base, std::shared_ptr<WorkerAccounts> accounts,
         std::shared_ptr<WorkerHttp> http, Told told, std::string engine);
  enum class Outcome { Reply, Offline, TimedOut, Failed };
  struct Attempt {
    Outcome outcome = Outcome::Failed;
    WorkerReply reply;
    std::string failure;
  };
  Attempt attempt(std::string_view method, std::string_view path, std::string_view content_type,
                  const std::optional<std::string>& body, const std::string& key,
                  std::chrono::milliseconds timeout, std::optional<std::int64_t> cap);
  void went_offline();
  void back_online();
  void account_checks(const WorkerReply& reply);

  std::string base_;
  std::shared_ptr<WorkerAccounts> accounts_;
  std::shared_ptr<WorkerHttp> http_;
  Told told_;
  std::string engine_;
  std::atomic<bool> offline_{false};
};

// A new random key: `bytes` random bytes as lower-case hexadecimal.
std::string random_token(std::size_t bytes);

}  // namespace vx_app::ai
