#include "vx_media/concat.hpp"

#include <string_view>

namespace vx_media::concat {

std::string quote(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.native()) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

std::expected<std::string, Refused> list(std::span<const Entry> entries) {
  std::string text = "ffconcat version 1.0\n";
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    if (e.file.native().find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return std::unexpected(Refused{k, Refused::Why::line_break});
    if (!e.file.is_absolute()) return std::unexpected(Refused{k, Refused::Why::relative});
    text += "file " + quote(e.file) + "\n";
    if (e.inpoint) text += "inpoint " + *e.inpoint + "\n";
    if (e.outpoint) text += "outpoint " + *e.outpoint + "\n";
    if (e.duration) text += "duration " + *e.duration + "\n";
  }
  return text;
}

}  // namespace vx_media::concat
