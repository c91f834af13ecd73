#pragma once
// Where the core finds the service keys the user saved ("deepgram",
// "anthropic"). The platform's store sits behind it; tests give their own.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vx_app/error.hpp"

namespace vx_app {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The saved key of an entry, none when nothing is saved under it.
  virtual std::expected<std::optional<std::string>, AppError> get(std::string_view name) = 0;
};

}  // namespace vx_app
