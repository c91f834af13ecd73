#include <cstdio>
#include <cstdlib>

#include "vx_core/error.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/profile/json.hpp"

namespace vx_core::profile {

namespace {

template <class E>
std::string_view described_name(E e) {
  const auto* name = record::kind_of<E>().enumeration->written_name(static_cast<std::int64_t>(e));
  return name ? std::string_view(*name) : std::string_view();
}

}  // namespace

std::string_view name_of(BreathMode m) {
  return described_name(m);
}
std::string_view name_of(CuttingMode m) {
  return described_name(m);
}
std::string_view name_of(RetakePrompt p) {
  return described_name(p);
}
std::string_view name_of(WhisperxModel m) {
  return described_name(m);
}

RetakeParams RetakeParams::with_settings(bool user_trim_opening_okay) const {
  RetakeParams r = *this;
  r.trim_opening_okay = user_trim_opening_okay;
  r.policy = policy || user_trim_opening_okay;
  return r;
}

std::string ProfileError::debug_form() const {
  return "ProfileError(" + error::quoted(text_) + ")";
}

Profile Profile::default_profile() {
  auto p = from_toml(default_toml());
  if (!p) {
    // The text is compiled in and covered by tests; reaching this means the
    // build itself is broken, and no profile could be trusted.
    std::fprintf(stderr, "embedded profiles/default.toml is valid: %s\n",
                 p.error().debug_form().c_str());
    std::abort();
  }
  return *std::move(p);
}

}  // namespace vx_core::profile
