// Adding videos: dropped files and folders become queued jobs.

#include <algorithm>
#include <limits>
#include <map>

#include "vx_app/app_core.hpp"
#include "vx_app/settings.hpp"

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
  for (const auto& s : report.skipped) {
    skipped.emplace_back(vx_core::json::Object{
        {"path", Value(s.path)}, {"reason", Value(s.reason)}, {"cloud", Value(s.cloud)}});
  }
  return Value(vx_core::json::Object{{"added", Value(std::move(added))},
                                     {"skipped", Value(std::move(skipped))}});
}

std::expected<void, AppError> AppCore::options_for_new(std::int64_t id) {
  auto stored = db_.setting("new_video_defaults");
  if (!stored) return std::unexpected(AppError::database(stored.error()));
  std::string options;
  if (*stored && !(*stored)->empty()) {
    auto parsed = settings::VideoOptions::parse(**stored);
    if (!parsed) return std::unexpected(AppError::message("the new-video defaults didn't parse"));
    options = parsed->json();
  } else {
    auto loaded = settings::Settings::load(db_);
    if (!loaded) return std::unexpected(loaded.error());
    options = settings::VideoOptions::of(*loaded).json();
  }
  if (auto r = db_.set_options(id, options); !r) {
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
