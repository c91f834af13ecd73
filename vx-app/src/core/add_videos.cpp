// Adding videos: dropped files and folders become queued jobs.

#include <algorithm>
#include <limits>
#include <map>

#include "vx_app/app_core.hpp"
#include "vx_app/media/scan_json.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

std::int64_t size_of(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);  // follows links
  if (ec) return 0;
  constexpr auto kMax = static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min<std::uintmax_t>(size, kMax));
}

}  // namespace

Value to_value(const ScanReport& report) {
  vx_core::json::Array added(report.added.begin(), report.added.end());
  vx_core::json::Array skipped;
  // A skipped entry holds no path type, so it always converts; `cloud` is
  // there only when true.
  for (const auto& s : report.skipped) skipped.push_back(*vx_core::json::to_value(s));
  return Value(vx_core::json::Object{{"added", Value(std::move(added))},
                                     {"skipped", Value(std::move(skipped))}});
}

std::expected<void, AppError> AppCore::options_for_new(std::int64_t id) {
  // The caption catalogue is not consulted here: a `caption_style_new` that is
  // set counts.
  auto defaults = settings::new_video_defaults(db_, {});
  if (!defaults) return std::unexpected(defaults.error());
  defaults->logo.reset();
  if (auto r = db_.set_options(id, settings::options_text(*defaults)); !r) {
    return std::unexpected(AppError::database(r.error()));
  }
  return {};
}

std::expected<ScanReport, AppError> AppCore::scan_paths(const std::vector<fs::path>& paths) {
  auto walked = scan::walk(paths);
  emitter_->emit("scan://progress",
                 Value(vx_core::json::Object{
                     {"phase", Value("probing")},
                     {"candidates", Value(static_cast<std::uint64_t>(walked.candidates.size()))}}));
  // Without the tools nothing can be checked, so nothing is added.
  auto confirmed =
      scan::confirm(config_.tools ? scan::ffprobe_streams(*config_.tools) : scan::StreamLister(),
                    walked.candidates);

  // The check's records and "already in the queue" come in candidate order,
  // then the walk's records.
  std::map<std::string, std::size_t> order;
  for (std::size_t i = 0; i < walked.candidates.size(); ++i)
    order[walked.candidates[i].string()] = i;
  std::vector<std::pair<std::size_t, scan::Skipped>> checked;
  for (auto& s : confirmed.skipped) checked.emplace_back(order[s.path], std::move(s));

  ScanReport report;
  for (const auto& file : confirmed.files) {
    std::string text = file.string();
    auto id = db_.insert(text, text, file.filename().string(), size_of(file));
    if (!id) return std::unexpected(AppError::database(id.error()));
    if (!*id) {
      checked.emplace_back(order[text], scan::Skipped{text, "already in the queue", false});
      continue;
    }
    if (auto r = options_for_new(**id); !r) return std::unexpected(r.error());
    report.added.push_back(**id);
    emit_job(**id);
  }
  std::stable_sort(checked.begin(), checked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, skipped] : checked) report.skipped.push_back(std::move(skipped));
  report.skipped.insert(report.skipped.end(), walked.skipped.begin(), walked.skipped.end());
  emitter_->emit("scan://progress",
                 Value(vx_core::json::Object{
                     {"phase", Value("done")},
                     {"added", Value(static_cast<std::uint64_t>(report.added.size()))},
                     {"skipped", Value(static_cast<std::uint64_t>(report.skipped.size()))}}));
  if (!report.added.empty()) wake_workers();
  return report;
}

}  // namespace vx_app
