#include <algorithm>
#include <string_view>

#include "vx_captions/captions.hpp"
#include "vx_jobs/numbers.hpp"
#include "vx_jobs/text.hpp"
#include "vx_captions/word_text.hpp"

namespace vx_jobs::numbers {

Tok Tok::of(std::string_view word) {
  const std::string_view t = vx_jobs::text::trim(word);
  Tok tok{detail::bare_word(t, "'$%"), false};
  if (!t.empty() && std::string_view("?,.!:;").find(t.back()) != std::string_view::npos)
    tok.stop = tok.text != "a.m" && tok.text != "p.m";
  return tok;
}

}  // namespace vx_jobs::numbers

namespace vx_jobs::captions {

std::vector<numbers::Tok> number_tokens(std::span<const std::size_t> positions,
                                        std::span<const std::string> texts) {
  std::vector<numbers::Tok> out;
  out.reserve(positions.size());
  for (std::size_t p : positions) out.push_back(numbers::Tok::of(texts[p]));
  return out;
}

}  // namespace vx_jobs::captions
