#pragma once
// An enumeration as its names in order, and the checks every name table gets
// from the side it is read or written by. Names are positions: the value of a
// name is its place in declaration order.

#include <gtest/gtest.h>

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/json.hpp"

namespace tables {

struct Table {
  std::string name;
  std::vector<std::string> names;  // written names, in declaration order
  // Names read as well, each with the name it stands for; messages list an
  // alias just before that name.
  std::vector<std::pair<std::string, std::string>> aliases;
  // Plain function pointers: a std::function per member and table would be
  // compiled again for every enumeration the catalogue lists.
  std::expected<std::size_t, std::string> (*read_value)(
      const vx_core::json::Value&, const vx_core::record::ValueReadRules&) = nullptr;
  std::expected<std::size_t, std::string> (*read_text)(std::string_view) = nullptr;
  std::string (*write_text)(std::size_t) = nullptr;
  vx_core::json::Value (*write_value)(std::size_t) = nullptr;
};

template <class E>
Table table(std::string name, std::vector<std::string> names,
            std::vector<std::pair<std::string, std::string>> aliases = {}) {
  using vx_core::json::Value;
  Table t{std::move(name), std::move(names), std::move(aliases), {}, {}, {}, {}};
  t.read_value =
      [](const Value& v,
         const vx_core::record::ValueReadRules& rules) -> std::expected<std::size_t, std::string> {
    auto r = vx_core::json::from_value<E>(v, rules);
    if (!r) return std::unexpected(r.error().message);
    return static_cast<std::size_t>(*r);
  };
  t.read_text = [](std::string_view text) -> std::expected<std::size_t, std::string> {
    auto r = vx_core::json::parse_json_text<E>(text);
    if (!r) return std::unexpected(r.error().text());
    return static_cast<std::size_t>(*r);
  };
  t.write_text = [](std::size_t i) -> std::string {
    return *vx_core::json::to_json(static_cast<E>(i));
  };
  t.write_value = [](std::size_t i) -> vx_core::json::Value {
    return *vx_core::json::to_value(static_cast<E>(i));
  };
  return t;
}

// "expected `a` or `b`" or "expected one of `a`, `b`, `c`", in message order.
std::string expected_names(const Table& t);
// The value a read name stands for.
std::size_t position(const Table& t, const std::string& name);

// Every name, as a string and as a one-key object holding null, reads as its
// value; an unknown name, a number and (outside an operation's content) a
// one-key object holding {} fail with their texts.
void check_values(const Table& t, const vx_core::record::ValueReadRules& rules);
// The same from text, every failure with its position.
void check_text(const Table& t);
// Every value is written as its name, in text and in a value tree.
void check_written(const Table& t);

// The enumerations of the job, operation, argument and application records,
// by their full names ("vx_animate::Dir"), with the names they are read and
// written by.
const Table& of(std::string_view full_name);

}  // namespace tables
