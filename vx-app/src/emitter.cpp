#include "vx_app/emitter.hpp"

#include "pending.hpp"

namespace vx_app {

void Redacting::emit(std::string_view event, const vx_core::json::Value& payload) {
  vx_core::json::Value copy = payload;
  pending::redact_json(copy);
  inner_->emit(event, copy);
}

}  // namespace vx_app
