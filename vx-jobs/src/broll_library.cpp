#include "vx_jobs/broll_library.hpp"

namespace vx_jobs::broll_library {

std::string undo_failed_import(const std::filesystem::path& placed, std::string_view text,
                               std::string_view pattern, std::string_view replacement) {
  std::error_code ignored;
  std::filesystem::remove(placed, ignored);
  if (pattern.empty()) return std::string(text);
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(pattern, at);
    out += text.substr(at, hit - at);
    if (hit == std::string_view::npos) return out;
    out += replacement;
    at = hit + pattern.size();
  }
}

}  // namespace vx_jobs::broll_library
