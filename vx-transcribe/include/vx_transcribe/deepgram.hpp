#pragma once
// The cloud recogniser: the listen request (query, cache key, key-term
// check), the client that sends it with retries, back-off, cancellation and
// a process-wide cap on requests in flight, the direct HTTPS transport, and
// the reader that turns a reply into words with exact sample times.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_transcribe/error.hpp"
#include "vx_transcribe/https_agent.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_transcribe::deepgram {

inline constexpr std::string_view kEndpoint = "https://api.deepgram.com/v1/listen";

struct DeepgramParams {
  std::string language = "en";
  std::vector<std::string> keyterms;
  bool compress = false;  // the upload is ADTS AAC instead of FLAC
  friend bool operator==(const DeepgramParams&, const DeepgramParams&) = default;
};

// Percent-encoding of every byte but ASCII letters, digits and "-._~".
std::string encode(std::string_view text);
std::string query(const DeepgramParams& params);
// BLAKE3 of the query (with "|aac" for compressed uploads), 64 hex digits.
std::string params_key(const DeepgramParams& params);
// Refuses more than 450 key-term words in all.
std::expected<void, TranscribeError> check_keyterms(const DeepgramParams& params);
// Milliseconds before retry `attempt`, jittered by `seed`.
std::uint64_t backoff_delay(std::uint32_t attempt, std::uint64_t seed);

struct PostReply {
  std::string body;
  std::uint16_t status = 0;
  std::optional<std::chrono::seconds> retry_after;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // A reply of any status, or why no reply arrived.
  virtual std::expected<PostReply, std::string> post(std::string_view url,
                                                     std::string_view authorization,
                                                     std::string_view audio,
                                                     std::chrono::milliseconds limit) const = 0;
};

// "retry-after" seconds when the value is a plain decimal number.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value);

// Posts straight to the service with a new agent per call.
class DirectTransport final : public Transport {
 public:
  explicit DirectTransport(std::filesystem::path trust = {}) : trust_(std::move(trust)) {}
  std::expected<PostReply, std::string> post(std::string_view url, std::string_view authorization,
                                             std::string_view audio,
                                             std::chrono::milliseconds limit) const override;

 private:
  std::filesystem::path trust_;
};

// The relay's route for users without a key of their own: forwards the
// audio and the key terms to the relay's "/v1/transcribe" with the account's
// bearer token, and hands its answer back in the service's reply shape.
// The host, path and authorization it is given are not used.
class RelayTransport final : public Transport {
 public:
  RelayTransport(std::string base_url, std::string token, std::filesystem::path trust = {})
      : base_(std::move(base_url)), token_(std::move(token)), trust_(std::move(trust)) {}
  ~RelayTransport() override;
  RelayTransport(const RelayTransport&) = delete;
  RelayTransport& operator=(const RelayTransport&) = delete;
  std::expected<PostReply, std::string> post(std::string_view url, std::string_view authorization,
                                             std::string_view audio,
                                             std::chrono::milliseconds limit) const override;

 private:
  std::string base_;
  std::string token_;
  std::filesystem::path trust_;
};

using Pause = std::function<void(std::chrono::milliseconds)>;
using Cancelled = std::function<bool()>;

// One cloud transcription. Borrows the transport and functions.
class Client {
 public:
  Client(const Transport& transport, Pause pause, Cancelled cancelled,
         const vx_core::profile::TranscribeParams& params,
         std::string endpoint = std::string(kEndpoint));
  // The body of a 2xx reply, byte for byte.
  std::expected<std::string, TranscribeError> listen(std::string_view audio, std::string_view key,
                                                     const DeepgramParams& params) const;
  // The time limit of one attempt for `bytes` of audio.
  std::chrono::milliseconds attempt_limit(std::size_t bytes) const;

 private:
  std::string endpoint_;
  std::chrono::seconds timeout_;
  const Transport& transport_;
  Pause pause_;
  Cancelled cancelled_;
  std::uint32_t retries_;
  std::uint32_t max_concurrent_;
};

// How many requests of the whole process are in flight now.
std::uint32_t in_flight();

struct ParsedReply {
  std::vector<words::AsrWord> words;
  std::optional<std::int64_t> duration;  // samples at the caller's rate
  std::optional<std::string> request_id;
};

std::expected<ParsedReply, TranscribeError> parse_response(std::string_view body,
                                                           std::uint32_t rate);

// Seconds as printed decimal text to samples, exactly, halves to even.
std::expected<std::int64_t, TranscribeError> time_ticks(std::string_view seconds_text,
                                                        std::uint32_t rate);

}  // namespace vx_transcribe::deepgram
