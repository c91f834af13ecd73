#include "vx_app/accounts/access.hpp"

#include "vx_app/accounts/secrets.hpp"

namespace vx_app::access {

Access decide(bool local_only, Relay relay, SecretStore* secrets, const Service& service) {
  if (local_only) return {Door::Off, {}, "local-only mode"};
  if (relay == Relay::Attached) return {Door::Relay, "via-worker", std::nullopt};
  if (relay == Relay::Missing) {
    return {Door::Unavailable, {}, "The AI service isn't set up in this version of Morvane."};
  }
  auto key = secrets ? secrets->get(service.entry)
                     : std::expected<std::optional<std::string>, AppError>(std::nullopt);
  if (!key) {
    return {Door::Unavailable,
            {},
            "the keychain couldn't be read (if Morvane was rebuilt or updated while open, quit and "
            "reopen it)"};
  }
  if (!*key) return {Door::Unavailable, {}, std::string(service.not_set_up)};
  return {Door::OwnKey, std::move(**key), std::nullopt};
}

}  // namespace vx_app::access
