#include "vx_core/digest.hpp"

#include <blake3.h>

namespace vx_core::digest {

std::string blake3_hex(std::initializer_list<std::string_view> texts) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  for (auto t : texts) blake3_hasher_update(&h, t.data(), t.size());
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

}  // namespace vx_core::digest
