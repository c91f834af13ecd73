#include <condition_variable>
#include <mutex>

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/redact.hpp"
#include "vx_core/utf8.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace vx_transcribe::deepgram {

namespace {

constexpr std::string_view kClientTarget = "vx_transcribe::deepgram";
constexpr std::string_view kService = "transcription service";

// Requests in flight across the process, direct and relayed alike.
struct InFlight {
  std::mutex mutex;
  std::condition_variable freed;
  std::uint32_t count = 0;
};

InFlight& in_flight_state() {
  static InFlight state;
  return state;
}

class Permit {
 public:
  explicit Permit(std::uint32_t limit) {
    auto& s = in_flight_state();
    std::unique_lock lock(s.mutex);
    s.freed.wait(lock, [&] { return s.count < limit; });
    ++s.count;
  }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() {
    auto& s = in_flight_state();
    {
      std::lock_guard lock(s.mutex);
      if (s.count > 0) --s.count;
    }
    // Every waiter tests against its own limit, so all of them look.
    s.freed.notify_all();
  }
};

// The key travels only in this buffer, wiped as soon as the attempt ends.
class Authorization {
 public:
  explicit Authorization(std::string_view key) {
    text_.reserve(6 + key.size());
    text_ += "Token ";
    text_ += key;
  }
  Authorization(const Authorization&) = delete;
  Authorization& operator=(const Authorization&) = delete;
  ~Authorization() { OPENSSL_cleanse(text_.data(), text_.size()); }
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

// The reply's own words about a failure: "err_msg", else "message", cut to
// 300 characters.
std::string error_detail(std::string_view body) {
  auto v = vx_core::json::parse(body);
  if (!v || !v->is_object()) return "";
  const auto* m = v->find("err_msg");
  if (!m) m = v->find("message");
  if (!m || !m->is_string()) return "";
  const std::string& s = m->as_string();
  return s.substr(0, vx_core::utf8::prefix(s, 300));
}

std::uint64_t audio_seed(std::string_view audio) {
  const std::string hex = vx_core::digest::blake3_hex({audio});
  std::uint64_t seed = 0;
  for (int byte = 7; byte >= 0; --byte)
    seed =
        (seed << 8) | std::stoull(hex.substr(static_cast<std::size_t>(byte) * 2, 2), nullptr, 16);
  return seed;
}

}  // namespace

std::uint32_t in_flight() {
  auto& s = in_flight_state();
  std::lock_guard lock(s.mutex);
  return s.count;
}

Client::Client(const Transport& transport, Pause pause, Cancelled cancelled,
               const vx_core::profile::TranscribeParams& params, std::string endpoint)
    : endpoint_(std::move(endpoint)),
      timeout_(params.deepgram_timeout_s),
      transport_(transport),
      pause_(std::move(pause)),
      cancelled_(std::move(cancelled)),
      retries_(params.deepgram_retries != 0 ? 1 : 0),
      max_concurrent_(params.deepgram_max_concurrent) {}

std::chrono::milliseconds Client::attempt_limit(std::size_t bytes) const {
  return timeout_ + std::chrono::seconds((bytes + 131071) / 131072);
}

std::expected<std::string, TranscribeError> Client::listen(std::string_view audio,
                                                           std::string_view key,
                                                           const DeepgramParams& params) const {
  if (auto ok = check_keyterms(params); !ok) return std::unexpected(ok.error());
  const std::string url = endpoint_ + "?" + query(params);
  const std::uint64_t seed = audio_seed(audio);
  const std::uint32_t limit = std::max<std::uint32_t>(max_concurrent_, 1);
  const std::uint32_t attempts = retries_ + 1;
  const auto time_limit = attempt_limit(audio.size());
  std::string last_error;
  for (std::uint32_t i = 0;; ++i) {
    if (cancelled_ && cancelled_())
      return std::unexpected(TranscribeError::Cancelled{"transcription request cancelled"});
    std::expected<PostReply, std::string> reply;
    {
      Permit permit(limit);
      vx_core::log::emit(vx_core::log::Level::Debug, kClientTarget, "deepgram request",
                         {{"attempt", std::to_string(i)}, {"bytes", std::to_string(audio.size())}});
      Authorization auth(key);
      reply = transport_.post(url, auth.text(), audio, time_limit);
    }
    std::chrono::milliseconds delay{backoff_delay(i, seed)};
    if (!reply) {
      const std::string& t = reply.error();
      if (vx_core::redact::is_own_stop(t) || t.starts_with("no e2e fixture for this "))
        return std::unexpected(TranscribeError::Service{t, std::nullopt, false});
      last_error = t;
    } else {
      const std::uint16_t status = reply->status;
      if (status >= 200 && status <= 299) return std::move(reply->body);
      if (status == 401 || status == 403)
        return std::unexpected(TranscribeError::Service{
            vx_core::redact::service_key_refused(
                kService, fmt::format("Deepgram HTTP {}: {}", status, error_detail(reply->body))),
            status, false});
      if (status == 429 || status >= 500) {
        last_error = fmt::format("HTTP {} {}", status, error_detail(reply->body));
        if (reply->retry_after) delay = std::min(*reply->retry_after, std::chrono::seconds(120));
      } else {
        return std::unexpected(TranscribeError::Service{
            vx_core::redact::service_failure(
                kService, fmt::format("Deepgram rejected the request (HTTP {}): {}", status,
                                      error_detail(reply->body))),
            status, false});
      }
    }
    if (i + 1 >= attempts)
      return std::unexpected(TranscribeError::Service{
          vx_core::redact::service_failure(
              kService,
              fmt::format("Deepgram: no response after {} attempts ({})", attempts, last_error)),
          std::nullopt, true});
    vx_core::log::emit(vx_core::log::Level::Info, kClientTarget, "deepgram retry",
                       {{"attempt", std::to_string(i)},
                        {"wait_ms", std::to_string(delay.count())},
                        {"error", last_error}});
    if (pause_) pause_(delay);
  }
}

}  // namespace vx_transcribe::deepgram
