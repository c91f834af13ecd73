#include "record/json_cursor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "record/text_forms.hpp"
#include "vx_core/utf8.hpp"

namespace vx_core::record::jsontext {
namespace {

// 0: a byte that stands for itself; 1: '"'; 2: '\\'; 3: control; 4: non-ASCII.
constexpr auto kStringClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 3;
  t['"'] = 1;
  t['\\'] = 2;
  for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = 4;
  return t;
}();

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool Cursor::fail_at(const char* at, std::string message) {
  message_ = std::move(message);
  at_ = at;
  at_eof_ = false;
  return false;
}

bool Cursor::fail_eof(std::string message) {
  message_ = std::move(message);
  at_ = end;
  at_eof_ = true;
  return false;
}

Error Cursor::error() const {
  Error e;
  e.message = message_;
  const char* at = at_ ? at_ : pos;
  std::uint64_t line = 1;
  const char* line_start = begin_;
  for (const char* p = begin_; p < at; ++p) {
    if (*p == '\n') {
      ++line;
      line_start = p + 1;
    }
  }
  e.line = line;
  e.column = static_cast<std::uint64_t>(at - line_start) + (at_eof_ ? 0 : 1);
  return e;
}

bool Cursor::utf8_sequence() {
  std::size_t stop = 0;
  std::size_t n = utf8::sequence(std::string_view(pos, static_cast<std::size_t>(end - pos)), &stop);
  if (n) {
    pos += n;
    return true;
  }
  if (pos + stop == end) return fail_eof("EOF while parsing a string");
  return fail_at(pos + stop, "invalid unicode code point");
}

bool Cursor::string(std::string_view& out) {
  const char* start = pos;
  for (;;) {
    // Plain ASCII runs are the common case; check eight bytes at a time.
    while (end - pos >= 8) {
      std::uint64_t w;
      std::memcpy(&w, pos, 8);
      // Any byte < 0x20, == '"', == '\\' or >= 0x80 stops the fast run.
      std::uint64_t lo = (w - 0x2020202020202020ULL) & ~w;
      std::uint64_t q = w ^ 0x2222222222222222ULL;
      std::uint64_t bs = w ^ 0x5C5C5C5C5C5C5C5CULL;
      std::uint64_t hasq = (q - 0x0101010101010101ULL) & ~q;
      std::uint64_t hasbs = (bs - 0x0101010101010101ULL) & ~bs;
      if (((lo | hasq | hasbs | w) & 0x8080808080808080ULL) != 0) break;
      pos += 8;
    }
    if (pos == end) return fail_eof("EOF while parsing a string");
    switch (kStringClass[static_cast<unsigned char>(*pos)]) {
      case 0:
        ++pos;
        break;
      case 1:
        out = std::string_view(start, static_cast<std::size_t>(pos - start));
        ++pos;
        return true;
      case 2:
        return string_slow(out, start);
      case 3:
        return fail_at(pos, "control character (\\u0000-\\u001F) found while parsing a string");
      default:
        if (!utf8_sequence()) return false;
    }
  }
}

bool Cursor::hex4(unsigned& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos == end) return fail_eof("EOF while parsing a string");
    char c = *pos;
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return fail_at(pos, "invalid escape");
    v = v * 16 + d;
    ++pos;
  }
  return true;
}

