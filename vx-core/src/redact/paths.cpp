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
#include "vx_core/utf8.hpp"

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
  return std::move(without_paths(utf8::trim(kept))).str();
}

}  // namespace vx_core::redact
