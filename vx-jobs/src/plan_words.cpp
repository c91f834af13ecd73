#include "plan_words.hpp"

#include <fmt/format.h>

namespace vx_jobs::detail {

std::expected<void, std::string> word_within(std::string_view plan, std::size_t word,
                                             std::size_t count, std::string_view where) {
  if (word < count) return {};
  return std::unexpected(fmt::format("The {} names word {} as {}, but the video has {} {}.", plan,
                                     word, where, count, count == 1 ? "word" : "words"));
}

}  // namespace vx_jobs::detail
