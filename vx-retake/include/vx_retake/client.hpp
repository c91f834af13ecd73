#pragma once
// The request layer through which every AI feature talks to the AI service:
// the transport interface and its direct HTTPS implementation, the one call
// with its short retry policy, token counting, what answers cost, the keys
// under which retake answers are recorded on disk, and finding one request's
// answer among the results of a message batch.
//
// The key travels only in the "x-api-key" header; it is never logged and
// never part of an error text.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <span>
#include <variant>

#include "vx_core/json_value.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/usage.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::client {

// The first line of a batch's JSON Lines results whose "custom_id" is the
// string `id`; lines that do not parse are passed over. None when no line
// matches.
std::optional<vx_core::json::Value> find_batch_result(std::string_view results,
                                                      std::string_view id);

using Headers = std::vector<std::pair<std::string, std::string>>;
using Duration = std::chrono::nanoseconds;

// Any HTTP status is a reply; only a failure to get one is an error.
struct JsonReply {
  std::uint16_t status = 0;
  std::optional<Duration> retry_after;  // the wait the service asked for
  std::string body;
};

// Where AI requests go: straight to the service, through the maker's relay,
// as a message batch, or nowhere. A transport never retries. Its error text
// says why no reply came, or is one of the application's own stop messages.
class JsonTransport {
 public:
  virtual ~JsonTransport() = default;
  virtual std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                                     std::string_view body, Duration timeout) = 0;
};

// HTTPS straight to the URL given, verifying the server's certificate. Each
// request makes its own connection, so threads may share one DirectJson.
class DirectJson : public JsonTransport {
 public:
  DirectJson() = default;
  // Trusts the certificate authorities in this PEM file instead of the
  // system's (a private test authority).
  explicit DirectJson(std::filesystem::path trusted_authorities);

  // Bodies of up to 64 MiB.
  std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                             std::string_view body, Duration timeout) override;
  // Bodies of up to 256 MiB (batch results); never a retry-after.
  std::expected<JsonReply, std::string> get(std::string_view url, const Headers& headers,
                                            Duration timeout);

 private:
  std::filesystem::path authorities_;
};

// Sends nothing: estimates what requests would cost. Each distinct body (by
// its BLAKE3 digest) has its length recorded once, in the order first seen;
// every request fails with "re-analyse estimate: nothing is sent". Threads
// may share one.
class Refuse : public JsonTransport {
 public:
  std::expected<JsonReply, std::string> post(std::string_view url, const Headers& headers,
                                             std::string_view body, Duration timeout) override;
  std::vector<std::uint64_t> sizes() const;

 private:
  mutable std::mutex seen_lock_;
  std::set<std::string> seen_;
  mutable std::mutex sizes_lock_;
  std::vector<std::uint64_t> sizes_;
};

// A "retry-after" header value as a wait: a finite, non-negative decimal
// number of seconds (fraction and exponent allowed); anything else, an HTTP
// date included, is none. Waits too long to hold are held as the longest.
std::optional<Duration> parse_retry_after(std::string_view value);

inline constexpr std::string_view kApiVersion = "2023-06-01";
inline constexpr std::string_view kFallbackBeta = "server-side-fallback-2026-07-01";
// The AI provider's endpoint; the paths below are appended to it.
inline constexpr std::string_view kProviderBase = "https://api.anthropic.com";
inline constexpr std::string_view kMessagesPath = "/v1/messages";
inline constexpr std::string_view kCountTokensPath = "/v1/messages/count_tokens";

// The settings and hooks of one AI caller, lent to `call` for one request.
struct AiContext {
  std::string api_key;
  std::string model;
  std::string effort;
  std::string url;  // handed unchanged to the transport
  JsonTransport* transport = nullptr;
  std::function<void(Duration)> sleep;  // every wait goes through it
  std::function<bool()> cancelled;      // asked before every attempt
  bool fallback = false;                // ask for the service's server-side fallback
};

// One messages request: the body sent as compact JSON, overload and rate
// limits ridden out with at most one retry (and bounded waits while the
// service asks to try again), every other failure turned into a text ready
// to show the user.
std::expected<vx_core::json::Value, std::string> call(const AiContext& ai,
                                                      const vx_core::json::Value& body,
                                                      Duration timeout);

// The input tokens a request would use; one attempt, messages unwrapped.
std::expected<std::uint64_t, std::string> count_tokens(JsonTransport& transport,
                                                       std::string_view key,
                                                       const vx_core::json::Value& body,
                                                       Duration timeout,
                                                       std::string_view base = kProviderBase);

// The recorded answer of one retake request (one window of words).
struct Cached {
  std::vector<Range> ranges;
  std::vector<TakeLine> lines;
  std::string model;
  std::vector<std::string> warnings;
  friend bool operator==(const Cached&, const Cached&) = default;
};

// The key of a retake request: BLAKE3 over the payload, the prompt version,
// the prompt digest, the model, the schema digest and the effort, each ended
// by a zero byte; 64 lower-case hexadecimal digits.
std::string cache_key(bool editing_rules, std::string_view payload, std::string_view model,
                      std::string_view effort);

// "{key}.json" in the folder, when it holds one Cached record whose ranges
// cover the window's words exactly; none otherwise.
std::optional<Cached> recorded_answer(const std::filesystem::path& folder, std::string_view key,
                                      std::uint32_t first_word, std::uint32_t last_word);
// Writes "{key}.json" through "{key}.json.part"; failures leave nothing
// recorded and are otherwise ignored.
void record_answer(const std::filesystem::path& folder, std::string_view key, const Cached& answer);
// Leaves "{key}.failed-{attempt}.json" for inspection: the answer's
// "content", "stop_reason" and "usage" (null when missing) and why it was
// rejected. Failures are ignored.
void record_rejected(const std::filesystem::path& folder, std::string_view key,
                     std::uint32_t attempt, const vx_core::json::Value& answer,
                     std::string_view why);

// The accepted AI edit of one window: ranges covering it word by word, the
// answer's grouping of takes, the model that answered and what every answer
// for the window cost, rejected ones included.
struct Decided {
  std::vector<Range> ranges;
  std::vector<TakeLine> lines;
  std::string model;
  std::vector<std::string> warnings;
  Usage usage;
};

// No AI edit for the window, and why, in words for the user.
struct Undecided {
  std::string message;
  std::optional<std::string> model;  // named by the last answer received
  Usage usage;
};

using Decision = std::variant<Decided, Undecided>;

// The answer's token budget for a window of `words` words; a retry gets
// twice the first budget, never more than 32,000.
std::uint32_t max_tokens_for(std::uint64_t words, bool short_answer, bool retry);

// The body of a retake request over the conversation so far; "max_tokens" is
// left for the caller to set.
vx_core::json::Value cut_body(std::string_view model, std::string_view effort, bool fallback,
                              bool editing_rules, const vx_core::json::Array& conversation);

// Asks the AI service how one window of words is kept and cut, checks the
// answer and corrects it once. A recorded answer in `recorded` is used
// instead of asking; accepted answers are recorded there, rejected ones left
// beside them for inspection.
Decision decide(const AiContext& ai, bool editing_rules, std::span<const WordView> window,
                const std::optional<std::filesystem::path>& recorded, bool short_answer);

}  // namespace vx_retake::client
