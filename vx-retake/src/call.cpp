#include <mutex>
#include <random>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_core/redact.hpp"
#include "vx_core/utf8.hpp"
#include "vx_retake/client.hpp"

namespace vx_retake::client {

namespace {

namespace json = vx_core::json;
namespace redact = vx_core::redact;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kService = "AI service";
constexpr int kAttempts = 2;
constexpr Duration kLongestWait = seconds(60);
constexpr Duration kTryAgainBudget = seconds(120);
constexpr std::size_t kSummaryChars = 300;

// Waits need no cryptographic quality, only independence between callers.
Duration random_wait_below(std::uint64_t ms) {
  static std::mutex m;
  static std::mt19937_64 gen{std::random_device{}()};
  std::lock_guard lock(m);
  return milliseconds(std::uniform_int_distribution<std::uint64_t>(0, ms - 1)(gen));
}

// The first 300 characters of the answer's "error"."message".
std::string error_summary(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return {};
  const auto* error = parsed->find("error");
  const auto* message = error ? error->find("message") : nullptr;
  if (!message || !message->is_string()) return {};
  const auto& text = message->as_string();
  return text.substr(0, vx_core::utf8::prefix(text, kSummaryChars));
}

Headers request_headers(std::string_view key, bool fallback) {
  Headers h = {{"x-api-key", std::string(key)},
               {"anthropic-version", std::string(kApiVersion)},
               {"content-type", "application/json"}};
  if (fallback) h.emplace_back("anthropic-beta", std::string(kFallbackBeta));
  return h;
}

}  // namespace

std::expected<json::Value, std::string> call(const AiContext& ai, const json::Value& body,
                                             Duration timeout) {
  const std::string text = json::write(body, json::Layout::Compact);
  const Headers headers = request_headers(ai.api_key, ai.fallback);
  bool retried = false;
  Duration waited{0};
  std::string last_error;
  while (true) {
    if (ai.cancelled && ai.cancelled()) return std::unexpected(std::string("cancelled"));
    auto reply = ai.transport->post(ai.url, headers, text, timeout);
    std::optional<Duration> wait;  // none: a random one
    if (!reply) {
      if (redact::is_own_stop(reply.error())) return std::unexpected(reply.error());
      last_error = reply.error();
    } else {
      const auto status = reply->status;
      if (status == 429 && waited < kTryAgainBudget &&
          reply->body.find("\"TRY_AGAIN\"") != std::string::npos) {
        const Duration asked = std::min(reply->retry_after.value_or(seconds(1)), kLongestWait);
        const Duration w = asked + random_wait_below(1000);
        if (ai.sleep) ai.sleep(w);
        waited += w;
        continue;
      }
      if (status >= 200 && status <= 299) {
        auto parsed = json::parse(reply->body);
        if (!parsed)
          return std::unexpected(redact::service_failure(
              kService,
              fmt::format("Anthropic sent a response that isn't JSON: {}", parsed.error().text())));
        return std::move(*parsed);
      }
      const std::string summary = error_summary(reply->body);
      if (status == 401 || status == 403)
        return std::unexpected(redact::service_key_refused(
            kService, fmt::format("Anthropic HTTP {}: {}", status, summary)));
      if (status != 429 && status != 500 && status != 529)
        return std::unexpected(redact::service_failure(
            kService,
            fmt::format("Anthropic rejected the request (HTTP {}): {}", status, summary)));
      last_error = fmt::format("HTTP {} {}", status, summary);
      if (reply->retry_after) wait = std::min(*reply->retry_after, kLongestWait);
    }
    if (retried)
      return std::unexpected(redact::service_failure(
          kService,
          fmt::format("Anthropic didn't answer after {} attempts ({})", kAttempts, last_error)));
    // The first retry draws below one second; with two attempts there is no other.
    if (ai.sleep) ai.sleep(wait.value_or(random_wait_below(1000)));
    retried = true;
  }
}

std::expected<std::uint64_t, std::string> count_tokens(JsonTransport& transport,
                                                       std::string_view key,
                                                       const json::Value& body, Duration timeout,
                                                       std::string_view base) {
  const std::string text = json::write(body, json::Layout::Compact);
  auto reply = transport.post(fmt::format("{}{}", base, kCountTokensPath),
                              request_headers(key, false), text, timeout);
  if (!reply) return std::unexpected(reply.error());
  auto parsed = json::parse(reply->body);
  if (!parsed) return std::unexpected(fmt::format("count_tokens: {}", parsed.error().text()));
  if (reply->status == 200) {
    const auto* tokens = parsed->find("input_tokens");
    if (tokens && tokens->kind() == json::Value::Kind::PosInt) return tokens->as_pos_int();
    return std::unexpected(std::string("count_tokens: no input_tokens"));
  }
  const auto* error = parsed->find("error");
  const auto* message = error ? error->find("message") : nullptr;
  return std::unexpected(fmt::format("count_tokens: HTTP {}: {}", reply->status,
                                     message && message->is_string() ? message->as_string() : "?"));
}

}  // namespace vx_retake::client