bool Cursor::string_slow(std::string_view& out, const char* start) {
  scratch_.assign(start, pos);
  for (;;) {
    if (pos == end) return fail_eof("EOF while parsing a string");
    const char* run = pos;
    while (pos < end && kStringClass[static_cast<unsigned char>(*pos)] == 0) ++pos;
    scratch_.append(run, pos);
    if (pos == end) return fail_eof("EOF while parsing a string");
    switch (kStringClass[static_cast<unsigned char>(*pos)]) {
      case 1:
        ++pos;
        out = scratch_;
        return true;
      case 3:
        return fail_at(pos, "control character (\\u0000-\\u001F) found while parsing a string");
      case 4: {
        const char* s = pos;
        if (!utf8_sequence()) return false;
        scratch_.append(s, pos);
        break;
      }
      default: {  // backslash
        ++pos;
        if (pos == end) return fail_eof("EOF while parsing a string");
        char c = *pos++;
        switch (c) {
          case '"':
            scratch_ += '"';
            break;
          case '\\':
            scratch_ += '\\';
            break;
          case '/':
            scratch_ += '/';
            break;
          case 'b':
            scratch_ += '\b';
            break;
          case 'f':
            scratch_ += '\f';
            break;
          case 'n':
            scratch_ += '\n';
            break;
          case 'r':
            scratch_ += '\r';
            break;
          case 't':
            scratch_ += '\t';
            break;
          case 'u': {
            unsigned n;
            if (!hex4(n)) return false;
            if (n >= 0xDC00 && n <= 0xDFFF)
              return fail_at(pos - 1, "lone leading surrogate in hex escape");
            if (n >= 0xD800 && n <= 0xDBFF) {
              if (pos == end) return fail_eof("EOF while parsing a string");
              if (*pos != '\\') return fail_at(pos, "unexpected end of hex escape");
              ++pos;
              if (pos == end) return fail_eof("EOF while parsing a string");
              if (*pos != 'u') return fail_at(pos, "unexpected end of hex escape");
              ++pos;
              unsigned n2;
              if (!hex4(n2)) return false;
              if (n2 < 0xDC00 || n2 > 0xDFFF)
                return fail_at(pos - 1, "lone leading surrogate in hex escape");
              n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
            }
            utf8::append(scratch_, n);
            break;
          }
          default:
            return fail_at(pos - 1, "invalid escape");
        }
      }
    }
  }
}

bool Cursor::number(Number& n) {
  const char* start = pos;
  bool neg = false;
  if (*pos == '-') {
    neg = true;
    ++pos;
    if (pos == end) return eof_value();
  }
  std::uint64_t u = 0;
  bool overflow = false;
  if (*pos == '0') {
    ++pos;
    if (pos < end && is_digit(*pos)) return fail_at(pos, "invalid number");
  } else if (is_digit(*pos)) {
    while (pos < end && is_digit(*pos)) {
      unsigned d = static_cast<unsigned>(*pos - '0');
      if (u > (UINT64_MAX - d) / 10)
        overflow = true;
      else
        u = u * 10 + d;
      ++pos;
    }
  } else {
    return fail_at(pos, "invalid number");
  }
  bool is_float = overflow;
  if (pos < end && *pos == '.') {
    is_float = true;
    ++pos;
    if (pos == end) return eof_value();
    if (!is_digit(*pos)) return fail_at(pos, "invalid number");
    while (pos < end && is_digit(*pos)) ++pos;
  }
  if (pos < end && (*pos == 'e' || *pos == 'E')) {
    is_float = true;
    ++pos;
    if (pos < end && (*pos == '+' || *pos == '-')) ++pos;
    if (pos == end) return eof_value();
    if (!is_digit(*pos)) return fail_at(pos, "invalid number");
    while (pos < end && is_digit(*pos)) ++pos;
  }
  if (!is_float) {
    if (!neg) {
      n.type = Number::Pos;
      n.u = u;
      return true;
    }
    if (u != 0 && u <= (std::uint64_t{1} << 63)) {
      n.type = Number::Neg;
      n.i = u == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(u);
      return true;
    }
    // "-0" and magnitudes beyond the signed range are floats.
  }
  n.type = Number::Float;
  auto r = std::from_chars(start, pos, n.d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large is an error. The
    // decimal exponent of the first non-zero digit tells which.
    const char* p = start + (neg ? 1 : 0);
    long lead = -1;  // digits before the point, leading zeros dropped
    long frac_zeros = 0;
    bool seen = false;
    while (p < pos && is_digit(*p)) {
      if (*p != '0' || seen) {
        seen = true;
        ++lead;
      }
      ++p;
    }
    if (p < pos && *p == '.') {
      ++p;
      while (p < pos && is_digit(*p)) {
        if (!seen && *p == '0')
          ++frac_zeros;
        else
          seen = true;
        ++p;
      }
    }
    long exp = 0;
    if (p < pos && (*p == 'e' || *p == 'E')) {
      ++p;
      bool eneg = false;
      if (*p == '+' || *p == '-') eneg = *p++ == '-';
      while (p < pos) {
        if (exp < 100000) exp = exp * 10 + (*p - '0');
        ++p;
      }
      if (eneg) exp = -exp;
    }
    long magnitude = (lead >= 0 ? lead : -(frac_zeros + 1)) + exp;
    if (magnitude > 0) return fail_back("number out of range");
    n.d = neg ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return fail_at(start, "invalid number");
  }
  return true;
}

