#pragma once
// The AI service numbers the words it is given; an answer that names a word
// beyond them was made for another video or is garbled, and is refused by
// every plan that reads one.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vx_jobs::detail {

// "The {plan} names word {word} as {where}, but the video has {count} words."
// when `word` is not below `count`.
std::expected<void, std::string> word_within(std::string_view plan, std::size_t word,
                                             std::size_t count, std::string_view where);

// The key of a plan made for one exact word list: the first 32 hexadecimal
// digits of the BLAKE3 digest of `tag` followed, for each word, by one zero
// byte and the word (so that where one word ends and the next begins counts).
std::string words_key(std::string_view tag, std::span<const std::string> words);

}  // namespace vx_jobs::detail
