#include <algorithm>

#include "vx_core/error.hpp"
#include "vx_export/export.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::export_ {

std::expected<void, std::string> check_without(const Without& without) {
  for (const auto& [job, names] : without) {
    for (const auto& name : names) {
      if (std::find(kLeaveOutParts.begin(), kLeaveOutParts.end(), name) != kLeaveOutParts.end())
        continue;
      std::string only = "[";
      for (auto part : kLeaveOutParts) {
        if (only.size() > 1) only += ", ";
        only += '"';
        only += part;
        only += '"';
      }
      only += ']';
      // The name comes from outside: escaped and cut short, so that no text
      // can forge or flood the message.
      return std::unexpected("an export can't be made without " +
                             vx_core::error::quoted(vx_core::error::clipped(name)) + " (only " +
                             only + ")");
    }
  }
  return {};
}

namespace {

void erase_all(std::string& s, std::string_view what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at))
    s.erase(at, what.size());
}

}  // namespace

std::expected<void, std::string> check_template(std::string_view tmpl) {
  if (tmpl.find("{name}") == std::string_view::npos &&
      tmpl.find("{title}") == std::string_view::npos)
    return std::unexpected("the file name template needs {title} or {name}");
  if (tmpl.find_first_of(std::string_view("/:\\\0", 4)) != std::string_view::npos ||
      text::trim_start(tmpl).starts_with('.'))
    return std::unexpected("the file name template can't contain / \\ or : or start with a dot");
  std::string rest(tmpl);
  for (auto field : {"{title}", "{name}", "{mode}", "{preset}", "{date}"}) erase_all(rest, field);
  if (rest.find_first_of("{}") != std::string::npos)
    return std::unexpected(
        "unknown {\xE2\x80\xA6} field in the file name template; use {title}, {name}, {mode}, "
        "{preset} or {date}");
  return {};
}

}  // namespace vx_jobs::export_
