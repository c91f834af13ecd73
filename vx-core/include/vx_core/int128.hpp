#pragma once
// Helpers for the 128-bit intermediates of exact media time.

#include <cstdint>
#include <string>

namespace vx_core {

// __extension__ keeps -Wpedantic quiet about the GNU 128-bit types.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

inline constexpr i128 kI128Min = static_cast<i128>(static_cast<u128>(1) << 127);
inline constexpr i128 kI64Min = INT64_MIN;
inline constexpr i128 kI64Max = INT64_MAX;

// Decimal text of a signed 128-bit integer.
std::string to_string(i128 v);

}  // namespace vx_core
