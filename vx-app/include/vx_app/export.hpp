#pragma once
// Export requests: one task per job, handed from the export command to the
// render workers, and the export driver that a render worker runs for it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_app/cancel.hpp"
#include "vx_app/error.hpp"
#include "vx_core/json_value.hpp"
#include "vx_export/export.hpp"

namespace vx_app {

class AppCore;

// The kinds and their names are the job modules' (vx_jobs/export_json.hpp).
using vx_jobs::export_::ExportKind;

struct ExportTask {
  std::vector<ExportKind> kinds;     // never empty
  std::filesystem::path dest;        // checked and created by the command side
  std::vector<std::string> without;  // parts left out: "explainer", "reel", "motion", "music"
  std::optional<std::string> name;   // trimmed, never blank
  std::int64_t id = 0;
};

// Called by the driver as it works: the kind being made and its fraction.
using ExportProgress = std::function<void(ExportKind, float)>;

// Gathers what one job's export needs and makes it. Returns one outcome per
// output (objects with "kind", "ok", "path", "message", "warnings" and
// "fallback_for"), or the error that stopped the whole export.
class ExportDriver {
 public:
  virtual ~ExportDriver() = default;
  virtual std::expected<std::vector<vx_core::json::Value>, AppError> run(
      AppCore& core, const ExportTask& task, const CancelToken& cancel,
      const ExportProgress& progress) = 0;
};

}  // namespace vx_app
