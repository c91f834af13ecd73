// Reading a profile document: toml++ parses the syntax, and the section
// descriptions map its tables onto the records. Each problem is reported
// with the first line "TOML parse error at line L, column C", the source line
// with a marker under the offending span, and the reason.

#include <toml++/toml.h>

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "profile/shape.hpp"
#include "vx_core/error.hpp"
#include "vx_core/profile.hpp"

namespace vx_core::profile {

namespace {

struct Fault {
  std::string reason;
  toml::source_region at{};  // a begin line of 0 means no known position
};
using Result = std::optional<Fault>;  // empty when the value was read

Fault fault(const toml::node& where, std::string reason) {
  return {std::move(reason), where.source()};
}

// Floats in messages read as plain decimals of the shortest round-trip
// digits, whole values keeping ".0".
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// How a value is named in "invalid type" messages.
std::string found(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string:
      return "string " + error::quoted(n.as_string()->get());
    case toml::node_type::integer:
      return fmt::format("integer `{}`", n.as_integer()->get());
    case toml::node_type::floating_point:
      return "floating point `" + float_text(n.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
      return n.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::table:
      return "map";
    default:
      return "datetime";
  }
}

// How a value is named where a one-entry choice table holds something else
// than an empty table or array.
std::string_view type_name(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "float";
    case toml::node_type::boolean:
      return "boolean";
    case toml::node_type::array:
      return "array";
    case toml::node_type::table:
      return "table";
    default:
      return "datetime";
  }
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_list(const std::vector<std::string_view>& names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += ", ";
    s += fmt::format("`{}`", names[i]);
  }
  return s;
}

Fault invalid_type(const toml::node& n, std::string_view expected) {
  return fault(n, fmt::format("invalid type: {}, expected {}", found(n), expected));
}

template <class I>
Result read_integer(const toml::node& n, I& out, std::string_view expected) {
  const auto* i = n.as_integer();
  if (!i) return invalid_type(n, expected);
  const std::int64_t v = i->get();
  if (!std::in_range<I>(v))
    return fault(n, fmt::format("invalid value: integer `{}`, expected {}", v, expected));
  out = static_cast<I>(v);
  return {};
}

// A 64-bit value narrowed to 32 bits as IEEE round-to-nearest does it,
// beyond the largest float included.
float to_f32(double d) {
  constexpr double kOverflow = 0x1.ffffffp+127;  // halfway past FLT_MAX rounds up
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (std::isfinite(d) && std::fabs(d) >= kOverflow) return d > 0 ? kInf : -kInf;
  return static_cast<float>(d);
}

template <class F>
Result read_float(const toml::node& n, F& out, std::string_view expected) {
  if (const auto* f = n.as_floating_point()) {
    if constexpr (std::is_same_v<F, float>)
      out = to_f32(f->get());
    else
      out = f->get();
    return {};
  }
  if (const auto* i = n.as_integer()) {
    out = static_cast<F>(i->get());
    return {};
  }
  return invalid_type(n, expected);
}

Result read(const toml::node& n, std::uint32_t& out) {
  return read_integer(n, out, "u32");
}
Result read(const toml::node& n, std::int32_t& out) {
  return read_integer(n, out, "i32");
}
Result read(const toml::node& n, float& out) {
  return read_float(n, out, "f32");
}
Result read(const toml::node& n, double& out) {
  return read_float(n, out, "f64");
}

Result read(const toml::node& n, bool& out) {
  const auto* b = n.as_boolean();
  if (!b) return invalid_type(n, "a boolean");
  out = b->get();
  return {};
}

Result read(const toml::node& n, std::string& out) {
  const auto* s = n.as_string();
  if (!s) return invalid_type(n, "a string");
  out = s->get();
  return {};
}

template <class T>
Result read(const toml::node& n, std::array<T, 2>& out) {
  static constexpr std::string_view kExpected = "an array of length 2";
  const auto* a = n.as_array();
  if (!a) return invalid_type(n, kExpected);
  if (a->size() < 2)
    return fault(n, fmt::format("invalid length {}, expected {}", a->size(), kExpected));
  for (std::size_t i = 0; i < 2; ++i)
    if (auto f = read(*a->get(i), out[i])) return f;
  return {};
}

// A choice is its variant's name, or a one-entry table naming the variant
// over an empty table or array.
template <class E>
requires std::is_enum_v<E> Result read(const toml::node& n, E& out) {
  const auto names = shape::variant_names(E{});
  auto pick = [&](std::string_view s, toml::source_region at) -> Result {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) {
        out = static_cast<E>(i);
        return {};
      }
    return Fault{fmt::format("unknown variant `{}`, expected {}", s,
                             expected_list({names.begin(), names.end()})),
                 at};
  };
  if (const auto* s = n.as_string()) return pick(s->get(), n.source());
  const auto* t = n.as_table();
  if (!t) return fault(n, "wanted string or table");
  if (t->empty()) return fault(n, "wanted exactly 1 element, found 0 elements");
  if (t->size() > 1) return fault(n, "wanted exactly 1 element, more than 1 element");
  const auto entry = t->begin();
  const toml::key& key = entry->first;
  const toml::node& value = entry->second;
  if (auto f = pick(key.str(), key.source())) return f;
  if (const auto* vt = value.as_table())
    return vt->empty() ? Result{} : fault(value, "expected empty table");
  if (const auto* va = value.as_array())
    return va->empty() ? Result{} : fault(value, "expected empty array");
  return fault(value, fmt::format("expected table, found {}", type_name(value)));
}

