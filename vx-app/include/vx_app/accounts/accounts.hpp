#pragma once
// What the interface is told about the user's account: where it stands,
// the outcome of a step of a sign-in, code or password flow with what to ask
// next, and the ways of signing in. Written compactly with camelCase keys in
// declaration order, every key present.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vx_app::accounts {

struct AccountState {
  bool available = false;  // the accounts service has a server configuration
  bool signed_in = false;
  bool offline = false;
  std::optional<std::string> user_id;
  std::optional<std::string> email;
  std::vector<std::string> providers;
  std::optional<std::string> notice;       // reported once
  std::optional<std::string> last_method;  // "email" or a provider's name
  friend bool operator==(const AccountState&, const AccountState&) = default;
};

// What the interface must ask for next.
struct EnterCode {
  std::string kind;  // the code's purpose ("signup", "recovery", ...)
  std::string email;
  friend bool operator==(const EnterCode&, const EnterCode&) = default;
};
struct EnterEmailChangeCodes {
  std::string current_email;
  std::string new_email;
  friend bool operator==(const EnterEmailChangeCodes&, const EnterEmailChangeCodes&) = default;
};
struct NewPassword {
  friend bool operator==(const NewPassword&, const NewPassword&) = default;
};
using NextStep = std::variant<EnterCode, EnterEmailChangeCodes, NewPassword>;

struct AccountOutcome {
  AccountState state;
  std::optional<NextStep> next;  // none: the flow needs nothing more
  friend bool operator==(const AccountOutcome&, const AccountOutcome&) = default;
};

struct SignInMethod {
  std::string provider;  // "email", "google" or "apple"
  bool linked = false;
  std::optional<std::string> email;
  friend bool operator==(const SignInMethod&, const SignInMethod&) = default;
};

}  // namespace vx_app::accounts
