#pragma once
// Whether the running copy must first be moved to the applications folder,
// and what copy is installed there already.

#include <optional>
#include <string>

namespace vx_app::install {

struct InstalledCopy {
  std::string version;  // as its bundle states it
  friend bool operator==(const InstalledCopy&, const InstalledCopy&) = default;
};

struct InstallState {
  bool needs_move = false;                // "needsMove"
  std::string from;                       // the running copy's bundle or executable, in full
  std::optional<InstalledCopy> existing;  // none: no copy, or its version is unreadable
  friend bool operator==(const InstallState&, const InstallState&) = default;
};

}  // namespace vx_app::install