// A table's entries in the order the document gives them, so that the first
// problem reported is the first one a reader of the text meets.
std::vector<std::pair<const toml::key*, const toml::node*>> in_document_order(
    const toml::table& t) {
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  entries.reserve(t.size());
  for (const auto& [k, v] : t) entries.emplace_back(&k, &v);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.first->source().begin;
    const auto& pb = b.first->source().begin;
    return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
  });
  return entries;
}

template <class S>
std::vector<std::string_view> keys_of(const shape::Record<S>& rec) {
  std::vector<std::string_view> keys;
  for (const auto& f : rec.fields) keys.push_back(f.key);
  return keys;
}

template <class S>
Result read_record(const toml::node& n, S& out) {
  const auto& rec = shape::record<S>();
  const std::size_t count = rec.fields.size();
  auto read_field = [&](const shape::Field<S>& f, const toml::node& v) {
    return std::visit([&](auto m) { return read(v, out.*m); }, f.member);
  };

  if (const auto* t = n.as_table()) {
    std::vector<bool> seen(count);
    for (const auto& [key, value] : in_document_order(*t)) {
      auto it = std::find_if(rec.fields.begin(), rec.fields.end(),
                             [&](const auto& f) { return f.key == key->str(); });
      if (it == rec.fields.end())
        return Fault{
            fmt::format("unknown field `{}`, expected {}", key->str(), expected_list(keys_of(rec))),
            key->source()};
      if (auto f = read_field(*it, *value)) return f;
      seen[static_cast<std::size_t>(it - rec.fields.begin())] = true;
    }
    for (std::size_t i = 0; i < count; ++i)
      if (!seen[i] && rec.fields[i].presence == shape::Presence::Required)
        return fault(n, fmt::format("missing field `{}`", rec.fields[i].key));
    return {};
  }

  if (const auto* a = n.as_array()) {
    // Positional form: elements in declared order; a field the array does
    // not reach keeps its default if it has one. Extra elements are ignored.
    for (std::size_t i = 0; i < count; ++i) {
      if (i < a->size()) {
        if (auto f = read_field(rec.fields[i], *a->get(i))) return f;
      } else if (rec.fields[i].presence == shape::Presence::Required) {
        return fault(n, fmt::format("invalid length {}, expected struct {} with {} element{}", i,
                                    rec.name, count, count == 1 ? "" : "s"));
      }
    }
    return {};
  }

  return invalid_type(n, fmt::format("struct {}", rec.name));
}

Result read_profile(const toml::table& root, Profile& out) {
  std::vector<std::string_view> names;
  shape::for_each_section([&](const auto& s) { names.push_back(s.key); });

  std::vector<bool> seen(names.size());
  for (const auto& [key, value] : in_document_order(root)) {
    std::size_t index = 0;
    std::optional<Result> outcome;
    shape::for_each_section([&](const auto& s) {
      if (!outcome && s.key == key->str()) {
        seen[index] = true;
        outcome = read_record(*value, out.*s.member);
      }
      ++index;
    });
    if (!outcome)
      return Fault{fmt::format("unknown field `{}`, expected {}", key->str(), expected_list(names)),
                   key->source()};
    if (*outcome) return *outcome;
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!seen[i]) {
      // The document as a whole lacks the section: point at its start.
      toml::source_region start;
      start.begin = start.end = {1, 1};
      return Fault{fmt::format("missing field `{}`", names[i]), start};
    }
  return {};
}

// Parser failures that stand for numbers beyond what the reader holds get
// the reasons callers can rely on; other syntax errors keep the parser's own.
std::string syntax_reason(std::string_view description) {
  const bool overflow = description.ends_with("is not representable in 64 bits") ||
                        description.ends_with("could not be interpreted as a value");
  if (overflow && description.starts_with("Error while parsing floating-point"))
    return "floating-point number overflowed";
  if (overflow && description.find("integer") != std::string_view::npos)
    return "integer number overflowed";
  return std::string(description);
}

std::size_t code_points(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string report(std::string_view text, const Fault& f) {
  const auto& b = f.at.begin;
  if (b.line == 0) return f.reason;

  std::string_view line = text;
  for (std::uint32_t l = 1; l < b.line; ++l) {
    auto nl = line.find('\n');
    line = nl == std::string_view::npos ? std::string_view{} : line.substr(nl + 1);
  }
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  const std::size_t col = b.column == 0 ? 1 : b.column;
  const std::size_t rest = code_points(line) >= col ? code_points(line) - col + 1 : 0;
  std::size_t width =
      f.at.end.line == b.line && f.at.end.column > col ? f.at.end.column - col : rest;
  width = std::max<std::size_t>(1, std::min(width, rest));

  const std::string pad(fmt::formatted_size("{}", b.line) + 1, ' ');
  return fmt::format("TOML parse error at line {}, column {}\n{}|\n{} | {}\n{}|{}{}\n{}", b.line,
                     col, pad, b.line, line, pad, std::string(col, ' '), std::string(width, '^'),
                     f.reason);
}

}  // namespace

std::expected<Profile, ProfileError> Profile::from_toml(std::string_view text) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return std::unexpected(
        ProfileError(report(text, Fault{syntax_reason(e.description()), e.source()})));
  }
  Profile p;
  if (auto f = read_profile(root, p)) return std::unexpected(ProfileError(report(text, *f)));
  return p;
}

}  // namespace vx_core::profile
