// The client of the maker's AI relay server.

#include "vx_app/accounts/ai_worker.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <charconv>
#include <thread>

#include "vx_app/ai.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"
#include "vx_transcribe/https_agent.hpp"

namespace vx_app::ai {
namespace {

using namespace std::chrono_literals;
using vx_core::json::Value;

constexpr std::string_view kService = "AI service";
constexpr std::size_t kMaxBody = 67'108'864;
constexpr std::string_view kSignInAgain = "Please sign in again to use AI features.";
constexpr std::string_view kAllowAi =
    "Allow AI processing in Settings → Account to use AI features.";
constexpr std::string_view kOffline = "You're offline: AI features need an internet connection.";
constexpr std::string_view kCancelled = "cancelled";

std::optional<std::chrono::seconds> retry_after_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view v = *text;
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r' || v.back() == '\t'))
    v.remove_suffix(1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty() || v.front() < '0' || v.front() > '9') return std::nullopt;
  std::uint64_t n = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
  return std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(n, 1u << 30)));
}

// Waits `length` in steps of 100 ms until `done` holds.
template <class Done>
void wait_steps(std::chrono::milliseconds length, Done done) {
  auto until = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < until && !done())
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(100ms, length));
}

}  // namespace

std::expected<WorkerReply, std::string> BlockingWorker::send(std::string_view method,
                                                             std::string_view url,
                                                             const std::vector<Header>& headers,
                                                             const std::optional<std::string>& body,
                                                             std::chrono::milliseconds timeout) {
  auto agent = vx_transcribe::deepgram::https_agent(timeout, trust_);
  std::vector<vx_transcribe::deepgram::HttpsHeader> hs;
  for (const auto& [name, value] : headers) hs.push_back({name, value});
  auto reply = method == "GET" ? agent.get(url, hs, kMaxBody)
                               : agent.post(url, hs, body.value_or(""), kMaxBody);
  if (!reply) {
    if (reply.error().too_large) return std::unexpected("the AI service's answer was cut short");
    if (reply.error().timed_out) return std::unexpected(std::string(kTookTooLong));
    if (reply.error().untrusted) return std::unexpected(std::move(reply.error().text));
    return std::unexpected("the AI service didn't answer");
  }
  return WorkerReply{std::move(reply->body), retry_after_of(reply->retry_after), reply->status};
}

std::string error_code(std::string_view body) {
  auto v = vx_core::json::parse(body);
  if (!v) return {};
  const Value* error = v->find("error");
  const Value* code = error ? error->find("code") : nullptr;
  return code && code->is_string() ? code->as_string() : std::string();
}

Failure failure_for(std::uint16_t status, std::string_view body) {
  const std::string code = error_code(body);
  if (code == "SIGN_IN") return {std::string(kSignInAgain), false};
  if (code == "UPDATE_APP") {
    return {
        "This version of Morvane is too old for AI features. Update to keep editing with "
        "them; everything else works as before.",
        false};
  }
  if (code == "DAILY_LIMIT") return {"Daily limit reached. Resets at midnight UTC.", false};
  if (code == "QUOTA_EXCEEDED")
    return {"You're out of tokens. Finished videos still export.", false};
  if (code == "INPUT_TOO_LONG") return {"This is too long for the AI features in one go.", false};
  if (code == "CONSENT_NEEDED") return {std::string(kAllowAi), false};
  return {vx_core::redact::service_failure(kService,
                                           "worker HTTP " + std::to_string(status) + " " + code),
          status == 429 || status >= 500};
}

bool still_running(const WorkerReply& reply) {
  if (reply.status != 202) return false;
  auto v = vx_core::json::parse(reply.body);
  const Value* running = v ? v->find("running") : nullptr;
  return running && running->is_bool() && running->as_bool();
}

