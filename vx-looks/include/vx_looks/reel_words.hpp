#pragma once
// The reel's picks from the words of the finished edit: the fallback's hook
// words and the times its scene items land on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_layers/output_word.hpp"
#include "vx_looks/reel.hpp"

namespace vx_jobs::reel {

// The words of the first three seconds, in order, at `sample_rate` output
// steps per second.
std::vector<OutputWord> hook_words(std::span<const OutputWord> words, std::uint32_t sample_rate);

// The texts that are there, in order.
std::vector<std::string> present_texts(std::span<const std::optional<std::string>> entries);

// One timed item per scene item: on its word's time, never before `floor`
// (the scene's start). An item whose word is past the end of `words` falls
// back to `fallback` and carries word id 0.
std::vector<ItemT> timed_items(std::span<const Item> items, std::span<const OutputWord> words,
                               std::int64_t fallback, std::int64_t floor);

}  // namespace vx_jobs::reel
