#pragma once
// A recording emitter and stand-in stages for the application core's tests.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "vx_app/app_core.hpp"

namespace vx_app::testing {

using vx_core::json::Value;

struct Event {
  std::string name;
  Value payload;
};

class RecordingEmitter final : public Emitter {
 public:
  void emit(std::string_view event, const Value& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), payload});
    }
    cv_.notify_all();
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> named(std::string_view name) const {
    std::vector<Event> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // Waits until `pred` holds over the events, at most `limit`: long enough
  // for a loaded machine, since only a test that is failing reaches it.
  bool wait(const std::function<bool(const std::vector<Event>&)>& pred,
            std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return pred(events_); });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Waits for the render worker's "export://done". A real render takes
  // seconds on an idle machine and minutes when many tests share two busy
  // cores; only a render that hangs should reach the limit.
  bool wait_export_done(std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    return wait(
        [](const std::vector<Event>& events) {
          return std::any_of(events.begin(), events.end(),
                             [](const Event& e) { return e.name == "export://done"; });
        },
        limit);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The state carried by a "job://state" event.
inline std::string state_of(const Event& e) {
  const Value* job = e.payload.find("job");
  const Value* state = job ? job->find("state") : nullptr;
  return state && state->is_string() ? state->as_string() : "";
}
inline std::int64_t job_of(const Event& e) {
  const Value* job = e.payload.find("job");
  const Value* id = job ? job->find("id") : e.payload.find("job_id");
  return id && id->kind() == Value::Kind::PosInt ? static_cast<std::int64_t>(id->as_pos_int()) : -1;
}

// Stages that report like the real ones and behave by the file's name:
// "fail-<stage>" fails at that stage, "panic-<stage>" throws there, "block"
// waits in acoustic until the job is cancelled.
class StandInStages final : public run::Stages {
 public:
  explicit StandInStages(std::filesystem::path cache_root) : cache_root_(std::move(cache_root)) {}

  std::atomic<int> analyses{0};
  std::atomic<int> prefetches{0};
  std::atomic<int> plans{0};
  std::atomic<bool> started_blocking{false};
  std::atomic<int> flagged{1};
  std::mutex thread_names_mutex;
  std::vector<std::string> thread_names;
  std::vector<std::string> os_thread_names;  // as the kernel keeps them
  std::vector<std::string> analysed;         // the paths, in the order their analysis began

  std::expected<void, run::JobError> combine(const std::string&, const CancelToken&,
                                             StageHook&) override {
    return {};
  }
  std::expected<void, run::JobError> photos(const std::string&, StageHook&) override { return {}; }

  std::expected<run::Analysis, run::JobError> analyze(
      const std::string& path, const CancelToken& cancel, StageHook& hook,
      const run::EarlyTranscriptHook& early) override {
    ++analyses;
    {
      std::lock_guard lock(thread_names_mutex);
      thread_names.push_back(thread_name());
      char os_name[16] = {};
      pthread_getname_np(pthread_self(), os_name, sizeof os_name);
      os_thread_names.push_back(os_name);
      analysed.push_back(path);
    }
    run::Analysis a;
    a.media_path = path;
    a.blake3 = "b3-" + std::to_string(std::hash<std::string>{}(path));
    a.job_dir = cache_root_ / "jobs" / a.blake3;
    std::filesystem::create_directories(a.job_dir);
    a.warnings = {"analysis warning"};
    for (const char* stage : {"probing", "extracting"}) {
      if (auto r = step(path, stage, hook); !r) return std::unexpected(r.error());
    }
    early(a.job_dir, 16000);
    if (path.find("block") != std::string::npos) {
      hook("acoustic", 0.0f);
      started_blocking = true;
      while (!cancel.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (auto r = step(path, "acoustic", hook); !r) return std::unexpected(r.error());
    return a;
  }

  std::expected<run::Transcription, run::JobError> transcribe(const run::Analysis& a,
                                                              const CancelToken&, StageHook& hook,
                                                              bool, std::int64_t) override {
    for (const char* stage : {"transcribing", "merging"}) {
      if (auto r = step(a.media_path, stage, hook); !r) return std::unexpected(r.error());
    }
    return run::Transcription{transcript_warnings, nullptr};
  }

  std::expected<run::RetakeOutcome, run::JobError> retake(const run::Analysis& a,
                                                          const run::Transcription&,
                                                          const CancelToken&, StageHook& hook,
                                                          bool serial,
                                                          const run::PlanStep& plan_step) override {
    if (auto r = step(a.media_path, "retake", hook); !r) return std::unexpected(r.error());
    run::RetakeOutcome out{"Title of " + std::filesystem::path(a.media_path).stem().string(), {}};
    if (!serial) out.plan = plan_step();
    return out;
  }

  run::PlanResult plan(const run::Analysis& a, std::uint32_t pause_ms) override {
    ++plans;
    last_pause_ms = pause_ms;
    if (a.media_path.find("fail-planning") != std::string::npos) {
      return std::unexpected(run::JobError{"[planning] " + a.media_path + ": no keeps"});
    }
    run::Planned p;
    p.warnings = {"plan warning"};
    p.seams = {run::SeamStatus::Ok, run::SeamStatus::Flagged, run::SeamStatus::Extended};
    for (int i = 1; i < flagged; ++i) p.seams.push_back(run::SeamStatus::Flagged);
    return p;
  }
  std::atomic<std::uint32_t> last_pause_ms{0};

  void prefetch_transcript(const std::filesystem::path&, std::uint32_t, const CancelToken&,
                           std::int64_t) override {
    ++prefetches;
  }

  Value summary(const run::RunOutput& out) override {
    vx_core::json::Array warnings;
    for (const auto& w : out.analysis.warnings) warnings.emplace_back(w);
    return Value(vx_core::json::Object{{"warnings", Value(std::move(warnings))}});
  }

  std::optional<std::string> run_clip(const db::JobRow& row, const CancelToken&) override {
    if (row.name.find("fail") != std::string::npos) return "Its long video was removed.";
    return std::nullopt;
  }

  std::vector<std::string> transcript_warnings{"transcript warning"};  // set before the run
  std::atomic<int> warm_ups{0};
  std::atomic<int> faces{0};
  std::mutex calls_mutex;
  std::vector<std::int64_t> prepared;                        // jobs whose review extras were made
  std::vector<std::int64_t> continued;                       // projects told to go on
  std::vector<std::pair<std::int64_t, std::string>> styles;  // styles started
  std::function<std::optional<Value>(const db::JobRow&)> stale_answer;
  // A style start that sets the job's sounds off, as a look may.
  std::function<void(std::int64_t)> on_style;

  void warm_recogniser() override { ++warm_ups; }
  void start_faces(const run::Analysis&) override { ++faces; }
  void prepare_review(std::int64_t id, const run::Analysis&) override {
    std::lock_guard lock(calls_mutex);
    prepared.push_back(id);
  }
  void continue_project(std::int64_t project) override {
    std::lock_guard lock(calls_mutex);
    continued.push_back(project);
  }
  std::expected<void, std::string> start_style(std::int64_t id, const std::string& style) override {
    if (style == "broken") return std::unexpected("the look's files are missing");
    {
      std::lock_guard lock(calls_mutex);
      styles.emplace_back(id, style);
    }
    if (on_style) on_style(id);
    return {};
  }
  std::optional<Value> stale(const db::JobRow& row) override {
    return stale_answer ? stale_answer(row) : std::nullopt;
  }
  template <class T>
  std::vector<T> copy(const std::vector<T>& list) {
    std::lock_guard lock(calls_mutex);
    return list;
  }

 private:
  std::expected<void, run::JobError> step(const std::string& path, const std::string& stage,
                                          StageHook& hook) {
    hook(stage, 0.0f);
    if (path.find("panic-" + stage) != std::string::npos) {
      throw std::runtime_error("stand-in stage broke in " + stage);
    }
    if (path.find("fail-" + stage) != std::string::npos) {
      return std::unexpected(run::JobError{"[" + stage + "] " + path + ": it failed"});
    }
    hook(stage, 0.5f);
    hook(stage, 1.0f);
    return {};
  }

  std::filesystem::path cache_root_;
};

// An export driver whose behaviour the test sets.
class StandInExporter final : public ExportDriver {
 public:
  std::function<std::expected<std::vector<Value>, AppError>(const ExportTask&, const CancelToken&,
                                                            const ExportProgress&)>
      body;
  std::atomic<int> runs{0};

  std::expected<std::vector<Value>, AppError> run(AppCore&, const ExportTask& task,
                                                  const CancelToken& cancel,
                                                  const ExportProgress& progress) override {
    ++runs;
    return body(task, cancel, progress);
  }
};

inline Value ok_outcome(std::string_view kind, std::string path) {
  return Value(vx_core::json::Object{{"kind", Value(kind)},
                                     {"ok", Value(true)},
                                     {"path", Value(std::move(path))},
                                     {"message", Value()},
                                     {"warnings", Value(vx_core::json::Array{})}});
}

inline CoreConfig config_in(const std::filesystem::path& db_path,
                            const std::filesystem::path& cache_root) {
  CoreConfig config;
  config.db_path = db_path;
  config.cache_root = cache_root;
  return config;
}

// A core's tests: adding jobs straight to its store and reading them back.
class CoreTest : public ::testing::Test {
 protected:
  std::int64_t add(const std::string& path) {
    auto id = core_->db().insert(path, path, path, 1);
    EXPECT_TRUE(id && *id);
    return **id;
  }
  db::JobRow row(std::int64_t id) { return **core_->db().get(id); }
  bool settled(std::int64_t id) {
    auto s = row(id).state;
    return s == "ready_for_review" || s == "failed" || s == "cancelled" || s == "done";
  }

  std::shared_ptr<AppCore> core_;
};

// Polls until `pred` holds, at most `limit` (as generous as the emitter's).
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace vx_app::testing
