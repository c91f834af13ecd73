#pragma once
// Decoding the edit operations that the application core holds as parsed
// JSON values: the operation of the layers edit, which reaches the core
// undecoded, and the undo or redo step that the edit history builds and reads
// with the family of the step's area.
//
// An operation family is a std::variant described as an internally tagged
// union whose tag is "op" (record.hpp): the object form names the operation
// in "op" (anywhere among the members), the array form in its first element.
// The remaining entries are read under the rules of an operation's content:
// a one-key choice object may hold {} as well as null, and an array form
// with elements left over fails with "invalid length n, expected k elements
// in sequence". The failure is the reader's whole message, without position;
// each caller puts its own words before it ("not a layer edit: ").

#include <expected>
#include <string>

#include "vx_core/json.hpp"

namespace vx_core::ops {

namespace detail {
// Stops the program when `k` is not an operation family: a description bug.
void check_family(const record::Kind& k);
}  // namespace detail

template <class Op>
std::expected<Op, std::string> decode(const json::Value& op) {
  const record::Kind& k = record::kind_of<Op>();
  detail::check_family(k);
  Op out{};
  record::Error err;
  if (!record::erased::read_value(k, &out, op, record::rules::parsed_value, err))
    return std::unexpected(std::move(err.message));
  return out;
}

enum class Step { Undo, Redo };

// The history's step back or forward as an operation of the area's family,
// read from {"op":"undo"} or {"op":"redo"}; a family that cannot read it
// fails with "history: " and the reader's message.
template <class Op>
std::expected<Op, std::string> history_step(Step step) {
  auto op = decode<Op>(json::Value(json::Object{{"op", step == Step::Undo ? "undo" : "redo"}}));
  if (!op) return std::unexpected("history: " + op.error());
  return op;
}

}  // namespace vx_core::ops
