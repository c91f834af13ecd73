#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

#include "vx_core/json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_jobs/text.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::combine {
namespace {

// Decimal digits with an optional leading "+", within 64 bits.
std::optional<std::int64_t> time_piece(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A decimal integer with an optional sign.
std::optional<std::int64_t> clock_piece(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

// A decimal number, fraction allowed.
std::optional<double> seconds_piece(std::string_view s) {
  if (s.empty() || s.find_first_not_of("+-0123456789.") != std::string_view::npos)
    return std::nullopt;
  if (s.starts_with('+')) s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t m = month <= 2 ? month + 9 : month - 3;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - 400 * era;
  return 146097 * era + 365 * yoe + yoe / 4 - yoe / 100 + (153 * m + 2) / 5 + day - 1 - 719468;
}

std::u32string full_lower(char32_t c) {
  UChar in[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(in, n, static_cast<UChar32>(c));
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = u_strToLower(out, 8, in, n, "", &status);
  std::u32string lower;
  if (U_FAILURE(status)) return std::u32string(1, c);
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(out, i, len, cp);
    lower.push_back(static_cast<char32_t>(cp));
  }
  return lower;
}

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> parse_time(std::string_view input) {
  std::string_view t = text::trim(input);
  std::size_t sep = t.find_first_of("T ");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view date = t.substr(0, sep);
  std::string_view time = t.substr(sep + 1);

  std::size_t d1 = date.find('-');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::size_t d2 = date.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  std::size_t d3 = date.find('-', d2 + 1);
  auto year = time_piece(date.substr(0, d1));
  auto month = time_piece(date.substr(d1 + 1, d2 - d1 - 1));
  auto day = time_piece(date.substr(d2 + 1, d3 == std::string_view::npos ? d3 : d3 - d2 - 1));
  if (!year || !month || !day) return std::nullopt;

  std::size_t zone_at = time.find_first_of("Z+-");
  std::string_view clock = time.substr(0, zone_at);
  std::string_view zone = zone_at == std::string_view::npos ? "" : time.substr(zone_at);
  std::size_t c1 = clock.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  std::size_t c2 = clock.find(':', c1 + 1);
  auto hour = clock_piece(clock.substr(0, c1));
  auto minute = clock_piece(clock.substr(c1 + 1, c2 == std::string_view::npos ? c2 : c2 - c1 - 1));
  if (!hour || !minute) return std::nullopt;
  double seconds = 0;
  if (c2 != std::string_view::npos) {
    std::string_view rest = clock.substr(c2 + 1);
    auto secs = seconds_piece(rest.substr(0, rest.find(':')));
    if (!secs) return std::nullopt;
    seconds = *secs;
  }

  std::int64_t offset = 0;
  if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
    std::string digits;
    for (char c : zone.substr(1))
      if (ascii_digit(c)) digits += c;
    if (digits.size() < 2) return std::nullopt;
    std::int64_t hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    std::int64_t minutes = digits.size() >= 4 ? (digits[2] - '0') * 10 + (digits[3] - '0') : 0;
    offset = (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  std::int64_t whole =
      days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 - offset;
  return static_cast<double>(whole) + seconds;
}

std::optional<double> recorded_at(const vx_media::sidecar::Sidecar& tools,
                                  const std::filesystem::path& path) {
  vx_media::sidecar::RunOptions options;
  options.stage = "ordering";
  options.path = path;
  options.timeout = std::chrono::seconds(60);
  auto out = tools.run(
      vx_media::sidecar::Tool::Ffprobe,
      {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "json", path.native()},
      std::move(options));
  if (!out) return std::nullopt;
  auto doc = vx_core::json::parse(out->stdout_bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto tag = [](const vx_core::json::Value& holder, std::string_view key) -> std::optional<double> {
    if (!holder.is_object()) return std::nullopt;
    auto tags = holder.as_object().find("tags");
    if (tags == holder.as_object().end() || !tags->second.is_object()) return std::nullopt;
    auto value = tags->second.as_object().find(key);
    if (value == tags->second.as_object().end() || !value->second.is_string()) return std::nullopt;
    return parse_time(value->second.as_string());
  };
  const auto& top = doc->as_object();
  if (auto format = top.find("format"); format != top.end()) {
    if (auto t = tag(format->second, "com.apple.quicktime.creationdate")) return t;
    if (auto t = tag(format->second, "creation_time")) return t;
  }
  if (auto streams = top.find("streams"); streams != top.end() && streams->second.is_array()) {
    for (const auto& stream : streams->second.as_array())
      if (auto t = tag(stream, "creation_time")) return t;
  }
  return std::nullopt;
}

int natural_cmp(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    if (j >= b.size()) {
      if (i < a.size()) return 1;
      int bytes = a.compare(b);
      return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
    }
    if (i >= a.size()) return -1;
    if (ascii_digit(a[i]) && ascii_digit(b[j])) {
      std::size_t ae = i;
      while (ae < a.size() && ascii_digit(a[ae])) ++ae;
      std::size_t be = j;
      while (be < b.size() && ascii_digit(b[be])) ++be;
      std::string_view ar = a.substr(i, ae - i);
      std::string_view br = b.substr(j, be - j);
      std::string_view av = ar.substr(std::min(ar.find_first_not_of('0'), ar.size()));
      std::string_view bv = br.substr(std::min(br.find_first_not_of('0'), br.size()));
      if (av.size() != bv.size()) return av.size() < bv.size() ? -1 : 1;
      if (int c = av.compare(bv); c != 0) return c < 0 ? -1 : 1;
      if (ar.size() != br.size()) return ar.size() < br.size() ? -1 : 1;
      i = ae;
      j = be;
      continue;
    }
    auto ca = text::decode(a.substr(i));
    auto cb = text::decode(b.substr(j));
    std::u32string la = full_lower(ca.c);
    std::u32string lb = full_lower(cb.c);
    if (int c = la.compare(lb); c != 0) return c < 0 ? -1 : 1;
    i += ca.len;
    j += cb.len;
  }
}

std::vector<std::size_t> play_order(const std::vector<OrderKey>& keys) {
  // Recordings whose times chain within a millisecond share a group, so the
  // names decide inside a group and the groups' times decide between them:
  // a total order, where comparing each pair on its own would not be one
  // (a~b and b~c do not give a~c).
  std::vector<std::size_t> timed;
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k].recorded) timed.push_back(k);
  std::stable_sort(timed.begin(), timed.end(), [&](std::size_t x, std::size_t y) {
    return std::strong_order(*keys[x].recorded, *keys[y].recorded) < 0;
  });
  std::vector<std::size_t> group(keys.size(), std::numeric_limits<std::size_t>::max());
  for (std::size_t n = 0; n < timed.size(); ++n) {
    bool joins =
        n > 0 && std::abs(*keys[timed[n]].recorded - *keys[timed[n - 1]].recorded) <= 0.001;
    group[timed[n]] = n == 0 ? 0 : group[timed[n - 1]] + (joins ? 0 : 1);
  }
  std::vector<std::size_t> out(keys.size());
  std::iota(out.begin(), out.end(), 0);
  std::stable_sort(out.begin(), out.end(), [&](std::size_t x, std::size_t y) {
    if (group[x] != group[y]) return group[x] < group[y];
    return natural_cmp(keys[x].name, keys[y].name) < 0;
  });
  return out;
}

std::vector<std::size_t> order(const vx_media::sidecar::Sidecar& tools,
                               const std::vector<std::filesystem::path>& paths) {
  std::vector<OrderKey> keys;
  keys.reserve(paths.size());
  for (const auto& path : paths)
    keys.push_back({recorded_at(tools, path), text::to_valid_utf8(path.filename().string())});
  return play_order(keys);
}

}  // namespace vx_jobs::combine
