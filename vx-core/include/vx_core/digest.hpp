#pragma once
// Keys of cached results and fingerprints: BLAKE3 over texts.

#include <initializer_list>
#include <string>
#include <string_view>

namespace vx_core::digest {

// The BLAKE3 digest of the texts one after the other, as 64 lower-case
// hexadecimal digits.
std::string blake3_hex(std::initializer_list<std::string_view> texts);

}  // namespace vx_core::digest
