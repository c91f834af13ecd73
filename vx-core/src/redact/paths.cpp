// File names and paths in texts shown to the user: finding them, cutting
// them to their last component and leaving out those into the application's
// own folders.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "redact/patterns.hpp"
#include "vx_core/redact.hpp"

namespace vx_core::redact {
namespace {

// Characters after which a "/" (or "~/") begins a path: a path glued to a
// word, or after a colon as in a URL, is not one.
bool opens_path(char before) {
  return std::string_view("\t\n \"'(=[{").find(before) != std::string_view::npos;
}

// A path runs up to a quotation mark, apostrophe, closing bracket, line feed
// or ": "; spaces belong to it, since folder and file names hold them.
std::size_t path_end(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (std::string_view("\"')]\n").find(c) != std::string_view::npos) return i;
    if (c == ':' && i + 1 < text.size() && text[i + 1] == ' ') return i;
  }
  return text.size();
}

void add_path_spans(std::string_view text, std::vector<Span>& spans) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    bool starts = (c == '/' || (c == '~' && i + 1 < text.size() && text[i + 1] == '/')) &&
                  (i == 0 || opens_path(text[i - 1]));
    if (!starts) {
      ++i;
      continue;
    }
    std::size_t end = path_end(text, i + 1);
    spans.push_back({i, end});
    i = end;
  }
}

std::string_view span_text(std::string_view text, Span s) {
  return text.substr(s.start, s.end - s.start);
}

bool names_app_folder(std::string_view span) {
  return std::any_of(detail::kAppFolders.begin(), detail::kAppFolders.end(),
                     [&](std::string_view piece) { return span.find(piece) != span.npos; });
}

// The last component of a path: what follows its last "/" once trailing
// slashes are gone.
std::string_view last_component(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return slash == path.npos ? path : path.substr(slash + 1);
}

// The code point of the UTF-8 sequence [at, at + len), or -1 when it is not
// one well-formed character.
long decode(std::string_view s, std::size_t at, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  std::size_t need = b(0) < 0x80 ? 1 : b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC0 ? 2 : 0;
  if (need != len) return -1;
  if (len == 1) return b(0);
  long cp = b(0) & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp < kLeast[len] ? -1 : cp;
}

bool is_white_space(long cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::size_t sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Removes Unicode white space from both ends; bytes that are not valid UTF-8
// are not white space.
std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    auto len = std::min(sequence_length(static_cast<unsigned char>(s[0])), s.size());
    if (!is_white_space(decode(s, 0, len))) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    if (!is_white_space(decode(s, start, s.size() - start))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace

std::vector<Span> name_spans(std::string_view text) {
  std::vector<Span> spans;
  detail::Match m;
  if (detail::leading_file_name().find(text, 0, m)) spans.push_back({0, m.end() - 1});
  add_path_spans(text, spans);
  for (std::size_t from = 0; detail::file_name().find(text, from, m); from = m.end())
    spans.push_back({m.start(), m.end()});

  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.start < b.start; });
  std::vector<Span> merged;
  for (auto s : spans) {
    if (!merged.empty() && s.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, s.end);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

Text without_paths(std::string_view text) {
  auto spans = name_spans(text);
  std::erase_if(spans,
                [&](Span s) { return span_text(text, s).find('/') == std::string_view::npos; });
  if (spans.empty()) return Text(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto s : spans) {
    out.append(text, copied, s.start - copied);
    out += last_component(span_text(text, s));
    copied = s.end;
  }
  out.append(text, copied);
  return Text(std::move(out));
}

bool names_an_app_file(std::string_view text) {
  auto spans = name_spans(text);
  return std::any_of(spans.begin(), spans.end(),
                     [&](Span s) { return names_app_folder(span_text(text, s)); });
}

std::string without_app_paths(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t copied = 0;
  for (auto s : name_spans(text)) {
    if (!names_app_folder(span_text(text, s))) continue;
    if (s.start > copied) kept.append(text, copied, s.start - copied);
    copied = std::max(copied, s.end);
    if (text.substr(copied).starts_with(": ")) copied += 2;
  }
  if (copied < text.size()) kept.append(text, copied);
  return std::move(without_paths(trim(kept))).str();
}

}  // namespace vx_core::redact
