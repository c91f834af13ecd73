#pragma once
// Records made up for the engine's tests: one of each shape the engine
// describes (the real records are described next to their structs).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"
#include "vx_core/time.hpp"

namespace sample {

enum class Axis { X, Y };
enum class Strength { Subtle, Normal, Punchy };
enum class Provider { Own };  // "folder" reads as "own"
enum class Category { R1, R2, R3, R4, R5, R6, R7, R8, User, Clips };
enum class CutLabel {
  Pause,
  PreRoll,
  PostRoll,
  Retake,
  Stumble,
  Filler,
  OffCamera,
  Reaction,
  FalseStart,
  RepeatedCta,
  Visual,
  Manual,
  Tighten,
  OutsideClip
};
enum class Role { Riser, Swoosh, Ching, Pop };

struct Slot {  // every field optional; unknown keys refused
  std::optional<Strength> strength;
  std::optional<Axis> axis;
  std::optional<Category> category;
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct At {  // two required floats
  double x = 0;
  double y = 0;
  friend bool operator==(const At&, const At&) = default;
};

struct Marker {  // unknown keys skipped
  std::int64_t at = 0;
  std::string label;
  std::optional<std::uint32_t> lane;
  double weight = 0;              // defaulted: 1.0
  std::vector<std::string> tags;  // defaulted, left out when empty
  bool hidden = false;            // defaulted, left out when false
  std::uint32_t count = 0;        // required, after defaulted fields
  friend bool operator==(const Marker&, const Marker&) = default;
};

struct Rgba {  // positional
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Entry {  // keeps the keys it does not know and writes them back
  std::string name;
  std::optional<std::string> raw_file;
  vx_core::json::Object extra;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Inner {
  std::uint32_t a = 0;
  bool b = false;  // defaulted
  friend bool operator==(const Inner&, const Inner&) = default;
};
struct Outer {  // hands its other keys to Inner; refuses leftovers
  std::string id;
  Inner inner;
  friend bool operator==(const Outer&, const Outer&) = default;
};

struct Compounds {  // every compound kind, all defaulted
  std::set<std::string> names;
  std::map<std::uint32_t, std::string> fixes;
  std::map<std::int64_t, double> signed_keys;
  std::map<Role, std::string> defaults;
  std::array<double, 4> face{};
  std::pair<std::int64_t, std::array<double, 4>> sample{};
  std::vector<std::optional<std::string>> pics;
  std::size_t count = 0;  // usize
  std::vector<std::size_t> sizes;
  float peak = 0;
  vx_core::json::Value any;
  std::filesystem::path file;
  std::optional<Provider> provider;
  std::vector<CutLabel> labels;
  friend bool operator==(const Compounds&, const Compounds&) = default;
};

// An operation family, tagged by "op".
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
struct SetOp {
  std::uint32_t a = 0;
  std::optional<std::uint32_t> b;  // optional: must be given in the array form
  bool c = false;                  // defaulted
  std::optional<Axis> axis;        // defaulted none
  friend bool operator==(const SetOp&, const SetOp&) = default;
};
using Op = std::variant<SetOp, Undo, Redo>;

// Externally tagged: a unit, a record and a single value.
struct Move {
  std::int64_t to = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
using Change = std::variant<Undo, Move, std::string>;

// Untagged, tried in order; only an object can be a Main.
struct Main {
  std::int64_t k_in = 0, k_out = 0;
  friend bool operator==(const Main&, const Main&) = default;
};
struct Item {
  std::uint64_t item = 0;
  friend bool operator==(const Item&, const Item&) = default;
};
using ClipRef = std::variant<Main, Item>;

struct Edits {  // holds the unions
  std::vector<Op> ops;
  std::optional<Change> change;
  std::optional<ClipRef> clip;
  friend bool operator==(const Edits&, const Edits&) = default;
};

struct Timing {  // validated kinds
  vx_core::time::FrameRate fps;
  vx_core::time::TimeBase time_base;
  vx_core::time::SampleRate rate;
  vx_core::time::SampleTime at;
  friend bool operator==(const Timing&, const Timing&) = default;
};

struct Nothing {  // no keys, refuses every key
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

struct Deep {  // a record that holds itself
  std::vector<Deep> children;
  friend bool operator==(const Deep&, const Deep&) = default;
};

using vx_core::record::Kind;
using vx_core::record::Of;
const Kind& describe(Of<Axis>);
const Kind& describe(Of<Strength>);
const Kind& describe(Of<Provider>);
const Kind& describe(Of<Category>);
const Kind& describe(Of<CutLabel>);
const Kind& describe(Of<Role>);
const Kind& describe(Of<Slot>);
const Kind& describe(Of<At>);
const Kind& describe(Of<Marker>);
const Kind& describe(Of<Rgba>);
const Kind& describe(Of<Entry>);
const Kind& describe(Of<Inner>);
const Kind& describe(Of<Outer>);
const Kind& describe(Of<Compounds>);
const Kind& describe(Of<SetOp>);
const Kind& describe(Of<Op>);
const Kind& describe(Of<Move>);
const Kind& describe(Of<Change>);
const Kind& describe(Of<Main>);
const Kind& describe(Of<Item>);
const Kind& describe(Of<ClipRef>);
const Kind& describe(Of<Edits>);
const Kind& describe(Of<Timing>);
const Kind& describe(Of<Deep>);
const Kind& describe(Of<Nothing>);

}  // namespace sample
