#include "pending.hpp"

#include "vx_core/redact.hpp"

namespace vx_app::pending {

std::string redact_public(std::string_view text) {
  return vx_core::redact::public_text(text);
}
std::string redact_public_quiet(std::string_view text) {
  return vx_core::redact::public_quiet(text);
}
void redact_json(vx_core::json::Value& value) {
  vx_core::redact::redact_json(value);
}

// Until the error sentences of the app services land, the stored text is shown.
std::string shown_message(std::string_view stored) {
  return std::string(stored);
}

}  // namespace vx_app::pending
