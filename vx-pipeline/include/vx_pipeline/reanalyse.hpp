#pragma once
// Whether a finished job's stored results have fallen behind the current
// rules, versions and settings: which stages a re-analysis would redo, why,
// and what it would cost, worked out without sending anything anywhere.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::reanalyse {

struct StaleReport {
  std::string reason;
  std::vector<std::string> stages;  // "merging", "retake", "title", "planning", "keyframes"
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  double deepgram_minutes = 0;
  double mz_tokens = 0;  // the application's budget tokens, 0.001 US dollar each
  std::uint32_t calls = 0;
  bool free = false;
  bool transcript_changed = false;
  friend bool operator==(const StaleReport&, const StaleReport&) = default;
};

// What the retake and planning stages answer for a job; the worker hands
// them over.
struct StageQuestions {
  // Why the stored plan no longer fits, or none.
  std::function<std::optional<std::string>(const analyze::Analysis&,
                                           const vx_core::profile::RetakeParams&)>
      planner_stale;
  // Sets the word views' voice levels as the retake stage does.
  std::function<void(const analyze::Analysis&, std::span<vx_retake::WordView>)> set_levels;
};

// The keyframe rules moved on since the job's motion edits were made.
std::optional<std::string> motion_stale(const analyze::Analysis& job);

// The reasons given, in the order retake, plan, motion.
std::vector<std::string> present_reasons(const std::optional<std::string>& retake,
                                         const std::optional<std::string>& plan,
                                         const std::optional<std::string>& motion);

// None when nothing is stale and the job has a title.
std::optional<StaleReport> stale(const analyze::Analysis& job,
                                 const vx_core::profile::RetakeParams& params,
                                 std::string_view model, bool has_title,
                                 const StageQuestions& questions);

}  // namespace vx_jobs::reanalyse
