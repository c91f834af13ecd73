#include "vx_jobs/analyze.hpp"

#include "vx_jobs/analyze_json.hpp"

namespace vx_jobs::analyze {
using namespace vx_core::record;

std::filesystem::path extract_report_path(const std::filesystem::path& job_folder) {
  return job_folder / "extract" / "extract.json";
}

}  // namespace vx_jobs::analyze
