#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_core/rational.hpp"
#include "vx_transcribe/deepgram.hpp"

namespace vx_transcribe::deepgram {

namespace {

using vx_core::i128;

// Only what the system reads of a listen reply; every other key is skipped.
struct ReplyWord {
  std::string word;
  double start = 0, end = 0, confidence = 0;
  std::optional<std::string> punctuated_word;
  std::optional<std::uint32_t> speaker;
};
struct ReplyAlt {
  std::vector<ReplyWord> words;
};
struct ReplyChannel {
  std::vector<ReplyAlt> alternatives;
};
struct ReplyResults {
  std::vector<ReplyChannel> channels;
};
struct ReplyMeta {
  std::optional<std::string> request_id;
  std::optional<double> duration;
};
struct ReplyBody {
  std::optional<ReplyMeta> metadata;
  ReplyResults results;
};

namespace dg_rec = vx_core::record;

const dg_rec::Kind& describe(dg_rec::Of<ReplyWord>) {
  static const dg_rec::Kind k = dg_rec::record<ReplyWord>(
      "RespWord", dg_rec::unknown::skip,
      {dg_rec::required("word", &ReplyWord::word), dg_rec::required("start", &ReplyWord::start),
       dg_rec::required("end", &ReplyWord::end),
       dg_rec::required("confidence", &ReplyWord::confidence),
       dg_rec::optional("punctuated_word", &ReplyWord::punctuated_word),
       dg_rec::optional("speaker", &ReplyWord::speaker)});
  return k;
}
const dg_rec::Kind& describe(dg_rec::Of<ReplyAlt>) {
  static const dg_rec::Kind k = dg_rec::record<ReplyAlt>(
      "Alt", dg_rec::unknown::skip, {dg_rec::required("words", &ReplyAlt::words)});
  return k;
}
const dg_rec::Kind& describe(dg_rec::Of<ReplyChannel>) {
  static const dg_rec::Kind k =
      dg_rec::record<ReplyChannel>("Channel", dg_rec::unknown::skip,
                                   {dg_rec::required("alternatives", &ReplyChannel::alternatives)});
  return k;
}
const dg_rec::Kind& describe(dg_rec::Of<ReplyResults>) {
  static const dg_rec::Kind k = dg_rec::record<ReplyResults>(
      "Results", dg_rec::unknown::skip, {dg_rec::required("channels", &ReplyResults::channels)});
  return k;
}
const dg_rec::Kind& describe(dg_rec::Of<ReplyMeta>) {
  static const dg_rec::Kind k =
      dg_rec::record<ReplyMeta>("Meta", dg_rec::unknown::skip,
                                {dg_rec::optional("request_id", &ReplyMeta::request_id),
                                 dg_rec::optional("duration", &ReplyMeta::duration)});
  return k;
}
const dg_rec::Kind& describe(dg_rec::Of<ReplyBody>) {
  static const dg_rec::Kind k =
      dg_rec::record<ReplyBody>("Resp", dg_rec::unknown::skip,
                                {dg_rec::optional("metadata", &ReplyBody::metadata),
                                 dg_rec::required("results", &ReplyBody::results)});
  return k;
}

TranscribeError reply_error(std::string why) {
  return TranscribeError::Reply{std::move(why)};
}

// The number as the reader prints it: whole numbers as plain digits, others
// in the shortest form that reads back.
std::string printed(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18)
    return std::to_string(static_cast<std::int64_t>(v));
  return vx_core::json::format_f64(v);
}

bool reply_pow10(int k, i128& out) {
  out = 1;
  for (int i = 0; i < k; ++i) {
    out *= 10;
  }
  return true;
}

bool mul_checked(i128 a, i128 b, i128& out) {
  return !__builtin_mul_overflow(a, b, &out);
}

// Decimal text as an exact fraction n/d in lowest terms.
bool parse_decimal(std::string_view s, i128& n, i128& d) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  i128 digits = 0;
  int before = 0, after = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (!mul_checked(digits, 10, digits) || __builtin_add_overflow(digits, c - '0', &digits))
      return false;
    ++(point ? after : before);
  }
  if (before == 0 || (point && after == 0)) return false;
  const int after_point = after;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > 2147483648LL) return false;
    }
    if (eneg) exponent = -exponent;
    if (exponent > INT32_MAX || exponent < INT32_MIN) return false;
  }
  if (i != s.size()) return false;
  const std::int64_t k = after_point - exponent;
  if (k >= 0) {
    if (k > 38 || !reply_pow10(static_cast<int>(k), d)) return false;
    n = digits;
  } else {
    i128 scale;
    if (-k > 38 || !reply_pow10(static_cast<int>(-k), scale) || !mul_checked(digits, scale, n))
      return false;
    d = 1;
  }
  if (negative) n = -n;
  i128 a = n < 0 ? -n : n, b = d;
  while (b != 0) a %= b, std::swap(a, b);
  if (a > 1) n /= a, d /= a;
  return true;
}

}  // namespace

std::expected<std::int64_t, TranscribeError> time_ticks(std::string_view text, std::uint32_t rate) {
  i128 n = 0, d = 1;
  if (!parse_decimal(text, n, d))
    return std::unexpected(reply_error(fmt::format("bad time {}", text)));
  i128 scaled;
  if (!mul_checked(n, rate, scaled))
    return std::unexpected(reply_error(fmt::format("time {} out of range", text)));
  auto q = vx_core::rational::div_round(scaled, d, vx_core::rational::Rounding::NearestEven);
  if (!q || *q > vx_core::kI64Max || *q < vx_core::kI64Min)
    return std::unexpected(reply_error(fmt::format("time {} out of range", text)));
  return static_cast<std::int64_t>(*q);
}

std::expected<ParsedReply, TranscribeError> parse_response(std::string_view body,
                                                           std::uint32_t rate) {
  auto reply = vx_core::json::parse_json_bytes<ReplyBody>(body);
  if (!reply) return std::unexpected(reply_error(reply.error().text()));
  if (reply->results.channels.empty() || reply->results.channels[0].alternatives.empty())
    return std::unexpected(reply_error("no channel/alternative in the response"));
  ParsedReply out;
  const auto& found = reply->results.channels[0].alternatives[0].words;
  out.words.reserve(found.size());
  for (const auto& w : found) {
    auto start = time_ticks(printed(w.start), rate);
    if (!start) return std::unexpected(start.error());
    auto end = time_ticks(printed(w.end), rate);
    if (!end) return std::unexpected(end.error());
    words::AsrWord a;
    if (w.punctuated_word)
      std::tie(a.text, a.punct) = words::split_punct(*w.punctuated_word);
    else
      a.text = w.word;
    a.speaker = w.speaker;
    a.start = *start;
    a.end = std::max(*end, *start);
    a.confidence = w.confidence;
    a.is_filler = words::is_filler_word(w.word);
    out.words.push_back(std::move(a));
  }
  if (reply->metadata) {
    if (reply->metadata->duration) {
      auto dur = time_ticks(printed(*reply->metadata->duration), rate);
      if (!dur) return std::unexpected(dur.error());
      out.duration = *dur;
    }
    out.request_id = reply->metadata->request_id;
  }
  return out;
}

}  // namespace vx_transcribe::deepgram
