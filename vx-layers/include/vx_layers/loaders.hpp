#pragma once
// The rows of the job-folder loaders (vx_jobs/loaders.hpp) owned by this
// component: the colour and animation edits of a job, and the B-roll and logo libraries. A module
// that adds a loaded file adds its row here and in loaders.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders::rows {
extern const Row color_edits;
extern const Row animate_edits;
extern const Row broll_library;
extern const Row logo_library;
}  // namespace vx_jobs::loaders::rows

namespace vx_layers::loaders {

std::span<const vx_jobs::loaders::Row* const> table();

}  // namespace vx_layers::loaders
