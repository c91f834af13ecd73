#pragma once
// The AI service numbers the words it is given; an answer that names a word
// beyond them was made for another video or is garbled, and is refused by
// every plan that reads one.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vx_jobs::detail {

// "The {plan} names word {word} as {where}, but the video has {count} words."
// when `word` is not below `count`.
std::expected<void, std::string> word_within(std::string_view plan, std::size_t word,
                                             std::size_t count, std::string_view where);

}  // namespace vx_jobs::detail
