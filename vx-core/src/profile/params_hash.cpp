// The fingerprint: BLAKE3 over the profile's compact JSON text, fields in
// declared order, floats in the shortest digits of their own width and
// exponents with their sign. Every byte of that text keys cached results.

#include <blake3.h>

#include <cstdio>
#include <cstdlib>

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
  const std::string text = params_json();
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, text.data(), text.size());
  unsigned char digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&h, digest, sizeof digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xF];
  }
  return hex;
}

}  // namespace vx_core::profile
