#pragma once
// The streaming XML writer of the timeline documents, and the path helpers
// every timeline writer shares: file URLs, percent-encoding, file names and
// stems.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_nle/nle.hpp"

namespace vx_nle::xml {

using Attrs = std::vector<std::pair<std::string_view, std::string>>;

// Appends indented markup, two spaces per level, one element per line.
class Xml {
 public:
  explicit Xml(std::string_view doctype);

  // `end` is ">" for an element with content (the caller closes it) or "/>".
  void open(std::string_view name, const Attrs& attrs, std::string_view end);
  void text(std::string_view name, std::string_view value);
  void text(std::string_view name, std::int64_t value);
  void close(std::string_view name);

  std::string finish() && { return std::move(out_); }

 private:
  void indent();
  std::string out_;
  std::uint32_t depth_ = 0;
};

std::string escape(std::string_view text);

struct FileUrl {
  std::string host;
  std::string path;
  // "file://" with the host, or with `empty_host` in place of none.
  std::string url(std::string_view empty_host = "") const;
};

std::expected<FileUrl, NleError> file_url(std::string_view path);
std::string percent_encode(std::string_view text);
std::string file_name(std::string_view path);
std::string stem(std::string_view path);

}  // namespace vx_nle::xml
