#include "vx_jobs/edits_choices_json.hpp"

#include <expected>
#include <string>

#include "vx_core/error.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::edits {
namespace rec = vx_core::record;
using vx_core::json::Value;

const rec::Kind& describe(rec::Of<Edge>) {
  static const rec::Kind k = rec::enumeration<Edge>("Edge", {{"in", Edge::In}, {"out", Edge::Out}});
  return k;
}

namespace {

Value new_layer_value(const NewLayer& n) {
  switch (n) {
    case NewLayer::Top:
      return Value("top");
    case NewLayer::Bottom:
      return Value("bottom");
    case NewLayer::None:
      break;
  }
  return Value(false);
}

std::expected<NewLayer, std::string> new_layer_from(Value v) {
  if (v.is_null() || (v.is_bool() && !v.as_bool())) return NewLayer::None;
  if ((v.is_bool() && v.as_bool()) || (v.is_string() && v.as_string() == "top"))
    return NewLayer::Top;
  if (v.is_string() && v.as_string() == "bottom") return NewLayer::Bottom;
  return std::unexpected(
      "new_layer: true, \"top\" or \"bottom\", not " +
      vx_core::error::clipped(vx_core::json::write(v, vx_core::json::Layout::Compact)));
}

}  // namespace

const rec::Kind& describe(rec::Of<NewLayer>) {
  static const rec::Kind k = rec::converted<NewLayer, Value>(new_layer_value, new_layer_from);
  return k;
}

}  // namespace vx_jobs::edits
