#pragma once
// The corpus of real clips: the split a speaker's recordings belong to, and
// the versions of the rules that made an edit, which the records judging an
// edit after the fact carry.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx_jobs::real_corpus {

enum class Split : std::uint8_t { Tune, Heldout };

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
