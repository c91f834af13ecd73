#include "vx_app/edits/recorded_edit.hpp"

#include <chrono>
#include <map>
#include <memory>

#include "vx_app/edits/history.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_app::history {

namespace fs = std::filesystem;
namespace json = vx_core::json;

namespace {

// Set while this thread is inside a recorded edit.
thread_local bool inside_edit = false;

struct Inside {
  Inside() { inside_edit = true; }
  ~Inside() { inside_edit = false; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;
};

std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

std::unique_lock<std::recursive_mutex> lock_for_job(std::int64_t id) {
  static std::mutex map_mutex;
  // Locks are never removed: a job's lock may be held while another thread
  // looks it up.
  static std::map<std::int64_t, std::unique_ptr<std::recursive_mutex>> locks;
  std::recursive_mutex* lock = nullptr;
  {
    std::lock_guard guard(map_mutex);
    auto& slot = locks[id];
    if (!slot) slot = std::make_unique<std::recursive_mutex>();
    lock = slot.get();
  }
  return std::unique_lock(*lock);
}

std::optional<json::Value> snapshot(const fs::path& review_dir, std::string_view area) {
  const auto file = store_file(area);
  if (!file || file->empty()) return std::nullopt;
  auto text = vx_core::files::read_all(review_dir / *file);
  if (!text) return std::nullopt;
  auto value = json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::expected<json::Value, AppError> recorded(Emitter& emitter, std::int64_t id,
                                              const fs::path& review_dir, std::string_view area,
                                              const json::Value& op, const Edit& edit) {
  if (inside_edit) return edit();
  const auto job_lock = lock_for_job(id);
  const Mark before = mark_of(snapshot(review_dir, area));
  std::expected<json::Value, AppError> result;
  {
    const Inside inside;
    result = edit();
  }
  if (!result) return result;
  const Mark after = mark_of(snapshot(review_dir, area));
  const auto* name = op.find("op");
  const std::string op_name = name && name->is_string() ? name->as_string() : std::string();
  static std::mutex log_mutex;
  bool changed = false;
  {
    std::lock_guard log_lock(log_mutex);
    Log log = load(review_dir);
    changed =
        update(log, area, action_of(op_name), label(area, op_name, op), before, after, now_ms());
    if (changed) save(review_dir, log);
  }
  if (changed) emitter.emit("history://changed", json::Object{{"job_id", json::Value(id)}});
  return result;
}

}  // namespace vx_app::history
