#pragma once
// How the core tells the interface that something changed: one event name and
// a JSON payload. The window shell supplies the real emitter; tests record.

#include <memory>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_app {

class Emitter {
 public:
  virtual ~Emitter() = default;
  // May be called from any thread.
  virtual void emit(std::string_view event, const vx_core::json::Value& payload) = 0;
};

// Passes every event on with its payload redacted, so that no secret leaves
// through an event.
class Redacting final : public Emitter {
 public:
  explicit Redacting(std::shared_ptr<Emitter> inner) : inner_(std::move(inner)) {}
  void emit(std::string_view event, const vx_core::json::Value& payload) override;

 private:
  std::shared_ptr<Emitter> inner_;
};

}  // namespace vx_app
