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

// Until vx_core::timing lands spans are not recorded.
void set_timing_job(std::string_view) {}
TimingSpan::TimingSpan(std::string_view step)
    : step_(step), start_(std::chrono::steady_clock::now()) {}
TimingSpan::~TimingSpan() = default;
bool serial_import() {
  return false;
}

// The gate answers none for every name the folders ask about.
std::optional<std::string> env_var_os(std::string_view) {
  return std::nullopt;
}

}  // namespace vx_app::pending
