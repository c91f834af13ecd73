#pragma once
// The JSON forms of the menu records: other keys skipped; a command needs
// `id`, `label` and `menu`; a pop-up item needs nothing.

#include "vx_app/menu.hpp"
#include "vx_core/record.hpp"

namespace vx_app::menu {
const vx_core::record::Kind& describe(vx_core::record::Of<Command>);
const vx_core::record::Kind& describe(vx_core::record::Of<PopupItem>);
}  // namespace vx_app::menu
