#pragma once
// Reading CapCut's generic JSON values the way every pass of a draft reads
// them: numbers of any kind as floats, integers only when they are integers,
// and members created on the way when a pass writes through them.

#include <cmath>
#include <cstdint>
#include <string>

#include "vx_core/int128.hpp"
#include "vx_core/json_value.hpp"

namespace vx_jobs::capcut {

// A number of any kind as a float; `absent` for anything else.
inline double number_or(const vx_core::json::Value* v, double absent) {
  using K = vx_core::json::Value::Kind;
  if (!v) return absent;
  switch (v->kind()) {
    case K::PosInt:
      return static_cast<double>(v->as_pos_int());
    case K::NegInt:
      return static_cast<double>(v->as_neg_int());
    case K::Float:
      return v->as_float();
    default:
      return absent;
  }
}

// An integer that fits a signed 64-bit number; 0 for anything else.
inline std::int64_t int_or_zero(const vx_core::json::Value* v) {
  using K = vx_core::json::Value::Kind;
  if (!v) return 0;
  if (v->kind() == K::PosInt && v->as_pos_int() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v->as_pos_int());
  if (v->kind() == K::NegInt) return v->as_neg_int();
  return 0;
}

// A member of an object, created as null when missing (a non-object becomes one).
inline vx_core::json::Value& member(vx_core::json::Value& v, const char* key) {
  if (!v.is_object()) v = vx_core::json::Object{};
  return v.as_object()[key];
}

// a × b ÷ c in 128 bits toward zero; 0 when the quotient does not fit.
inline std::int64_t muldiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return 0;
  vx_core::i128 q = static_cast<vx_core::i128>(a) * b / c;
  return (q < vx_core::kI64Min || q > vx_core::kI64Max) ? 0 : static_cast<std::int64_t>(q);
}

// Appends to a list of the draft's materials, made an array when it is not.
inline void push_material(vx_core::json::Object& materials, const char* list,
                          vx_core::json::Value item) {
  vx_core::json::Value& target = materials[list];
  if (!target.is_array()) target = vx_core::json::Array{};
  target.as_array().push_back(std::move(item));
}

// A double rounded to the nearest integer, halves away from zero; 0 when it
// does not fit.
inline std::int64_t round_away(double v) {
  double r = std::round(v);
  if (!(r > -9.2e18 && r < 9.2e18)) return 0;
  return static_cast<std::int64_t>(r);
}

// Degrees brought into [0, 360).
inline double turn_degrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace vx_jobs::capcut

namespace vx_jobs::capcut {

// A track record of the draft; the main track is the only one with a
// default name.
inline vx_core::json::Value track_record(std::string id, const char* type,
                                         vx_core::json::Array segments, int flag,
                                         std::string name) {
  return vx_core::json::Object{{"id", std::move(id)},
                               {"type", type},
                               {"segments", std::move(segments)},
                               {"flag", flag},
                               {"attribute", 0},
                               {"name", std::move(name)},
                               {"is_default_name", false}};
}

}  // namespace vx_jobs::capcut
