#pragma once
// The application's rows of the job-folder loaders (vx_jobs/loaders.hpp): the
// files of a job that the application's own modules load, each owner loading
// only through its row. A module that adds a loaded file adds its row here and
// in table.cpp.

#include <span>

#include "vx_jobs/loaders.hpp"

namespace vx_app::loaders {

using vx_jobs::loaders::Row;

namespace rows {
// The user's files, in the job's user-stage folder "review".
extern const Row undo_history;
extern const Row approval;
extern const Row strength_steps;
// The Corner geometry, in the job's "corner" stage folder.
extern const Row corner_geometry;
}  // namespace rows

std::span<const Row* const> table();

}  // namespace vx_app::loaders
