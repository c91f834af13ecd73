#include <fmt/format.h>

#include "vx_core/digest.hpp"
#include "vx_core/utf8.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace vx_transcribe::deepgram {

namespace {

char32_t query_decode(std::string_view s, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (n == 1) return p[0];
  char32_t c = p[0] & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

// Pieces between runs of Unicode white space.
std::size_t keyterm_word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  while (!text.empty()) {
    std::size_t n = vx_core::utf8::sequence(text);
    bool space = false;
    if (n == 0)
      n = 1;
    else
      space = vx_core::utf8::is_white_space(query_decode(text, n));
    if (!space && !in_word) ++words;
    in_word = !space;
    text.remove_prefix(n);
  }
  return words;
}

}  // namespace

std::string encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string query(const DeepgramParams& params) {
  std::string q = "model=nova-3&filler_words=true&punctuate=true&diarize_model=latest&language=";
  q += encode(params.language);
  for (const auto& term : params.keyterms) {
    q += "&keyterm=";
    q += encode(vx_core::utf8::trim(term));
  }
  return q;
}

std::string params_key(const DeepgramParams& params) {
  return vx_core::digest::blake3_hex({query(params), params.compress ? "|aac" : ""});
}

std::expected<void, TranscribeError> check_keyterms(const DeepgramParams& params) {
  std::size_t total = 0;
  for (const auto& term : params.keyterms) total += keyterm_word_count(term);
  if (total > 450)
    return std::unexpected(TranscribeError::Service{
        fmt::format("{} keyterm words is over the transcription service's 500-token limit. "
                    "Shorten the keyterm list in Settings.",
                    total),
        std::nullopt, false});
  return {};
}

std::uint64_t backoff_delay(std::uint32_t attempt, std::uint64_t seed) {
  const std::uint64_t base = 1000ull << std::min<std::uint32_t>(attempt, 6);
  std::uint64_t m = (static_cast<std::uint64_t>(attempt) + 1) * 0x9E3779B97F4A7C15ull;
  m ^= seed;
  m ^= m >> 33;
  m *= 0xFF51AFD7ED558CCDull;
  m ^= m >> 33;
  return base + m % ((base >> 1) | 1);
}

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value) {
  for (unsigned char c : value)
    if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return std::nullopt;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // Beyond what a duration holds, the wait is capped by the caller anyway.
  constexpr std::uint64_t kMaxSeconds = static_cast<std::uint64_t>(INT64_MAX);
  return std::chrono::seconds(static_cast<std::int64_t>(std::min(n, kMaxSeconds)));
}

}  // namespace vx_transcribe::deepgram