bool Cursor::ident(const char* rest) {
  for (; *rest; ++rest) {
    if (pos == end) return eof_value();
    if (*pos != *rest) return fail_at(pos, "expected ident");
    ++pos;
  }
  return true;
}

bool Cursor::colon() {
  int c = peek_ws();
  if (c == ':') {
    ++pos;
    return true;
  }
  if (c < 0) return fail_eof("EOF while parsing an object");
  return fail_at(pos, "expected `:`");
}

int Cursor::next_element(bool& first) {
  int c = peek_ws();
  if (c < 0) return fail_eof("EOF while parsing a list") ? 1 : -1;
  if (c == ']') return 0;
  if (first) {
    first = false;
    return 1;
  }
  if (c != ',') return fail_at(pos, "expected `,` or `]`") ? 1 : -1;
  ++pos;
  c = peek_ws();
  if (c == ']') return fail_at(pos, "trailing comma") ? 1 : -1;
  if (c < 0) return eof_value() ? 1 : -1;
  return 1;
}

bool Cursor::end_array() {
  int c = peek_ws();
  if (c == ']') {
    ++pos;
    return true;
  }
  if (c < 0) return fail_eof("EOF while parsing a list");
  if (c == ',') {
    ++pos;
    if (peek_ws() == ']') return fail_at(pos, "trailing comma");
    if (pos == end) return eof_value();
  }
  return fail_at(pos, "trailing characters");
}

int Cursor::next_member(bool& first) {
  int c = peek_ws();
  if (c < 0) return fail_eof("EOF while parsing an object") ? 1 : -1;
  if (c == '}') return 0;
  if (first) {
    first = false;
    if (c != '"') return fail_at(pos, "key must be a string") ? 1 : -1;
    return 1;
  }
  if (c != ',') return fail_at(pos, "expected `,` or `}`") ? 1 : -1;
  ++pos;
  c = peek_ws();
  if (c == '"') return 1;
  if (c == '}') return fail_at(pos, "trailing comma") ? 1 : -1;
  if (c < 0) return eof_value() ? 1 : -1;
  return fail_at(pos, "key must be a string") ? 1 : -1;
}

bool Cursor::skip_close(std::string& stack) {
  // After a value: close every container that ends here; stop when another
  // value (an element, or a member after its key) is due.
  while (!stack.empty()) {
    int c = peek_ws();
    if (stack.back() == '[') {
      if (c == ']') {
        ++pos;
        stack.pop_back();
        continue;
      }
      if (c < 0) return fail_eof("EOF while parsing a list");
      if (c != ',') return fail_at(pos, "expected `,` or `]`");
      ++pos;
      c = peek_ws();
      if (c == ']') return fail_at(pos, "trailing comma");
      if (c < 0) return eof_value();
      return true;
    }
    if (c == '}') {
      ++pos;
      stack.pop_back();
      continue;
    }
    if (c < 0) return fail_eof("EOF while parsing an object");
    if (c != ',') return fail_at(pos, "expected `,` or `}`");
    ++pos;
    c = peek_ws();
    if (c == '}') return fail_at(pos, "trailing comma");
    if (c < 0) return eof_value();
    if (c != '"') return fail_at(pos, "key must be a string");
    ++pos;
    std::string_view key;
    if (!string(key) || !colon()) return false;
    return true;
  }
  return true;
}

