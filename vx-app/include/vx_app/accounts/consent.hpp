#pragma once
// The user's answer to the AI-processing consent.

#include <string>

namespace vx_app::accounts::consent {

struct Consent {
  bool granted = false;
  std::string version;  // the wording of the consent text answered
  std::string at;       // when it was recorded, as the server gives it
  friend bool operator==(const Consent&, const Consent&) = default;
};

}  // namespace vx_app::accounts::consent
