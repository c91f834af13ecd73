#pragma once
// What the application core asks of the accounts service: whether the user
// is signed in, sending the hear-about answer, and pulling synced settings.
// The accounts service implements it; the core holds it once attached.

#include <expected>
#include <optional>
#include <string_view>

#include "vx_app/error.hpp"
#include "vx_app/accounts/sync.hpp"

namespace vx_app {

class AccountsLink {
 public:
  virtual ~AccountsLink() = default;
  virtual bool signed_in() = 0;
  // Posts the answer; the server's HTTP status, or none when no access
  // token could be had or the request did not complete.
  virtual std::optional<int> hear_about_send(std::string_view source,
                                             std::optional<std::string_view> detail,
                                             std::string_view app_version) = 0;
  virtual std::expected<sync::PullReply, AppError> settings_pull(std::int64_t since) = 0;
};

}  // namespace vx_app
