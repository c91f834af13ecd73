// The interface's commands that stop a job or run it again.

#include <fmt/format.h>

#include <array>
#include <filesystem>

#include "vx_app/app_core.hpp"
#include "vx_core/error.hpp"

namespace vx_app {
namespace {

namespace fs = std::filesystem;

struct StageFolder {
  std::string_view stage;
  std::string_view folder;  // empty: the stage keeps its result in another's folder
};

// Pipeline order, with the folder that holds each stage's results.
constexpr std::array<StageFolder, 8> kStages = {{
    {"probing", "probe"},
    {"extracting", "extract"},
    {"acoustic", "acoustic"},
    {"transcribing", "transcribe"},
    {"merging", ""},
    {"retake", "retake"},
    {"planning", "plan"},
    {"verifying", "plan"},
}};

bool retryable(std::string_view state) {
  return state == "failed" || state == "cancelled" || state == "ready_for_review" ||
         state == "done";
}

}  // namespace

std::expected<void, AppError> AppCore::cancel_job(std::int64_t id) {
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  if (row->state == "rendering") {
    // The export run sees the flag, stops and returns the row to review.
    if (auto token = find_cancel(id)) token->cancel();
    return {};
  }
  auto changed = db_.cancel(id);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) {
    return std::unexpected(AppError::message("only queued or running jobs can be canceled"));
  }
  if (auto token = find_cancel(id)) token->cancel();
  emit_job(id);
  return {};
}

std::expected<void, AppError> AppCore::retry_job(std::int64_t id,
                                                 std::optional<std::string_view> from_stage) {
  fresh_answers(id);
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  std::size_t first = kStages.size();
  if (from_stage) {
    auto it = std::find_if(kStages.begin(), kStages.end(),
                           [&](const StageFolder& s) { return s.stage == *from_stage; });
    if (it == kStages.end()) {
      std::string names;
      for (const auto& s : kStages) {
        names += names.empty() ? "" : ", ";
        names += vx_core::error::quoted(s.stage);
      }
      return std::unexpected(AppError::message(
          fmt::format("unknown stage {}; expected one of [{}]",
                      vx_core::error::quoted(vx_core::error::clipped(*from_stage)), names)));
    }
    first = static_cast<std::size_t>(it - kStages.begin());
  }
  // The state is checked before any stage folder goes: a job that is running
  // keeps its files.
  const auto refused = [] {
    return AppError::message("only failed, canceled or finished jobs can be retried");
  };
  if (!retryable(row->state)) return std::unexpected(refused());
  if (from_stage && row->blake3) {
    std::lock_guard lock(cache_lock_);
    fs::path dir = config_.cache_root / "jobs" / *row->blake3;
    std::error_code ec;
    for (std::size_t i = first; i < kStages.size(); ++i) {
      if (!kStages[i].folder.empty()) fs::remove_all(dir / kStages[i].folder, ec);
    }
    if (*from_stage == "merging") fs::remove(dir / "transcribe" / "transcript.json", ec);
  }
  auto changed = db_.requeue(id);
  if (!changed) return std::unexpected(AppError::database(changed.error()));
  if (!*changed) return std::unexpected(refused());
  emit_job(id);
  wake_workers();
  return {};
}

}  // namespace vx_app
