#pragma once
// A made-up operation family holding one field of each kind that operations
// carry, for the tests of the operation and argument entry points.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/record.hpp"

namespace family {

// A choice written as its name, the way operations name a slot or a side.
enum class Lane : std::uint8_t { In, Out, Loop, Combo };

struct Set {  // refuses unknown members
  std::uint32_t word = 0;
  std::int64_t at = 0;
  double gain = 0;
  std::optional<std::uint32_t> lane;                           // optional
  bool on = false;                                             // defaulted
  std::optional<Lane> slot;                                    // defaulted: none
  std::map<std::uint32_t, std::string> fixes;                  // defaulted
  std::array<std::int64_t, 2> span{};                          // defaulted
  std::tuple<std::uint64_t, std::optional<std::string>> each;  // defaulted
  friend bool operator==(const Set&, const Set&) = default;
};
struct Note {  // skips unknown members
  std::string text;
  friend bool operator==(const Note&, const Note&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
using Op = std::variant<Set, Note, Undo, Redo>;

const vx_core::record::Kind& describe(vx_core::record::Of<Lane>);
const vx_core::record::Kind& describe(vx_core::record::Of<Set>);
const vx_core::record::Kind& describe(vx_core::record::Of<Note>);
const vx_core::record::Kind& describe(vx_core::record::Of<Op>);

}  // namespace family