std::string random_token(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    // The generator never fails on a seeded system; an empty key would let
    // requests collide, so this is a broken platform.
    std::abort();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : raw) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Worker::Worker(std::string base, std::shared_ptr<WorkerAccounts> accounts,
               std::shared_ptr<WorkerHttp> http, Told told, std::string engine)
    : base_(std::move(base)),
      accounts_(std::move(accounts)),
      http_(std::move(http)),
      told_(std::move(told)),
      engine_(std::move(engine)) {}

Worker::Worker(Worker&& o) noexcept
    : offline_wait(o.offline_wait),
      attempt_pause(o.attempt_pause),
      poll_limit(o.poll_limit),
      base_(std::move(o.base_)),
      accounts_(std::move(o.accounts_)),
      http_(std::move(o.http_)),
      told_(std::move(o.told_)),
      engine_(std::move(o.engine_)),
      offline_(o.offline_.load()) {}

std::optional<Worker> Worker::make(std::string_view base, std::shared_ptr<WorkerAccounts> accounts,
                                   std::shared_ptr<WorkerHttp> http, Told told,
                                   std::string engine) {
  while (base.ends_with('/')) base.remove_suffix(1);
  const bool https = base.starts_with("https://") && base.size() >= 8;
  const bool loopback = base.starts_with("http://127.0.0.1:") && base.size() > 16;
  if (base.empty() || !(https || loopback)) {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_app::ai",
                       "MORVANE_WORKER_URL isn't an https:// address: the AI worker stays off");
    return std::nullopt;
  }
  return Worker(std::string(base), std::move(accounts), std::move(http), std::move(told),
                std::move(engine));
}

Worker::Attempt Worker::attempt(std::string_view method, std::string_view path,
                                std::string_view content_type,
                                const std::optional<std::string>& body, const std::string& key,
                                std::chrono::milliseconds timeout,
                                std::optional<std::int64_t> cap) {
  auto token = accounts_->access_token();
  if (!token) {
    if (token.error() == kNoInternet) return {Outcome::Offline, {}, {}};
    return {Outcome::Failed, {}, std::string(kSignInAgain)};
  }
  std::vector<Header> headers{{"Authorization", "Bearer " + *token},
                              {"X-Morvane-Engine", engine_},
                              {"Idempotency-Key", key}};
  OPENSSL_cleanse(token->data(), token->size());
  if (body) headers.emplace_back("Content-Type", std::string(content_type));
  if (cap) headers.emplace_back("X-Morvane-Cap", std::to_string(*cap));
  auto sent = http_->send(method, base_ + std::string(path), headers, body, timeout);
  OPENSSL_cleanse(headers[0].second.data(), headers[0].second.size());
  if (!sent) {
    if (sent.error() == kTookTooLong) return {Outcome::TimedOut, {}, {}};
    return {Outcome::Offline, {}, {}};
  }
  return {Outcome::Reply, std::move(*sent), {}};
}

void Worker::went_offline() {
  if (offline_.exchange(true)) return;
  accounts_->set_offline(true);
  if (told_.offline) told_.offline(true);
}

void Worker::back_online() {
  if (!offline_.exchange(false)) return;
  accounts_->set_offline(false);
  if (told_.offline) told_.offline(false);
}

void Worker::account_checks(const WorkerReply& reply) {
  const std::string code = error_code(reply.body);
  if (reply.status == 403 && code == "CONSENT_NEEDED") {
    accounts_->consent_missing();
    if (told_.consent_required) told_.consent_required();
  } else if (reply.status == 409 && code == "UPDATE_APP") {
    if (told_.update_required) told_.update_required();
  }
}

