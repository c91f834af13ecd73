#pragma once
// Stand-ins for services that land in other components. Each is the one call
// site of the real service in this component: when the service arrives, only
// the body in pending.cpp changes.
//
//   redact_public, redact_public_quiet, redact_json  -> vx_core::redact
//   shown_message                                    -> the error sentences of the app services

#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_app::pending {

// The public form of an error text (secrets masked; flags provider names).
std::string redact_public(std::string_view text);
// The same without the flagging check; applied to a stored error when read.
std::string redact_public_quiet(std::string_view text);
// Redacts every string inside the value.
void redact_json(vx_core::json::Value& value);
// The plain sentence shown to the user for a stored error text.
std::string shown_message(std::string_view stored);

}  // namespace vx_app::pending
