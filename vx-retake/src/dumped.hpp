#pragma once
// A text as a debugging dump shows it, for messages that quote what an
// answer held.

#include <string>
#include <string_view>

namespace vx_retake::detail {

// Quoted, with quotes, backslashes and control characters escaped.
std::string dumped(std::string_view s);

}  // namespace vx_retake::detail
