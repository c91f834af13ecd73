#pragma once
// Which videos' recorded AI answers may be replayed in this run. A video's
// recordings are replayed only after `restore` (an automatic re-analysis
// that the user did not ask for); every request the user makes for a new
// result marks the video `fresh`, so that the services are asked again.

#include <string_view>

namespace vx_app::answers {

// An answer key: at least 64 characters, the first 64 hexadecimal digits,
// and no "/", "\" or ".". Any other text is never replayed.
bool valid_key(std::string_view key);

void restore(std::string_view key);
void fresh(std::string_view key);
bool replayable(std::string_view key);

}  // namespace vx_app::answers
