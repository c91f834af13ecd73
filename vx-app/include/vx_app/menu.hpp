#pragma once
// The native menus as the interface fills them: the commands of the menu
// bar (menu_register) and the items of a pop-up menu (menu_popup), which may
// open submenus to any depth.

#include <optional>
#include <string>
#include <vector>

namespace vx_app::menu {

struct Command {
  std::string id;  // unique among the registered commands
  std::string label;
  std::string menu;                        // the top-level menu: "app", "file", "edit", ...
  std::optional<std::string> accelerator;  // e.g. "CmdOrCtrl+Q"
  bool enabled = true;
  std::optional<bool> checked;  // none: a plain item; else a check item
  bool separator_before = false;
  friend bool operator==(const Command&, const Command&) = default;
};

struct PopupItem {
  std::optional<std::string> id;  // reported back when chosen
  std::optional<std::string> label;
  bool enabled = true;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;
  bool separator = false;
  std::optional<std::vector<PopupItem>> items;  // a submenu
  friend bool operator==(const PopupItem&, const PopupItem&) = default;
};

}  // namespace vx_app::menu
