// The fingerprint: BLAKE3 over the profile's compact JSON text, fields in
// declared order, floats in the shortest digits of their own width and
// exponents with their sign. Every byte of that text keys cached results.

#include <cstdio>
#include <cstdlib>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/profile/json.hpp"

namespace vx_core::profile {

std::string Profile::params_json() const {
  auto text = json::to_json(*this, record::TextStyle{record::Layout::Compact, true});
  if (!text) {
    // Only a path can fail to write, and a profile holds none.
    std::fprintf(stderr, "profile serializes: %s\n", text.error().text().c_str());
    std::abort();
  }
  return *std::move(text);
}

std::string Profile::params_hash() const {
  return digest::blake3_hex({params_json()});
}

}  // namespace vx_core::profile
