#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::real_corpus {

namespace {
constexpr std::string_view kPlannerTag = "planner-v16";
constexpr std::string_view kAppVersion = "1.0.4";
}  // namespace

Versions Versions::now(std::string_view retake_prompt_version, bool policy) {
  std::string retake(retake_prompt_version);
  retake += "|last-take-v20+second-sign-v1|rule-engine-v6|";
  retake += policy ? "policy-v4" : "no-policy";
  return {std::move(retake), std::string(kPlannerTag), std::string(kAppVersion)};
}

}  // namespace vx_jobs::real_corpus
