#pragma once
// JSON text and value trees for every described record (record.hpp).
//
//   auto t = json::parse_json_bytes<Transcript>(bytes);      // whole file: one value,
//   if (!t) log(t.error().text());                           // "... at line 3 column 7"
//   auto text = json::to_json(*t);                           // pretty, declaration order
//   auto line = json::to_json(*t, json::Layout::Compact);
//   auto tree = json::to_value(*t);                          // keys in byte order
//   auto back = json::from_value<Transcript>(*tree);         // no positions
//
// Text readers keep document order, report repeated keys, allow 127 levels of
// nesting and fail arrays longer than their reader takes with "trailing
// characters"; value-tree readers see keys in ascending byte order and fail
// such arrays with "invalid length n, expected fewer elements in array" (or
// by the rules given, for an operation's content). Value-tree readers and
// every writer of described types allow the same 127 levels and fail deeper
// trees with "recursion limit exceeded", so that nothing is written that
// could not be read back. Floats are written in the
// shortest form that reads back, whole values with ".0", NaN and the
// infinities as null (which does not read back into a float: see
// files::save_json).

#include <expected>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"

namespace vx_core::json {

using Error = record::Error;
using record::Layout;
using record::TextStyle;

// -- Untyped values

// One whole text as a value tree (objects keep the last of a repeated key).
std::expected<Value, Error> parse(std::string_view text);
// A value tree as text; objects in their key order. Non-finite floats: null.
// Written however deep the tree nests (past 127 levels the text does not
// read back; to_json refuses such trees instead).
std::string write(const Value& v, Layout layout = Layout::Pretty);

// -- Described types

template <class T>
std::expected<T, Error> parse_json_bytes(std::string_view bytes) {
  T out{};
  Error err;
  if (!record::erased::read_text(record::kind_of<T>(), &out, bytes, err))
    return std::unexpected(std::move(err));
  return out;
}

// Text (an AI answer, one line of a log): the same rules as bytes.
template <class T>
std::expected<T, Error> parse_json_text(std::string_view text) {
  return parse_json_bytes<T>(text);
}

template <class T>
std::expected<T, Error> from_value(
    const Value& v, const record::ValueReadRules& rules = record::rules::parsed_value) {
  T out{};
  Error err;
  if (!record::erased::read_value(record::kind_of<T>(), &out, v, rules, err))
    return std::unexpected(std::move(err));
  return out;
}

// Fails only for a path that is not valid UTF-8 and for nesting past 127
// levels.
template <class T>
std::expected<std::string, Error> to_json(const T& v, TextStyle style) {
  std::string out;
  Error err;
  if (!record::erased::write_text(record::kind_of<T>(), &v, style, out, err))
    return std::unexpected(std::move(err));
  return out;
}
template <class T>
std::expected<std::string, Error> to_json(const T& v, Layout layout = Layout::Pretty) {
  return to_json(v, TextStyle{layout});
}

// Fails as to_json does.
template <class T>
std::expected<Value, Error> to_value(const T& v) {
  Value out;
  Error err;
  if (!record::erased::write_value(record::kind_of<T>(), &v, out, err))
    return std::unexpected(std::move(err));
  return out;
}

// -- Text forms shared with other writers

// Shortest round-trip text, "3.0", "1e16", "1e-7" (doubles plain for decimal
// exponents -5 to 15, singles -6 to 12); with exponent_plus "1e+16".
std::string format_f64(double v, bool exponent_plus = false);
std::string format_f32(float v, bool exponent_plus = false);
// A JSON string literal with the escapes every writer uses.
std::string quote(std::string_view s);

}  // namespace vx_core::json
