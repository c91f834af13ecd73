// libFuzzer target: the JSON text reader, its skipper and the typed record
// readers and writers over arbitrary bytes. Whatever reads must write and
// read back to the same value, in text and through a value tree; whatever
// fails must fail with a positioned message. Built with clang (VX_FUZZ).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"

namespace fuzz {

enum class Shade { Dark, Light };
struct Leaf {
  std::uint8_t u8 = 0;
  std::int32_t i32 = 0;
  float f32 = 0;
  std::optional<Shade> shade;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
struct Set {
  std::uint32_t a = 0;
  std::optional<std::string> b;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Reset {
  friend bool operator==(const Reset&, const Reset&) = default;
};
using Op = std::variant<Set, Reset>;
struct Doc {  // skips unknown keys, so arbitrary members go through the skipper
  std::vector<std::string> names;
  std::map<std::uint32_t, double> by_index;
  std::map<std::string, Leaf> leaves;
  std::set<std::int64_t> marks;
  std::array<double, 2> pair{};
  std::pair<std::string, bool> tagged{};
  std::vector<Op> ops;
  vx_core::json::Value any;
  std::vector<Doc> children;
  friend bool operator==(const Doc&, const Doc&) = default;
};

using namespace vx_core::record;
const Kind& describe(Of<Shade>) {
  static const Kind k =
      enumeration<Shade>("Shade", {{"dark", Shade::Dark}, {"light", Shade::Light}});
  return k;
}
const Kind& describe(Of<Leaf>) {
  static const Kind k =
      record<Leaf>("Leaf", unknown::reject,
                   {required("u8", &Leaf::u8), defaulted("i32", &Leaf::i32),
                    defaulted("f32", &Leaf::f32), optional("shade", &Leaf::shade)});
  return k;
}
const Kind& describe(Of<Set>) {
  static const Kind k = record<Set>("Set", unknown::skip,
                                    {required("a", &Set::a), defaulted("b", &Set::b).omit_none()});
  return k;
}
const Kind& describe(Of<Op>) {
  static const Kind k =
      tagged<Op>("Op", tagging::internal("op"), {fields("set", "Set"), unit("reset", "Reset")});
  return k;
}
const Kind& describe(Of<Doc>) {
  static const Kind k =
      record<Doc>("Doc", unknown::skip,
                  {defaulted("names", &Doc::names), defaulted("by_index", &Doc::by_index),
                   defaulted("leaves", &Doc::leaves), defaulted("marks", &Doc::marks),
                   defaulted("pair", &Doc::pair), defaulted("tagged", &Doc::tagged),
                   defaulted("ops", &Doc::ops), defaulted("any", &Doc::any),
                   defaulted("children", &Doc::children).omit_empty()});
  return k;
}

[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

template <class T>
void round_trip(std::string_view text) {
  const Kind& k = kind_of<T>();
  T value{};
  Error err;
  if (!erased::read_text(k, &value, text, err)) {
    if (err.message.empty() || err.line == 0) broken("unpositioned failure", err.message);
    return;
  }
  // A non-finite float is written as null and reads back only as none.
  if (!erased::unreadable_float(k, &value).empty()) return;
  for (Layout layout : {Layout::Pretty, Layout::Compact}) {
    std::string out;
    if (!erased::write_text(k, &value, TextStyle{layout}, out, err))
      broken("write failed", err.message);
    T back{};
    if (!erased::read_text(k, &back, out, err))
      broken("written text does not read", err.text() + "\n" + out);
    if (!(back == value)) broken("text round trip differs", out);
  }
  vx_core::json::Value tree;
  if (!erased::write_value(k, &value, tree, err)) broken("value write failed", err.message);
  T back{};
  if (!erased::read_value(k, &back, tree, rules::parsed_value, err))
    broken("tree does not read", err.message);
  if (!(back == value)) broken("tree round trip differs", "");
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::round_trip<vx_core::json::Value>(text);
  fuzz::round_trip<fuzz::Doc>(text);
  fuzz::round_trip<std::vector<fuzz::Op>>(text);
  return 0;
}
