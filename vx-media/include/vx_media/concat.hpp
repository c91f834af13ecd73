#pragma once
// Join lists for ffmpeg's concat demuxer ("ffconcat version 1.0"). The
// demuxer reads a list line by line and a "file" line's value as one token:
// inside single quotes every byte stands for itself but the quote, which is
// written as '\'' (close, an escaped quote, open again). A carriage return,
// line feed or NUL ends the line wherever it stands, so a path holding one
// could add a directive of its own and is refused. A relative path would be
// taken from the list's own folder, and a name like "concat:..." as a
// protocol, so every path must be absolute.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vx_media::concat {

// One file of a list; the times are already in the list's form (seconds).
struct Entry {
  std::filesystem::path file;
  std::optional<std::string> outpoint;
  std::optional<std::string> inpoint{};
  std::optional<std::string> duration{};
};

// A path as a list's quoted value, byte for byte.
std::string quote(const std::filesystem::path& path);

// Which entry cannot be written, and why.
struct Refused {
  enum class Why { line_break, relative };
  std::size_t entry = 0;
  Why why = Why::line_break;
};

// The list's text: the header, then per entry its "file" line and its
// inpoint, outpoint and duration lines where given.
std::expected<std::string, Refused> list(std::span<const Entry> entries);

}  // namespace vx_media::concat
