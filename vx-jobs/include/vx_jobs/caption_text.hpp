#pragma once
// Unicode rules of caption words: which characters are letters and digits,
// and full case mapping (one character may become several).

#include <cstddef>
#include <string>
#include <string_view>

namespace vx_jobs::caption_text {

bool is_alphanumeric(char32_t c);
bool is_alphabetic(char32_t c);
std::string lower(std::string_view text);
std::string upper(std::string_view text);
// The text from its first to its last character that `keep` accepts.
std::string_view trim_to(std::string_view text, bool (*keep)(char32_t));
// The text from its first to its last letter or digit.
std::string_view trim_to_alphanumeric(std::string_view text);
// Letters and digits only, each lower-cased.
void append_folded(std::string_view text, std::string& out);

}  // namespace vx_jobs::caption_text
