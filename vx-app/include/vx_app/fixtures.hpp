#pragma once
// Recorded answers of the outside services for end-to-end runs: each answer
// is one `Saved` record in "<fixtures>/<service>/<key>.json", where the key
// names the request (its URL and body).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx_app::fixtures {

struct Saved {
  std::uint16_t status = 200;
  std::string body;                         // the answer's text
  std::optional<std::uint64_t> latency_ms;  // written only when known
  friend bool operator==(const Saved&, const Saved&) = default;
};

inline constexpr std::string_view kClaude = "claude";      // AI requests
inline constexpr std::string_view kDeepgram = "deepgram";  // cloud transcription

// The first 32 lowercase hexadecimal digits of BLAKE3 over the URL, one
// zero byte and the body.
std::string request_key(std::string_view url, std::string_view body);

// The record of an answer as received: bytes that are not UTF-8 become
// U+FFFD.
Saved recorded(std::uint16_t status, std::string_view body_bytes,
               std::optional<std::uint64_t> latency_ms);

// The recorded answer, or none (a missing, unreadable or unparsable file).
std::optional<Saved> load(const std::filesystem::path& fixtures, std::string_view service,
                          std::string_view key);
// Stores an answer with status 200 (others are not kept), creating the
// service folder; a failure is passed over. Returns whether it was stored.
bool store(const std::filesystem::path& fixtures, std::string_view service, std::string_view key,
           const Saved& saved);

}  // namespace vx_app::fixtures
