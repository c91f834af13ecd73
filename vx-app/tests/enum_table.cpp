#include "enum_table.hpp"

#include <cctype>

namespace tables {
using vx_core::json::Object;
using vx_core::json::Value;

std::string expected_names(const Table& t) {
  std::vector<std::string> order;
  for (const auto& n : t.names) {
    for (const auto& [alias, target] : t.aliases)
      if (target == n) order.push_back(alias);
    order.push_back(n);
  }
  auto q = [](const std::string& s) { return "`" + s + "`"; };
  if (order.size() == 1) return "expected " + q(order[0]);
  if (order.size() == 2) return "expected " + q(order[0]) + " or " + q(order[1]);
  std::string out = "expected one of ";
  for (std::size_t i = 0; i < order.size(); ++i) out += (i ? ", " : "") + q(order[i]);
  return out;
}

std::size_t position(const Table& t, const std::string& name) {
  for (const auto& [alias, target] : t.aliases)
    if (alias == name) return position(t, target);
  for (std::size_t i = 0; i < t.names.size(); ++i)
    if (t.names[i] == name) return i;
  ADD_FAILURE() << t.name << ": no name " << name;
  return 0;
}

namespace {
std::vector<std::string> read_names(const Table& t) {
  std::vector<std::string> all = t.names;
  for (const auto& a : t.aliases) all.push_back(a.first);
  return all;
}
}  // namespace

void check_values(const Table& t, const vx_core::record::ValueReadRules& rules) {
  auto read = [&](const Value& v) {
    auto r = t.read_value(v, rules);
    return r ? std::to_string(*r) : r.error();
  };
  for (const auto& n : read_names(t)) {
    std::string want = std::to_string(position(t, n));
    EXPECT_EQ(read(Value(n)), want) << t.name << " " << n;
    EXPECT_EQ(read(Value(Object{{n, Value()}})), want) << t.name << " " << n;
    EXPECT_EQ(read(Value(Object{{n, Value(Object{})}})),
              rules.tree.unit_from_empty_map ? want : "invalid type: map, expected unit")
        << t.name << " " << n;
  }
  EXPECT_EQ(read(Value("no such name")), "unknown variant `no such name`, " + expected_names(t))
      << t.name;
  EXPECT_EQ(read(Value(0)), "invalid type: integer `0`, expected string or map") << t.name;
}

void check_text(const Table& t) {
  auto read = [&](const std::string& text) {
    auto r = t.read_text(text);
    return r ? std::to_string(*r) : r.error();
  };
  for (const auto& n : read_names(t)) {
    std::string want = std::to_string(position(t, n));
    EXPECT_EQ(read("\"" + n + "\""), want) << t.name << " " << n;
    EXPECT_EQ(read("{\"" + n + "\": null}"), want) << t.name << " " << n;
  }
  // Case counts: the first name with its first letter's case changed is no name.
  std::string other = t.names[0];
  if (!std::isalpha(static_cast<unsigned char>(other[0]))) return;
  other[0] = static_cast<char>(other[0] ^ 0x20);
  EXPECT_EQ(read("\"" + other + "\""), "unknown variant `" + other + "`, " + expected_names(t) +
                                           " at line 1 column " + std::to_string(other.size() + 2))
      << t.name;
}

void check_written(const Table& t) {
  for (std::size_t i = 0; i < t.names.size(); ++i) {
    EXPECT_EQ(t.write_text(i), "\"" + t.names[i] + "\"") << t.name;
    EXPECT_EQ(t.write_value(i), Value(t.names[i])) << t.name;
  }
}

}  // namespace tables
