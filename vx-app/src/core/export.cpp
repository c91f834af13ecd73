// Exports: the command that hands tasks to the render workers, the render
// worker loop, and the run of one task.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/channel.hpp"
#include "core/threads.hpp"
#include "json_text.hpp"
#include "vx_app/app_core.hpp"
#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_export/export.hpp"
#include "vx_export/export_json.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;
using vx_core::json::Value;

constexpr std::string_view kWorkersGone =
    "Exports aren't running (the export worker stopped). Restart the app and export again.";
constexpr std::string_view kCanceledBeforeStart = "The export was canceled before it started.";

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

bool inside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  return vx_core::files::within(fs::weakly_canonical(path, ec), fs::weakly_canonical(root, ec));
}

Value failure_outcome(const std::string& message, Value path) {
  return Value(vx_core::json::Object{{"kind", Value()},
                                     {"ok", Value(false)},
                                     {"message", Value(message)},
                                     {"path", std::move(path)},
                                     {"warnings", Value(vx_core::json::Array{})}});
}

}  // namespace

std::expected<std::vector<std::int64_t>, AppError> AppCore::export_jobs(
    const std::vector<std::int64_t>& ids, const std::vector<ExportKind>& kinds,
    const fs::path& dest, std::optional<std::string_view> name,
    const std::map<std::int64_t, std::vector<std::string>>& without) {
  if (auto checked = vx_jobs::export_::check_without(without); !checked)
    return std::unexpected(AppError::invalid(std::move(checked.error())));
  if (kinds.empty()) return std::unexpected(AppError::invalid("choose at least one export format"));
  std::string trimmed = name ? trim(*name) : std::string();
  if (!trimmed.empty() && ids.size() != 1) {
    return std::unexpected(AppError::invalid(
        "an export name is for one clip; several clips are named by the template"));
  }
  if (inside(dest, config_.cache_root)) {
    return std::unexpected(AppError::invalid("Choose an export folder outside Vantrel's cache."));
  }
  // The user's own folder for the exports: readable by whoever may read them.
  if (auto made = vx_core::files::create_folders(dest, vx_core::files::Reach::everyone); !made) {
    return std::unexpected(
        AppError::message(fmt::format("creating {}: {}", dest.string(), made.error().detail)));
  }
  std::shared_ptr<ExportChannel> tx;
  {
    std::lock_guard lock(export_tx_mutex_);
    tx = export_tx_;
  }
  if (!tx) return std::unexpected(AppError::invalid("exports are not running"));

  std::vector<std::int64_t> started;
  for (std::int64_t id : ids) {
    auto moved = db_.start_render(id, dest.string());
    if (!moved) return std::unexpected(AppError::database(moved.error()));
    if (!*moved) continue;
    emit_job(id);
    ExportTask task{kinds, dest, {}, std::nullopt, id};
    if (auto it = without.find(id); it != without.end()) task.without = it->second;
    if (!trimmed.empty()) task.name = trimmed;
    // The export's cancel flag exists from now on, so that an export still
    // waiting for a render worker can be cancelled too.
    register_cancel(id);
    if (!tx->send(task)) {
      fail_export(task, std::string(kWorkersGone));
      return std::unexpected(AppError::invalid(std::string(kWorkersGone)));
    }
    started.push_back(id);
  }
  if (started.empty()) return std::unexpected(AppError::invalid("no ready files to export"));
  return started;
}

void AppCore::fail_export(const ExportTask& task, const std::string& message) {
  vx_core::log::emit(vx_core::log::Level::Error, "vx_app", "export failed: " + message,
                     {{"job", std::to_string(task.id)}});
  drop_cancel(task.id);
  Value record(vx_core::json::Object{{"dest", Value(task.dest.string())},
                                     {"outcomes", Value(vx_core::json::Array{failure_outcome(
                                                      message, Value(task.dest.string()))})}});
  (void)db_.finish_render(task.id, false, record);
  emitter_->emit("export://done",
                 Value(vx_core::json::Object{{"job_id", Value(task.id)}, {"ok", Value(false)}}));
  emit_job(task.id);
}

void AppCore::render_loop(std::stop_token stop, ExportChannel& channel) {
  while (auto task = channel.recv(stop)) {
    try {
      // Clips of a long video are small: they run beside the one ordinary
      // export that holds the render lock.
      auto row = db_.get(task->id);
      bool clip = row && *row && (*row)->clip_of;
      std::unique_lock<std::mutex> hold;
      if (!clip) hold = std::unique_lock(*render_lock_);
      run_export(*task);
    } catch (...) {
      try {
        fail_export(*task, "The export stopped on an internal error (" +
                               panic_text(std::current_exception()) +
                               "). Nothing was written; try again, and if it happens again, tell "
                               "us.");
      } catch (...) {
        // Even the report failed; the worker goes on with the next task.
      }
    }
  }
}

void AppCore::run_export(const ExportTask& task) {
  // The command side registered the flag when it sent the task; a cancel
  // that came while the task waited is seen here.
  auto registered = find_cancel(task.id);
  CancelToken token = registered ? *registered : register_cancel(task.id);
  auto span = vx_core::timing::span("export");

  const std::size_t count = std::max<std::size_t>(task.kinds.size(), 1);
  auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  ExportProgress progress = [&](ExportKind kind, float fraction) {
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(150) && fraction < 1.0f) return;
    last = now;
    auto it = std::find(task.kinds.begin(), task.kinds.end(), kind);
    std::size_t position = it == task.kinds.end() ? 0 : it - task.kinds.begin();
    double total = (static_cast<double>(position) + fraction) / static_cast<double>(count);
    (void)db_.set_progress(task.id, total);
    emitter_->emit(
        "export://progress",
        Value(vx_core::json::Object{
            {"job_id", Value(task.id)},
            {"kind", Value(vx_core::record::name_of(kind))},
            {"pct", std::isfinite(fraction) ? Value(json_text::widen(fraction)) : Value()},
            {"total_pct", Value(total)}}));
  };

  std::expected<std::vector<Value>, AppError> result =
      token.is_cancelled() ? std::unexpected(AppError::message(std::string(kCanceledBeforeStart)))
                           : config_.exporter->run(*this, task, token, progress);

  drop_cancel(task.id);
  bool ok = false;
  Value outcomes;
  if (result) {
    ok = std::all_of(result->begin(), result->end(), [](const Value& o) {
      const Value* v = o.find("ok");
      return v && v->is_bool() && v->as_bool();
    });
    outcomes = Value(vx_core::json::Array(result->begin(), result->end()));
  } else {
    outcomes = Value(vx_core::json::Array{failure_outcome(result.error().text(), Value())});
  }
  Value record(vx_core::json::Object{{"dest", Value(task.dest.string())},
                                     {"outcomes", std::move(outcomes)}});
  (void)db_.finish_render(task.id, ok, record);
  emitter_->emit("export://done",
                 Value(vx_core::json::Object{{"job_id", Value(task.id)}, {"ok", Value(ok)}}));
  emit_job(task.id);
}

}  // namespace vx_app
