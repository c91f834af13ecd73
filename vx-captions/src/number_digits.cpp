// The English number grammar behind digits in captions: word classes, a
// cardinal or ordinal parse over word pieces, and the rules that decide how
// a parsed run is written (years, decimals, money, percent, clock times).

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "vx_jobs/numbers.hpp"

namespace vx_jobs::numbers {

namespace {

enum class Kind : std::uint8_t {
  None,
  Unit,
  Tens,
  Hundred,
  Scale,
  OrdUnit,
  OrdTens,
  OrdScale,
  Written,
  And,
  A,
  Oh,
  Point
};

struct Class {
  Kind kind = Kind::None;
  std::int64_t value = 0;
};

constexpr std::array<std::string_view, 20> kUnits = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 20> kOrdUnits = {
    "zeroth",     "first",     "second",    "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
constexpr std::array<std::string_view, 8> kTens = {"twenty", "thirty",  "forty",  "fifty",
                                                   "sixty",  "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 8> kOrdTens = {"twentieth", "thirtieth", "fortieth",
                                                      "fiftieth",  "sixtieth",  "seventieth",
                                                      "eightieth", "ninetieth"};

Class classify(std::string_view w) {
  for (std::size_t k = 0; k < kUnits.size(); ++k) {
    if (w == kUnits[k]) return {Kind::Unit, static_cast<std::int64_t>(k)};
    if (w == kOrdUnits[k]) return {Kind::OrdUnit, static_cast<std::int64_t>(k)};
  }
  for (std::size_t k = 0; k < kTens.size(); ++k) {
    if (w == kTens[k]) return {Kind::Tens, static_cast<std::int64_t>(20 + 10 * k)};
    if (w == kOrdTens[k]) return {Kind::OrdTens, static_cast<std::int64_t>(20 + 10 * k)};
  }
  if (w == "hundred") return {Kind::Hundred, 100};
  if (w == "thousand") return {Kind::Scale, 1'000};
  if (w == "million") return {Kind::Scale, 1'000'000};
  if (w == "billion") return {Kind::Scale, 1'000'000'000};
  if (w == "hundredth") return {Kind::OrdScale, 100};
  if (w == "thousandth") return {Kind::OrdScale, 1'000};
  if (w == "and") return {Kind::And, 0};
  if (w == "a") return {Kind::A, 0};
  if (w == "o" || w == "oh") return {Kind::Oh, 0};
  if (w == "point") return {Kind::Point, 0};
  if (!w.empty() && w.size() <= 9 && w.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t v = 0;
    for (char c : w) v = v * 10 + (c - '0');
    return {Kind::Written, v};
  }
  return {};
}

// One piece of a token split at its hyphens.
struct Piece {
  std::string_view text;
  std::size_t token = 0;
  Class cls;
};

// The pieces from `pos` through the first token that ends a clause.
std::vector<Piece> window(std::span<const Tok> tokens, std::size_t pos) {
  std::vector<Piece> out;
  for (std::size_t t = pos; t < tokens.size(); ++t) {
    std::string_view w = tokens[t].text;
    while (!w.empty()) {
      const auto dash = w.find('-');
      const std::string_view piece = w.substr(0, dash);
      if (!piece.empty()) out.push_back({piece, t, classify(piece)});
      if (dash == std::string_view::npos) break;
      w.remove_prefix(dash + 1);
    }
    if (tokens[t].stop) break;
  }
  return out;
}

struct Number {
  std::int64_t value = 0;
  std::size_t used = 0;
  bool ordinal = false;
  bool written = false;
};

enum class Last : std::uint8_t { First, Tens, Hundred, Scale, And, UnitAfter };

bool is(const std::vector<Piece>& p, std::size_t i, Kind k) {
  return i < p.size() && p[i].cls.kind == k;
}
bool small_unit(const Class& c) {
  return c.kind == Kind::Unit && c.value >= 1 && c.value <= 9;
}

bool allowed(Last last, const Class& c) {
  switch (last) {
    case Last::First:
    case Last::UnitAfter:
      return c.kind == Kind::Hundred || c.kind == Kind::Scale || c.kind == Kind::OrdScale;
    case Last::Tens:
      return small_unit(c) || c.kind == Kind::Hundred || c.kind == Kind::Scale ||
             (c.kind == Kind::OrdUnit && c.value >= 1 && c.value <= 9) || c.kind == Kind::OrdScale;
    case Last::Hundred:
    case Last::Scale:
      return c.kind == Kind::Unit || c.kind == Kind::Tens || c.kind == Kind::And ||
             c.kind == Kind::OrdUnit || c.kind == Kind::OrdTens ||
             (last == Last::Hundred && c.kind == Kind::Scale);
    case Last::And:
      return c.kind == Kind::Unit || c.kind == Kind::Tens;
  }
  return false;
}

std::optional<Number> parse(const std::vector<Piece>& p, std::size_t at) {
  if (at >= p.size()) return std::nullopt;
  const Class& first = p[at].cls;
  Number n;
  std::int64_t total = 0;
  std::int64_t cur = 0;
  Last last = Last::First;
  switch (first.kind) {
    case Kind::Unit:
      cur = first.value;
      break;
    case Kind::Tens:
      cur = first.value;
      last = Last::Tens;
      break;
    case Kind::Written:
      cur = first.value;
      n.written = true;
      break;
    case Kind::A:
      if (!is(p, at + 1, Kind::Hundred) && !is(p, at + 1, Kind::Scale)) return std::nullopt;
      cur = 1;
      break;
    case Kind::OrdUnit:
    case Kind::OrdTens:
    case Kind::OrdScale:
      return Number{first.value, 1, true, false};
    default:
      return std::nullopt;
  }
  n.used = 1;
  for (std::size_t i = at + 1; i < p.size(); ++i) {
    const Class& c = p[i].cls;
    if (!allowed(last, c)) break;
    if (c.kind == Kind::Hundred) {
      if (cur >= 100) break;
      cur = std::max<std::int64_t>(cur, 1) * 100;
      last = Last::Hundred;
    } else if (c.kind == Kind::Scale) {
      // Totals past any spoken number end the run rather than overflow.
      std::int64_t group = 0;
      std::int64_t sum = 0;
      if (__builtin_mul_overflow(std::max<std::int64_t>(cur, 1), c.value, &group) ||
          __builtin_add_overflow(total, group, &sum))
        break;
      total = sum;
      cur = 0;
      last = Last::Scale;
      n.written = false;
    } else if (c.kind == Kind::And) {
      if (!is(p, i + 1, Kind::Unit) && !is(p, i + 1, Kind::Tens)) break;
      last = Last::And;
    } else if (c.kind == Kind::Unit || c.kind == Kind::Tens) {
      cur += c.value;
      last = c.kind == Kind::Tens ? Last::Tens : Last::UnitAfter;
      n.written = false;
    } else if (c.kind == Kind::OrdUnit || c.kind == Kind::OrdTens) {
      return Number{total + cur + c.value, i - at + 1, true, false};
    } else {  // ordinal scale
      return Number{total + std::max<std::int64_t>(cur, 1) * c.value, i - at + 1, true, false};
    }
    n.used = i - at + 1;
  }
  n.value = total + cur;
  return n;
}

// Minutes of a clock time or the second half of a year: value and pieces.
std::optional<std::pair<std::int64_t, std::size_t>> minutes(const std::vector<Piece>& p,
                                                            std::size_t at) {
  if (at >= p.size()) return std::nullopt;
  const Class& c = p[at].cls;
  if (c.kind == Kind::Oh && at + 1 < p.size() && small_unit(p[at + 1].cls))
    return std::pair{p[at + 1].cls.value, std::size_t{2}};
  if (c.kind == Kind::Tens) {
    if (at + 1 < p.size() && small_unit(p[at + 1].cls))
      return std::pair{c.value + p[at + 1].cls.value, std::size_t{2}};
    return std::pair{c.value, std::size_t{1}};
  }
  if (c.kind == Kind::Unit && c.value >= 10) return std::pair{c.value, std::size_t{1}};
  return std::nullopt;
}

// Whether the piece before `end` is the last of its token.
bool token_boundary(const std::vector<Piece>& p, std::size_t end) {
  return end >= p.size() || end == 0 || p[end].token != p[end - 1].token;
}

std::string_view word_at(const std::vector<Piece>& p, std::size_t i) {
  return i < p.size() ? p[i].text : std::string_view{};
}

std::string grouped(std::int64_t v) {
  std::string s = fmt::format("{}", v);
  if (v < 10'000) return s;
  for (auto k = static_cast<std::ptrdiff_t>(s.size()) - 3; k > 0; k -= 3)
    s.insert(static_cast<std::size_t>(k), ",");
  return s;
}

std::string ordinal_text(std::int64_t v) {
  const std::int64_t two = v % 100;
  std::string_view suffix = "th";
  if (two < 11 || two > 13) {
    if (v % 10 == 1) suffix = "st";
    if (v % 10 == 2) suffix = "nd";
    if (v % 10 == 3) suffix = "rd";
  }
  return fmt::format("{}{}", v, suffix);
}

std::optional<std::string_view> marker(std::string_view w) {
  if (w == "am" || w == "a.m" || w == "a.m.") return "AM";
  if (w == "pm" || w == "p.m" || w == "p.m.") return "PM";
  return std::nullopt;
}

// The rewrite of a parsed number and the pieces it takes, when it has one.
std::optional<std::pair<std::string, std::size_t>> rewrite(std::span<const Tok> tokens,
                                                           std::size_t pos,
                                                           const std::vector<Piece>& p,
                                                           const Number& n) {
  const std::int64_t v = n.value;
  if (n.ordinal) {
    if (v < 10) return std::nullopt;
    return std::pair{ordinal_text(v), n.used};
  }
  std::size_t end = n.used;  // pieces taken so far
  if (v >= 11 && v <= 20 && n.used < 3) {
    if (auto m = minutes(p, end); m && token_boundary(p, end + m->second)) {
      const std::int64_t year = 100 * v + m->first;
      const std::string_view after = word_at(p, end + m->second);
      if (year >= 1100 && year <= 2099 && after != "k" && after != "bucks" && after != "dollar" &&
          after != "percent" && after != "dollars")
        return std::pair{fmt::format("{}", year), end + m->second};
    }
  }
  std::string text;
  bool decimal = false;
  if (is(p, end, Kind::Point)) {
    std::size_t k = end + 1;
    std::string digits;
    while (k < p.size() && p[k].cls.kind == Kind::Unit && p[k].cls.value <= 9)
      digits += static_cast<char>('0' + p[k++].cls.value);
    if (!digits.empty() && token_boundary(p, k)) {
      decimal = true;
      text = fmt::format("{}.{}", v, digits);
      end = k;
      const std::string_view big = word_at(p, end);
      if (big == "million" || big == "billion") {
        text = fmt::format("{} {}", text, big);
        ++end;
      }
    }
  }
  if (!decimal) {
    text = grouped(v);
    if (v >= 1'000'000 && v % 1'000'000 == 0 && !n.written)
      text = v % 1'000'000'000 == 0 ? fmt::format("{} billion", v / 1'000'000'000)
                                    : fmt::format("{} million", v / 1'000'000);
  }
  const std::string_view next = word_at(p, end);
  if (next == "k") return std::pair{text + "K", end + 1};
  if (next == "percent") return std::pair{text + "%", end + 1};
  if (next == "per" && word_at(p, end + 1) == "cent") return std::pair{text + "%", end + 2};
  if (next == "bucks" || next == "dollar" || next == "dollars") {
    if (word_at(p, end + 1) == "and")
      if (auto cents = parse(p, end + 2); cents && !cents->ordinal && cents->value < 100 &&
                                          word_at(p, end + 2 + cents->used) == "cents")
        return std::pair{fmt::format("${}.{:02}", text, cents->value), end + 3 + cents->used};
    return std::pair{"$" + text, end + 1};
  }
  if (decimal) return std::pair{text, end};
  if (v >= 1 && v <= 12) {
    auto m = minutes(p, end);
    const bool counts = m && token_boundary(p, end + m->second) &&
                        (m->second == 2 || (m->first >= 10 && m->first <= 59));
    const std::size_t after = counts ? end + m->second : end;
    if (auto mark = marker(word_at(p, after))) {
      if (counts) return std::pair{fmt::format("{}:{:02} {}", v, m->first, *mark), after + 1};
      return std::pair{fmt::format("{} {}", v, *mark), after + 1};
    }
    if (counts && pos > 0 && tokens[pos - 1].text == "at" && !tokens[pos - 1].stop)
      return std::pair{fmt::format("{}:{:02}", v, m->first), after};
    if (!counts && word_at(p, end) == "o'clock") return std::pair{fmt::format("{}", v), end};
  }
  if (v >= 10 && !n.written) return std::pair{text, end};
  return std::nullopt;
}

}  // namespace

std::vector<Digits> digits(std::span<const Tok> tokens) {
  std::vector<Digits> out;
  std::size_t pos = 0;
  while (pos < tokens.size()) {
    const auto pieces = window(tokens, pos);
    // A token of no word pieces (a lone dash) starts no number.
    auto n = pieces.empty() || pieces[0].token != pos ? std::nullopt : parse(pieces, 0);
    std::optional<std::pair<std::string, std::size_t>> made;
    if (n && n->used > 0 && token_boundary(pieces, n->used))
      made = rewrite(tokens, pos, pieces, *n);
    if (!made) {
      ++pos;
      continue;
    }
    const std::size_t last_token = pieces[made->second - 1].token;
    out.push_back({std::move(made->first), pos, last_token - pos + 1});
    pos = last_token + 1;
  }
  return out;
}

}  // namespace vx_jobs::numbers
