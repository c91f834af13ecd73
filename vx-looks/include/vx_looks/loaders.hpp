#pragma once
// The rows of the job-folder loaders (vx_jobs/loaders.hpp) owned by this
// component: the slide edits, the corner layout's files and the portrait and style choices of a
// job. A module that adds a loaded file adds its row here and in loaders.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders::rows {
extern const Row slide_edits;
extern const Row corner_backgrounds;
extern const Row corner_broll_plan;
extern const Row corner_broll_edits;
extern const Row corner_cut;
extern const Row portrait_setting;
extern const Row style_choice;
extern const Row portrait_made;
}  // namespace vx_jobs::loaders::rows

namespace vx_looks::loaders {

std::span<const vx_jobs::loaders::Row* const> table();

}  // namespace vx_looks::loaders
