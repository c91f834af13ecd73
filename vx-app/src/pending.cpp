#include "pending.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "vx_core/redact.hpp"

namespace vx_app::pending {

std::string redact_public(std::string_view text) {
  return vx_core::redact::public_text(text);
}
std::string redact_public_quiet(std::string_view text) {
  return vx_core::redact::public_quiet(text);
}
void redact_json(vx_core::json::Value& value) {
  vx_core::redact::redact_json(value);
}

namespace {

// A failure of ffmpeg, ffprobe or another child tool, in plain words; none
// when the text does not read like one.
std::optional<std::string> tool_failure(std::string_view text) {
  constexpr std::string_view kSigns[] = {
      "ffmpeg exited",    "ffprobe exited",      "exit status:",       " @ 0x",
      "stderr:",          "Error while parsing", "Error initializing", "Cannot allocate memory",
      "Invalid argument", "Conversion failed"};
  if (std::none_of(std::begin(kSigns), std::end(kSigns),
                   [&](std::string_view s) { return text.find(s) != std::string_view::npos; }))
    return std::nullopt;
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto has = [&](std::string_view s) { return lower.find(s) != std::string::npos; };
  if (has("[preview]") || has("edited preview") || has("the preview's"))
    return "The edited preview couldn't be made. Try again; if it keeps happening, the details "
           "are in the log.";
  if (has("[export") || has("[render"))
    return "The export couldn't be made. Try again; if it keeps happening, the details are in the "
           "log.";
  if (has("caption"))
    return "The captions couldn't be drawn. Try again; if it keeps happening, the details are in "
           "the log.";
  return "Something went wrong while working on this video. Try again; if it keeps happening, "
         "the details are in the log.";
}

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string shown_message(std::string_view stored) {
  if (auto plain = tool_failure(stored)) return *plain;
  if (vx_core::redact::names_an_app_file(stored)) {
    if (stored.find("reading cache") != std::string_view::npos &&
        stored.find("No such file") != std::string_view::npos)
      return "This video's analysis was missing, so it's being analyzed again. This is free, and "
             "your edits are kept.";
    std::string shown = vx_core::redact::without_app_paths(stored);
    std::string_view rest = shown;
    if (rest.starts_with("[")) {
      const auto close = rest.find(']');
      rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    }
    rest = trimmed(rest);
    while (rest.starts_with(":")) rest.remove_prefix(1);
    if (trimmed(rest).empty())
      return "Morvane couldn't use one of its own files. The details are in the log.";
    return shown;
  }
  return vx_core::redact::without_paths(stored).str();
}

}  // namespace vx_app::pending
