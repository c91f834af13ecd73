#pragma once
// The edit as an OpenTimelineIO timeline: a stack of the main video track,
// a track per overlay movie, the main audio track and a track per lane of
// sound effects, on frame-exact rational times. What the format has no schema
// for (zoom keys, overlay placement, sound levels, animation presets) travels
// in metadata under "morvane".

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_nle/nle.hpp"

namespace vx_nle::otio {

using vx_core::schema::plan::EditPlan;

// A JSON tree printed in the order it was built.
struct J {
  enum class Kind { Object, Array, String, Number, Bool, Null };
  Kind kind = Kind::Null;
  std::vector<std::pair<std::string, J>> members;
  std::vector<J> items;
  std::string text;  // a string's value or a number's finished text
  bool flag = false;

  static J object(std::vector<std::pair<std::string, J>> members);
  static J array(std::vector<J> items);
  static J string(std::string s);
  static J number(std::string text);
  static J integer(std::int64_t n);
  static J real(double v);
  static J boolean(bool b);
  static J null();
  static J from_value(const vx_core::json::Value& v);
};

std::expected<Written, NleError> otio(const EditPlan& plan, const MediaInfo& media,
                                      const TimelineInput& input);

// Appends the value as printed at the given nesting level.
void write_json(const J& value, std::string& out, std::size_t level);

// The shortest text that reads back exactly, without exponent; ".0" is added
// to a whole number.
std::string real_text(double v);

}  // namespace vx_nle::otio