bool Cursor::skip_value() {
  stack_.clear();
  Number num;
  std::string_view s;
  for (;;) {
    int c = peek_ws();
    switch (c) {
      case -1:
        return eof_value();
      case '"':
        ++pos;
        if (!string(s)) return false;
        break;
      case 't':
        ++pos;
        if (!ident("rue")) return false;
        break;
      case 'f':
        ++pos;
        if (!ident("alse")) return false;
        break;
      case 'n':
        ++pos;
        if (!ident("ull")) return false;
        break;
      case '[':
        ++pos;
        if (peek_ws() == ']') {
          ++pos;
          break;
        }
        if (pos == end) return fail_eof("EOF while parsing a list");
        stack_ += '[';
        continue;
      case '{': {
        ++pos;
        int k = peek_ws();
        if (k == '}') {
          ++pos;
          break;
        }
        if (k < 0) return fail_eof("EOF while parsing an object");
        if (k != '"') return fail_at(pos, "key must be a string");
        ++pos;
        if (!string(s) || !colon()) return false;
        stack_ += '{';
        continue;
      }
      default:
        if (c == '-' || is_digit(c)) {
          if (!number(num)) return false;
          break;
        }
        return fail_at(pos, "expected value");
    }
    if (!skip_close(stack_)) return false;
    if (stack_.empty()) return true;
  }
}

bool Cursor::value(json::Value& out) {
  int c = peek_ws();
  switch (c) {
    case -1:
      return eof_value();
    case '"': {
      ++pos;
      std::string_view s;
      if (!string(s)) return false;
      out = json::Value(std::string(s));
      return true;
    }
    case 't':
      ++pos;
      out = json::Value(true);
      return ident("rue");
    case 'f':
      ++pos;
      out = json::Value(false);
      return ident("alse");
    case 'n':
      ++pos;
      out = json::Value();
      return ident("ull");
    case '[': {
      if (!enter(pos)) return false;
      ++pos;
      json::Array a;
      bool first = true;
      for (;;) {
        int r = next_element(first);
        if (r < 0) return false;
        if (r == 0) break;
        a.emplace_back();
        if (!value(a.back())) return false;
      }
      ++pos;
      leave();
      out = json::Value(std::move(a));
      return true;
    }
    case '{': {
      if (!enter(pos)) return false;
      ++pos;
      json::Object o;
      bool first = true;
      for (;;) {
        int r = next_member(first);
        if (r < 0) return false;
        if (r == 0) break;
        ++pos;
        std::string_view k;
        if (!string(k)) return false;
        std::string key(k);
        if (!colon()) return false;
        json::Value v;
        if (!value(v)) return false;
        o.insert_or_assign(std::move(key), std::move(v));  // the last of a repeated key wins
      }
      ++pos;
      leave();
      out = json::Value(std::move(o));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!number(n)) return false;
        if (n.type == Number::Pos)
          out = json::Value(n.u);
        else if (n.type == Number::Neg)
          out = json::Value(n.i);
        else
          out = json::Value(n.d);
        return true;
      }
      return fail_at(pos, "expected value");
  }
}

bool Cursor::invalid_type(std::string_view expecting) {
  int c = peek_ws();
  std::string found;
  switch (c) {
    case -1:
      return eof_value();
    case 'n':
      ++pos;
      if (!ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos;
      if (!ident("rue")) return false;
      found = text::found_bool(true);
      break;
    case 'f':
      ++pos;
      if (!ident("alse")) return false;
      found = text::found_bool(false);
      break;
    case '"': {
      ++pos;
      std::string_view s;
      if (!string(s)) return false;
      found = text::found_string(s);
      break;
    }
    case '[':
      return fail_at(pos, text::invalid_type("sequence", expecting));
    case '{':
      return fail_at(pos, text::invalid_type("map", expecting));
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!number(n)) return false;
        found = n.type == Number::Pos   ? text::found_int(n.u)
                : n.type == Number::Neg ? text::found_int(n.i)
                                        : text::found_float(n.d);
        break;
      }
      return fail_at(pos, "expected value");
  }
  return fail_back(text::invalid_type(found, expecting));
}

bool Cursor::end_text() {
  if (peek_ws() < 0) return true;
  return fail_at(pos, "trailing characters");
}

}  // namespace vx_core::record::jsontext
