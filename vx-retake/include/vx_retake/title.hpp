#pragma once
// The name of a finished clip: its spoken text goes to the AI service, which
// answers a short title; the title is cleaned into title case and must have
// three to seven words.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vx_retake/client.hpp"

namespace vx_retake::title {

// The words that stay lower-case inside a title.
inline constexpr std::array<std::string_view, 20> TITLE_SMALL_WORDS = {
    "a",  "an", "and", "as", "at",  "but", "by", "for", "in", "nor",
    "of", "on", "or",  "so", "the", "to",  "up", "via", "vs", "yet"};

// The title, or an error text.
std::expected<std::string, std::string> generate(const client::AiContext& ai,
                                                 std::string_view text);

// The raw title in title case, or none when it has fewer than 3 or more than
// 7 words once cleaned.
std::optional<std::string> clean_title(std::string_view raw);

}  // namespace vx_retake::title
