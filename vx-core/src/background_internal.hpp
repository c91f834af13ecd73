#pragma once
// Pieces of background work that its tests reach directly.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vx_core/background.hpp"

namespace vx_core::background {

// The "/bin/kill" run that sends `option` ("-STOP", "-CONT") to the ids, in
// ascending order.
Command signal_command(std::string_view option, std::vector<std::uint32_t> ids);

// Body of the watcher thread: sleeps until the resume deadline in force has
// passed, then ends the pause.
void watch();

// playing(), with the way the watcher thread is started given; `start`
// returns false when no thread could be started.
void playing_with(bool (*start)());

}  // namespace vx_core::background
