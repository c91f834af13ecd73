#pragma once
// The rows of the job-folder loaders (vx_jobs/loaders.hpp) owned by this
// component: the files beside media that combining and photos leave. A
// module that adds a loaded file adds its row here and in loaders.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_jobs::loaders::rows {
extern const Row combine_manifest;
extern const Row photo_still;
}  // namespace vx_jobs::loaders::rows

namespace vx_pipeline::loaders {

std::span<const vx_jobs::loaders::Row* const> table();

}  // namespace vx_pipeline::loaders
