#pragma once
// Records of the real-clip corpus and of the records that judge an edit after
// the fact.

#include <string>
#include <string_view>

namespace vx_jobs::real_corpus {

// The versions of the rules that made an edit, so that records made under
// older rules can be told apart.
struct Versions {
  std::string retake;   // the retake detector's version key
  std::string planner;  // the planner's version tag
  std::string app;      // the application's version

  // The versions in force now: the retake key joins the retake prompt's
  // version with the detector's rule tags and whether the editorial policy
  // is in force.
  static Versions now(std::string_view retake_prompt_version, bool policy);

  friend bool operator==(const Versions&, const Versions&) = default;
};

}  // namespace vx_jobs::real_corpus
