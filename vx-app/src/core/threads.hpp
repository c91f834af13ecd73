#pragma once
// Helpers of the core's threads.

#include <exception>
#include <string>

namespace vx_app {

// Names the calling thread (kept for thread_name() and given to the kernel).
void name_this_thread(std::string name);

// The text of a caught exception: its message when it has one, else "unknown".
std::string panic_text(std::exception_ptr p);

}  // namespace vx_app
