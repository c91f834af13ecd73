#pragma once
// What the AI service's answers cost: tokens and calls, summed over answers.

#include <cstdint>

#include "vx_core/json_value.hpp"

namespace vx_retake::client {

// Token counts of one reply, or the sum over several, with the number of
// replies they cover. The all-zero record stands for a usage nobody reported.
struct Usage {
  std::uint32_t calls = 0;
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cache_read_input_tokens = 0;
  std::uint64_t cache_creation_input_tokens = 0;

  // The usage of one parsed Messages API reply: `calls` 1 and the four counts
  // of its "usage" member, each 0 unless it is a non-negative JSON integer.
  static Usage from_response(const vx_core::json::Value& reply);

  // Adds each count; a sum that would pass a count's largest value stays at it.
  Usage& operator+=(const Usage& other);
  friend bool operator==(const Usage&, const Usage&) = default;
};

}  // namespace vx_retake::client
