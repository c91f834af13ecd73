#include "record/text_forms.hpp"

#include "vx_core/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vx_core::record::text {
namespace {

// Lays out the shortest digits of `v` as the scientific form of to_chars
// gives them ("1.2345e+02").
template <class F>
void append_float(std::string& out, F v, int lo, int hi, bool exponent_plus) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  if (std::signbit(v)) out += '-';
  if (v == 0) {
    out += "0.0";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* e =
      static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
  char digits[40];
  int n = 0;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') digits[n++] = *p;
  int exp = 0;  // "e+02", "e-07"
  const char* ep = e + 1;
  if (*ep == '+') ++ep;
  std::from_chars(ep, r.ptr, exp);
  if (exp >= lo && exp <= hi) {
    if (exp >= 0) {
      int whole = exp + 1;
      for (int i = 0; i < whole; ++i) out += i < n ? digits[i] : '0';
      out += '.';
      if (n > whole)
        out.append(digits + whole, static_cast<std::size_t>(n - whole));
      else
        out += '0';
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out += 'e';
  if (exp < 0)
    out += '-';
  else if (exponent_plus)
    out += '+';
  char eb[8];
  auto er = std::to_chars(eb, eb + sizeof eb, exp < 0 ? -exp : exp);
  out.append(eb, er.ptr);
}

std::string backquoted(std::string_view prefix, std::string_view body) {
  std::string s;
  s.reserve(prefix.size() + body.size() + 3);
  s += prefix;
  s += " `";
  s += body;
  s += '`';
  return s;
}

}  // namespace

void append_f64(std::string& out, double v, bool exponent_plus) {
  append_float(out, v, -5, 15, exponent_plus);
}
void append_f32(std::string& out, float v, bool exponent_plus) {
  append_float(out, v, -6, 12, exponent_plus);
}
std::string f64(double v) {
  std::string s;
  append_f64(s, v);
  return s;
}

float narrow(double v) {
  // Beyond half an ulp above the largest single the conversion would be
  // undefined; rounding to nearest makes those values infinite.
  constexpr double kEdge = 0x1.ffffffp127;
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v >= kEdge) return std::numeric_limits<float>::infinity();
  if (v <= -kEdge) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* run = s.data();
  const char* end = s.data() + s.size();
  for (const char* p = run; p < end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, p);
    run = p + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(run, end);
  out += '"';
}

std::string found_string(std::string_view s) {
  return "string " + error::quoted(error::clipped(s));
}

std::string found_int(std::uint64_t v) {
  return backquoted("integer", std::to_string(v));
}
std::string found_int(std::int64_t v) {
  return backquoted("integer", std::to_string(v));
}
std::string found_float(double v) {
  return backquoted("floating point", f64(v));
}
std::string found_bool(bool v) {
  return backquoted("boolean", v ? "true" : "false");
}

std::string one_of(const std::vector<std::string_view>& names) {
  std::string s;
  if (names.empty()) return s;
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2)
    return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += ", ";
    s += '`';
    s += names[i];
    s += '`';
  }
  return s;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}
std::string invalid_length(std::uint64_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}
std::string with_elements(std::string_view expecting, std::size_t n) {
  return std::string(expecting) + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}
std::string in_sequence(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}
std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}
std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + error::clipped(key) + "`";
}
std::string unknown_field(std::string_view key) {
  return "unknown field `" + error::clipped(key) + "`";
}
std::string unknown_field(std::string_view key, std::string_view keys_list) {
  std::string s = unknown_field(key);
  s += keys_list.empty() ? ", there are no fields" : ", expected " + std::string(keys_list);
  return s;
}
std::string unknown_variant(std::string_view name, std::string_view names_list) {
  std::string s = "unknown variant `" + error::clipped(name) + "`";
  s += names_list.empty() ? ", there are no variants" : ", expected " + std::string(names_list);
  return s;
}

}  // namespace vx_core::record::text
