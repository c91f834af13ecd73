#include "vx_nle/xml.hpp"

#include <fmt/format.h>

namespace vx_nle::xml {

Xml::Xml(std::string_view doctype) {
  out_.reserve(8192);
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE ";
  out_ += doctype;
  out_ += ">\n";
}

void Xml::indent() {
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void Xml::open(std::string_view name, const Attrs& attrs, std::string_view end) {
  indent();
  out_ += '<';
  out_ += name;
  for (const auto& [key, value] : attrs) {
    out_ += ' ';
    out_ += key;
    out_ += "=\"";
    out_ += escape(value);
    out_ += '"';
  }
  out_ += end;
  out_ += '\n';
  if (end == ">") ++depth_;
}

void Xml::text(std::string_view name, std::string_view value) {
  indent();
  out_ += fmt::format("<{}>{}</{}>\n", name, escape(value), name);
}

void Xml::text(std::string_view name, std::int64_t value) {
  text(name, fmt::format("{}", value));
}

void Xml::close(std::string_view name) {
  --depth_;
  indent();
  out_ += fmt::format("</{}>\n", name);
}

std::string escape(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        if (c < 0x20) {
          out += kReplacement;
        } else if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                   (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
          // U+FFFE and U+FFFF may not appear in an XML document.
          out += kReplacement;
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string FileUrl::url(std::string_view empty_host) const {
  return fmt::format("file://{}{}", host.empty() ? empty_host : std::string_view(host), path);
}

std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
    if (plain)
      out += ch;
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

namespace {

std::string forward_slashes(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::expected<FileUrl, NleError> file_url(std::string_view path) {
  if (path.size() >= 2 &&
      ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/'))) {
    std::string rest = forward_slashes(path.substr(2));
    auto slash = rest.find('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < rest.size())
      return FileUrl{percent_encode(std::string_view(rest).substr(0, slash)),
                     "/" + percent_encode(std::string_view(rest).substr(slash + 1))};
    return std::unexpected(NleError::bad_media_url(std::string(path)));
  }
  if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/'))
    return FileUrl{"", fmt::format("/{}/{}", path.substr(0, 2),
                                   percent_encode(forward_slashes(path.substr(3))))};
  if (!path.empty() && path[0] == '/') return FileUrl{"", percent_encode(path)};
  return std::unexpected(NleError::bad_media_url(std::string(path)));
}

std::string file_name(std::string_view path) {
  auto sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string stem(std::string_view path) {
  std::string name = file_name(path);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace vx_nle::xml
