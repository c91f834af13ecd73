#include "vx_app/menu_json.hpp"

namespace vx_app::menu {

using namespace vx_core::record;

const Kind& describe(Of<Command>) {
  static const Kind k =
      record<Command>("Command", unknown::skip,
                      {
                          required("id", &Command::id),
                          required("label", &Command::label),
                          required("menu", &Command::menu),
                          defaulted("accelerator", &Command::accelerator),
                          defaulted("enabled", &Command::enabled, true),
                          defaulted("checked", &Command::checked),
                          defaulted("separator_before", &Command::separator_before),
                      });
  return k;
}

const Kind& describe(Of<PopupItem>) {
  static const Kind k = record<PopupItem>("PopupItem", unknown::skip,
                                          {
                                              defaulted("id", &PopupItem::id),
                                              defaulted("label", &PopupItem::label),
                                              defaulted("enabled", &PopupItem::enabled, true),
                                              defaulted("checked", &PopupItem::checked),
                                              defaulted("accelerator", &PopupItem::accelerator),
                                              defaulted("separator", &PopupItem::separator),
                                              defaulted("items", &PopupItem::items),
                                          });
  return k;
}

}  // namespace vx_app::menu
