#pragma once
// The retake stage's file: the retake decisions with the key of their inputs
// and the version text of the pipeline that made them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_retake/result.hpp"

namespace vx_jobs::retake {

struct RetakeFile {
  std::string hash;  // BLAKE3 key of the decision's inputs, lower-case hex
  vx_retake::RetakeResult result;
  std::string versions;  // empty in files written before the key existed
  friend bool operator==(const RetakeFile&, const RetakeFile&) = default;
};

// "retake/result.json" under a job's work folder.
std::filesystem::path result_path(const std::filesystem::path& job_folder);

// The stored decisions, or none when the file is missing, unreadable or
// damaged.
std::optional<RetakeFile> load_retake_in(const std::filesystem::path& job_folder);

// The version text of the decision pipeline: the prompt's version tag and the
// rule tags, ending with the editorial policy's tag.
std::string versions_text(std::string_view prompt_version, bool policy_on);

// Why the stored decisions under `job_folder` no longer fit the current
// version text, or none when they do: "no retake decisions" without a
// readable file, "retake decisions made by {stored} (now {current})"
// otherwise (the stored side "an older version" when it has no text).
std::optional<std::string> stale_reason_in(const std::filesystem::path& job_folder,
                                           std::string_view current_versions);

}  // namespace vx_jobs::retake