std::expected<WorkerReply, std::string> Worker::request(
    std::string_view method, std::string_view path, std::string_view content_type,
    const std::optional<std::string>& body, std::optional<std::string> key,
    std::chrono::milliseconds timeout, std::optional<std::int64_t> cap) {
  if (accounts_->ai_allowed() == false) {
    if (told_.consent_required) told_.consent_required();
    return std::unexpected(std::string(kAllowAi));
  }
  const std::string k = key ? std::move(*key) : random_token(18);
  auto waiting = current();
  bool indicator = false;
  bool retry_left = true;
  auto indicator_off = [&] {
    if (indicator && waiting && waiting->waiting) waiting->waiting(false);
    indicator = false;
  };
  auto cancelled = [&] { return waiting && waiting->cancelled && waiting->cancelled(); };

  for (;;) {
    auto a = attempt(method, path, content_type, body, k, timeout, cap);
    switch (a.outcome) {
      case Outcome::Offline:
        went_offline();
        if (!waiting) return std::unexpected(std::string(kOffline));
        if (!indicator && waiting->waiting) waiting->waiting(true);
        indicator = true;
        wait_steps(offline_wait, [&] { return !offline_.load() || cancelled(); });
        if (cancelled()) {
          indicator_off();
          return std::unexpected(std::string(kCancelled));
        }
        continue;
      case Outcome::TimedOut:
        back_online();
        indicator_off();
        if (!retry_left)
          return std::unexpected(vx_core::redact::service_failure(kService, kTookTooLong));
        retry_left = false;
        continue;
      case Outcome::Failed:
        indicator_off();
        return std::unexpected(std::move(a.failure));
      case Outcome::Reply:
        break;
    }
    back_online();
    indicator_off();
    if (!still_running(a.reply)) {
      account_checks(a.reply);
      return std::move(a.reply);
    }
    // The relay keeps working on it: ask for the result under the same key.
    const auto deadline = std::chrono::steady_clock::now() + poll_limit;
    auto interval = a.reply.retry_after.value_or(std::chrono::seconds(2));
    for (;;) {
      if (std::chrono::steady_clock::now() >= deadline)
        return std::unexpected(
            vx_core::redact::service_failure(kService, "the step was still running"));
      std::this_thread::sleep_for(interval);
      if (cancelled()) return std::unexpected(std::string(kCancelled));
      auto p = attempt("GET", "/v1/result", "", std::nullopt, k, timeout, std::nullopt);
      if (p.outcome == Outcome::Offline || p.outcome == Outcome::TimedOut) continue;
      if (p.outcome == Outcome::Failed) return std::unexpected(std::move(p.failure));
      if (still_running(p.reply)) {
        interval = p.reply.retry_after.value_or(std::chrono::seconds(2));
        continue;
      }
      account_checks(p.reply);
      return std::move(p.reply);
    }
  }
}

std::expected<Value, std::string> Worker::post_json(std::string_view path, const Value& body,
                                                    std::uint32_t timeout_s, std::int64_t cap) {
  const std::string bytes = vx_core::json::write(body, vx_core::json::Layout::Compact);
  std::string key = random_token(18);
  bool reused = false;
  std::chrono::milliseconds pause{0};
  std::string last;
  for (int attempt_no = 0; attempt_no < 3; ++attempt_no) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    pause += attempt_pause;
    auto r =
        request("POST", path, "application/json", bytes, key, std::chrono::seconds(timeout_s), cap);
    if (!r) {
      if (vx_core::redact::is_own_stop(r.error()) || r.error() == kCancelled)
        return std::unexpected(r.error());
      last = vx_core::redact::service_failure(kService, r.error());
      reused = true;
      continue;
    }
    if (r->status >= 200 && r->status <= 299) {
      auto v = vx_core::json::parse(r->body);
      if (!v)
        return std::unexpected(
            vx_core::redact::service_failure(kService, "the worker's answer wasn't JSON"));
      const Value* result = v->find("result");
      return result ? *result : Value();
    }
    const std::string code = error_code(r->body);
    if (r->status == 409 && reused && code == "DUPLICATE") return std::unexpected(last);
    Failure f = failure_for(r->status, r->body);
    if (!f.retryable) return std::unexpected(f.message);
    last = f.message;
    if (code == "AI_UNAVAILABLE" || code == "TRY_AGAIN") {
      key = random_token(18);
      reused = false;
    } else {
      reused = true;
    }
  }
  return std::unexpected(last);
}

}  // namespace vx_app::ai
