#pragma once
// Words of a transcript as the job modules compare them: lower case, and
// without the punctuation around them.

#include <string>
#include <string_view>

namespace vx_jobs::detail {

// `word` in lower case without its leading and trailing characters that are
// neither letters nor digits nor one of `also_keep` (ASCII). Letters and
// digits beyond ASCII count as such; upper case is folded for ASCII and
// Latin-1 letters.
std::string bare_word(std::string_view word, std::string_view also_keep = {});

}  // namespace vx_jobs::detail
