// The fingerprint text: compact JSON in declared order. Every byte of it keys
// cached results, so its layout is fixed here rather than borrowed from a
// general writer whose choices may change.

#include <blake3.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "profile/shape.hpp"
#include "vx_core/profile.hpp"

namespace vx_core::profile {

namespace {

void put_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

template <class I>
void put_integer(std::string& out, I v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Shortest digits that read back to the same value at the field's own width,
// plain between the exponents [lo, hi] and in exponent form outside.
template <class F>
void put_float(std::string& out, F x) {
  constexpr bool kF32 = std::is_same_v<F, float>;
  constexpr int lo = kF32 ? -6 : -5;
  constexpr int hi = kF32 ? 12 : 15;
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (x == 0) {
    out += std::signbit(x) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);

  if (exp >= lo && exp <= hi) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    } else {
      auto whole = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole);
      }
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exp < 0 ? "e-" : "e+";
  put_integer(out, exp < 0 ? -exp : exp);
}

void put(std::string& out, std::uint32_t v) {
  put_integer(out, v);
}
void put(std::string& out, std::int32_t v) {
  put_integer(out, v);
}
void put(std::string& out, float v) {
  put_float(out, v);
}
void put(std::string& out, double v) {
  put_float(out, v);
}
void put(std::string& out, bool v) {
  out += v ? "true" : "false";
}
void put(std::string& out, const std::string& v) {
  put_string(out, v);
}

template <class T>
void put(std::string& out, const std::array<T, 2>& v) {
  out += '[';
  put(out, v[0]);
  out += ',';
  put(out, v[1]);
  out += ']';
}

template <class E>
requires std::is_enum_v<E>
void put(std::string& out, E v) {
  put_string(out, name_of(v));
}

template <class S>
void put_record(std::string& out, const S& s) {
  out += '{';
  bool first = true;
  for (const auto& f : shape::record<S>().fields) {
    if (!first) out += ',';
    first = false;
    put_string(out, f.key);
    out += ':';
    std::visit([&](auto m) { put(out, s.*m); }, f.member);
  }
  out += '}';
}

}  // namespace

std::string Profile::params_json() const {
  std::string out;
  out.reserve(4096);
  out += '{';
  bool first = true;
  shape::for_each_section([&](const auto& section) {
    if (!first) out += ',';
    first = false;
    put_string(out, section.key);
    out += ':';
    put_record(out, this->*section.member);
  });
  out += '}';
  return out;
}

std::string Profile::params_hash() const {
  const std::string text = params_json();
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, text.data(), text.size());
  unsigned char digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&h, digest, sizeof digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xF];
  }
  return hex;
}

}  // namespace vx_core::profile
