#pragma once
// How the blocking network clients reach HTTPS servers: one time limit for
// connecting, sending and receiving, HTTP error statuses as replies, and
// certificates checked against the platform's trust store, or against
// `trust` alone when one is given (a loopback server's own authority). Every
// call makes its own connection; nothing survives it, so threads may share
// an agent.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vx_transcribe::deepgram {

struct HttpsHeader {
  std::string_view name;
  std::string_view value;
};

// A reply of any status.
struct HttpsReply {
  std::uint16_t status = 0;
  std::string body;
  // The "retry-after" value of the final response, as sent.
  std::optional<std::string> retry_after;
};

// Why no reply came: the client's own words, or a body past the caller's
// bound (`too_large`, the transfer stopped there).
struct HttpsFailure {
  std::string text;
  bool too_large = false;
  // The time limit ran out once the connection stood (while sending or
  // awaiting the answer), not while resolving or connecting.
  bool timed_out = false;
  // The server's certificate was not accepted; `text` then begins with
  // vx_core::redact::kCertificateRefused.
  bool untrusted = false;
};

struct HttpsAgent {
  std::chrono::milliseconds limit{0};  // zero: no limit
  std::filesystem::path trust;

  // Only "https" URLs are followed: the headers carry keys. Header lines are
  // wiped before they are freed.
  std::expected<HttpsReply, HttpsFailure> post(std::string_view url,
                                               std::span<const HttpsHeader> headers,
                                               std::string_view body,
                                               std::size_t max_body_bytes) const;
  std::expected<HttpsReply, HttpsFailure> get(std::string_view url,
                                              std::span<const HttpsHeader> headers,
                                              std::size_t max_body_bytes) const;
};

HttpsAgent https_agent(std::chrono::milliseconds limit, std::filesystem::path trust = {});

}  // namespace vx_transcribe::deepgram
