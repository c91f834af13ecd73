// The job worker loop: claim the next queued job, run it through its stages,
// record the outcome, tell the interface. An exception escaping a job fails
// that job and the worker goes on.

#include <fmt/format.h>

#include "core/disk.hpp"
#include "core/runtime_side.hpp"
#include "core/threads.hpp"
#include "pending.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_app/recogniser/whisperx_threads.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;
using vx_core::log::Level;

void log_job(Level level, std::string_view message, std::int64_t id,
             std::initializer_list<vx_core::log::Field> more = {}) {
  std::vector<vx_core::log::Field> fields{{"job", std::to_string(id)}};
  fields.insert(fields.end(), more.begin(), more.end());
  vx_core::log::emit(vx_core::log::Event{level, "vx_app", message, fields});
}

void emit_log(Emitter& emitter, std::int64_t id, const std::string& message) {
  emitter.emit("job://log",
               Value(vx_core::json::Object{
                   {"job_id", Value(id)}, {"level", Value("error")}, {"message", Value(message)}}));
}

// The project whose clips state changed: a clips project itself, or the long
// video a clip was cut from.
std::optional<std::int64_t> clips_project(const db::JobRow& row) {
  if (row.kind == "clips") return row.id;
  return row.clip_of;
}

}  // namespace

void AppCore::worker_loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // Nothing that escapes one turn may end the worker: the job itself is
    // caught in run_claimed, and anything else is logged and waited out.
    try {
      auto claimed = db_.claim_next();
      if (!claimed) {
        vx_core::log::emit(
            Level::Error, "vx_app",
            fmt::format("claiming next job: {}", AppError::database(claimed.error()).text()));
        idle_wait(stop);
      } else if (!*claimed) {
        idle_wait(stop);
      } else {
        run_claimed(**claimed);
      }
    } catch (...) {
      vx_core::log::emit(Level::Error, "vx_app",
                         fmt::format("the job stopped on an internal error: {}",
                                     panic_text(std::current_exception())));
    }
  }
}

void AppCore::idle_wait(std::stop_token stop) {
  std::unique_lock lock(queue_mutex_);
  std::uint64_t seen = queue_count_;
  queue_cv_.wait_for(lock, stop, std::chrono::milliseconds(500),
                     [&] { return queue_count_ != seen; });
}

void AppCore::run_claimed(const db::JobRow& row) {
  try {
    if (row.clip_of) {
      run_clip_job(row);
    } else {
      run_analysis(row);
    }
  } catch (...) {
    job_panicked(row, panic_text(std::current_exception()));
  }
}

void AppCore::run_analysis(const db::JobRow& row) {
  const std::int64_t id = row.id;
  CancelToken token = register_cancel(id);
  emit_job(id);
  auto start = std::chrono::steady_clock::now();
  vx_core::timing::set_job(fmt::format("job{}", id));
  bool serial = vx_core::timing::serial_import();

  warm_recogniser(row, serial);

  std::optional<vx_core::timing::Guard> total(
      vx_core::timing::span("import: total (drop to ready)"));
  if (auto low = warn_low_disk("this video's processing")) {
    total.reset();
    drop_cancel(id);
    (void)db_.fail(id, "probing", *low);
    emit_job(id);
    return;
  }
  progress::StageReporter hook(*this, id, token, stage_pause_ms.load(), start);
  run::EarlySlot early;
  auto waiting = std::make_shared<const ai::Waiting>(ai::Waiting{
      [token] { return token.is_cancelled(); },
      [this, id](bool on) {
        set_waiting(id, on ? std::optional<std::string_view>("internet") : std::nullopt);
      }});

  auto result = run::run_job(*this, row.path, token, hook, early, id, serial, waiting);

  set_waiting(id, std::nullopt);
  drop_cancel(id);
  total.reset();

  if (token.is_cancelled()) {
    // The row already says 'cancelled'; whatever the run returned is dropped.
  } else if (!result) {
    std::string message = pending::redact_public(result.error().message);
    log_job(Level::Warn, "job failed", id, {{"stage", hook.last_stage()}});
    emit_log(*emitter_, id, message);
    (void)db_.fail(id, hook.last_stage(), message);
  } else {
    run::RunOutput& out = *result;
    check_recogniser_after(out);
    auto& warnings = out.analysis.warnings;
    warnings.insert(warnings.end(), out.transcription.warnings.begin(),
                    out.transcription.warnings.end());
    warnings.insert(warnings.end(), out.plan_warnings.begin(), out.plan_warnings.end());
    Value summary = config_.stages->summary(out);
    if (!summary.is_object()) summary = Value(vx_core::json::Object{});
    summary.as_object().insert_or_assign("flagged_seams", Value(out.flagged_seams));
    if (auto done = db_.finish(id, out.analysis.blake3, summary); !done) {
      log_job(Level::Error,
              fmt::format("saving result: {}", AppError::database(done.error()).text()), id);
    } else {
      if (auto now = db_.get(id); now && *now && (*now)->kind != "clips" &&
                                  !out.analysis.is_still && !out.analysis.job_dir.empty()) {
        apply_video_options(id, out.analysis.job_dir);
      }
      if (auto now = db_.get(id); now && *now) {
        if (auto project = clips_project(**now)) {
          emitter_->emit("clips://state",
                         Value(vx_core::json::Object{{"project_id", Value(*project)}}));
        }
      }
    }
    if (!out.analysis.job_dir.empty()) cache::touch(out.analysis.job_dir);
    trim_cache(out.analysis.blake3);
  }
  job_ended(row);
}

