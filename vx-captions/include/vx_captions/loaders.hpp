#pragma once
// The rows of the job-folder loaders (vx_jobs/loaders.hpp) owned by this
// component: the caption files of a job and the user's caption word bank. A module that adds a
// loaded file adds its row here and in loaders.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders::rows {
extern const Row drawn;
extern const Row caption_fixes;
extern const Row caption_toggles;
extern const Row caption_bank;
}  // namespace vx_jobs::loaders::rows

namespace vx_captions::loaders {

std::span<const vx_jobs::loaders::Row* const> table();

}  // namespace vx_captions::loaders
