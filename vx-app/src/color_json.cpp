#include "vx_app/edits/color_json.hpp"

namespace vx_app::color {
using namespace vx_core::record;

const Kind& describe(Of<Main>) {
  static const Kind k = record<Main>(
      "Main", unknown::skip, {required("kIn", &Main::k_in), required("kOut", &Main::k_out)});
  return k;
}

const Kind& describe(Of<Item>) {
  static const Kind k = record<Item>("Item", unknown::skip, {required("item", &Item::item)});
  return k;
}

const Kind& describe(Of<ClipRef>) {
  static const Kind k = tagged<ClipRef>(
      "ClipRef", tagging::untagged,
      {fields("main", "Main").object_only_form(), fields("item", "Item").object_only_form()});
  return k;
}

}  // namespace vx_app::color
