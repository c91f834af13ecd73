#include "vx_jobs/plan_words.hpp"

#include <fmt/format.h>

#include "vx_core/digest.hpp"

namespace vx_jobs::detail {

std::expected<void, std::string> word_within(std::string_view plan, std::size_t word,
                                             std::size_t count, std::string_view where) {
  if (word < count) return {};
  return std::unexpected(fmt::format("The {} names word {} as {}, but the video has {} {}.", plan,
                                     word, where, count, count == 1 ? "word" : "words"));
}

std::string words_key(std::string_view tag, std::span<const std::string> words) {
  std::string text(tag);
  for (const auto& w : words) {
    text.push_back('\0');
    text += w;
  }
  return vx_core::digest::blake3_hex({text}).substr(0, 32);
}

}  // namespace vx_jobs::detail
