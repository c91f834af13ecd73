#pragma once
// What the AI service's replies cost, and finding one request's answer among
// the results of a message batch.

#include <cstdint>
#include <optional>
#include <string_view>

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

  // Adds each count; a sum that would pass a count's largest value stays at it.
  Usage& operator+=(const Usage& other);
  friend bool operator==(const Usage&, const Usage&) = default;
};

// The usage of one parsed Messages API reply: `calls` 1 and the four counts of
// its "usage" member, each 0 unless it is a non-negative JSON integer.
Usage usage_of_reply(const vx_core::json::Value& reply);

// The first line of a batch's JSON Lines results whose "custom_id" is the
// string `id`; lines that do not parse are passed over. None when no line
// matches.
std::optional<vx_core::json::Value> find_batch_result(std::string_view results,
                                                      std::string_view id);

}  // namespace vx_retake::client
