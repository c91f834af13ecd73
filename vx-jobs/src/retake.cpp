#include "vx_jobs/retake.hpp"

#include "vx_jobs/loaders.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_retake/result_json.hpp"

namespace vx_jobs::retake {
using namespace vx_core::record;

std::filesystem::path result_path(const std::filesystem::path& job_folder) {
  return job_folder / "retake" / "result.json";
}

std::optional<RetakeFile> load_retake_in(const std::filesystem::path& job_folder) {
  return loaders::load<RetakeFile>(loaders::rows::retake, result_path(job_folder))
      .value_or(std::nullopt);
}

std::string versions_text(std::string_view prompt_version, bool policy_on) {
  return std::string(prompt_version) + "|last-take-v20+second-sign-v1|rule-engine-v6|" +
         (policy_on ? "policy-v4" : "no-policy");
}

std::optional<std::string> stale_reason_in(const std::filesystem::path& job_folder,
                                           std::string_view current_versions) {
  auto stored = load_retake_in(job_folder);
  if (!stored) return "no retake decisions";
  if (stored->versions == current_versions) return std::nullopt;
  return "retake decisions made by " +
         (stored->versions.empty() ? std::string("an older version") : stored->versions) +
         " (now " + std::string(current_versions) + ")";
}

}  // namespace vx_jobs::retake