void AppCore::job_ended(const db::JobRow& claimed) {
  {
    std::lock_guard lock(job_keys_mutex_);
    job_keys_.erase(claimed.id);
  }
  emit_job(claimed.id);
  // The project this video is a part of goes on with its next step.
  if (claimed.part_of) config_.stages->continue_project(*claimed.part_of);
}

void AppCore::warm_recogniser(const db::JobRow& row, bool serial) {
  if (row.blake3 || serial || !config_.fixture_warm_ups.value_or(true)) return;
  auto now = db_.get(row.id);
  if (now && *now && (*now)->kind == "clips") return;
  config_.stages->warm_recogniser();
}

void AppCore::check_recogniser_after(const run::RunOutput& out) {
  const auto& w = out.transcription.warnings;
  const bool skipped = std::any_of(w.begin(), w.end(), [](const std::string& text) {
    return text.find("The second transcriber didn't run") != std::string::npos;
  });
  const auto installer = this->installer();
  if (!installer || !skipped || whisperx_unmanaged) return;
  if (!std::holds_alternative<whisperx_get::Ready>(installer->status())) return;
  const auto side = runtime_side();
  if (!side) return;
  // The check reads the whole runtime from disk; the worker goes on meanwhile.
  keep_thread([installer, side](std::stop_token) { whisperx_threads::check(installer, side); });
}

void AppCore::keep_thread(std::function<void(std::stop_token)> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread([body = std::move(body), done](std::stop_token stop) {
    try {
      body(stop);
    } catch (...) {
      vx_core::log::emit(Level::Error, "vx_app",
                         "a background step stopped: " + panic_text(std::current_exception()));
    }
    *done = true;
  });
  std::lock_guard lock(background_mutex_);
  // Threads that have ended are joined now, so the list stays short.
  std::erase_if(background_, [](const Background& b) { return b.done->load(); });
  background_.push_back({std::move(thread), std::move(done)});
}

void AppCore::run_clip_job(const db::JobRow& row) {
  const std::int64_t id = row.id;
  CancelToken token = register_cancel(id);
  auto message = config_.stages->run_clip(row, token);
  drop_cancel(id);
  if (message) (void)db_.fail(id, "retake", *message);
  emit_job(id);
  if (auto now = db_.get(id); now && *now) {
    if (auto project = clips_project(**now)) {
      emitter_->emit("clips://state",
                     Value(vx_core::json::Object{{"project_id", Value(*project)}}));
    }
  }
}

void AppCore::job_panicked(const db::JobRow& row, const std::string& what) {
  const std::int64_t id = row.id;
  log_job(Level::Error, fmt::format("the job stopped on an internal error: {}", what), id);
  drop_cancel(id);
  set_waiting(id, std::nullopt);
  {
    std::lock_guard lock(job_keys_mutex_);
    job_keys_.erase(id);
  }
  std::string stage = "probing";
  if (auto now = db_.get(id); now && *now && db::is_active_state((*now)->state)) {
    stage = (*now)->state;
  }
  if (auto r = db_.fail_panicked(id, stage); !r) {
    log_job(Level::Error,
            fmt::format("saving the failure: {}", AppError::database(r.error()).text()), id);
  }
  emit_log(*emitter_, id, std::string(db::kInternalErrorMessage));
  emit_job(id);
  if (row.part_of) config_.stages->continue_project(*row.part_of);
}

}  // namespace vx_app
