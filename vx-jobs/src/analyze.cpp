#include "vx_jobs/analyze.hpp"

#include "vx_jobs/analyze_json.hpp"

namespace vx_jobs::analyze {
using namespace vx_core::record;

std::string JobError::message() const {
  if (const auto* m = std::get_if<Message>(&kind_)) {
    return "[" + m->stage + "] " + m->path.string() + ": " + m->text;
  }
  const auto& c = std::get<Cause>(kind_);
  return "[" + c.stage + "] " + c.path.string() + ": " + c.what + ": " + c.error;
}

std::filesystem::path extract_report_path(const std::filesystem::path& job_folder) {
  return job_folder / "extract" / "extract.json";
}

}  // namespace vx_jobs::analyze
