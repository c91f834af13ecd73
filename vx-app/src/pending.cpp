#include "pending.hpp"

namespace vx_app::pending {

// Until vx_core::redact lands these pass texts through unchanged.
std::string redact_public(std::string_view text) {
  return std::string(text);
}
std::string redact_public_quiet(std::string_view text) {
  return std::string(text);
}
void redact_json(vx_core::json::Value&) {}

// Until the error sentences of the app services land, the stored text is shown.
std::string shown_message(std::string_view stored) {
  return std::string(stored);
}

}  // namespace vx_app::pending
