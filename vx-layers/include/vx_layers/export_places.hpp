#pragma once
// Where the main video sits on the output over time, for the timelines of
// other editors and the cut-out that must follow it.

#include <optional>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::export_ {

// One stretch of the output, in seconds, over which the main video keeps one
// place.
struct PlaceRun {
  double start = 0;
  double end = 0;
  double x = 0.5;
  double y = 0.5;
  double scale = 1;
  double rotation_deg = 0;
  friend bool operator==(const PlaceRun&, const PlaceRun&) = default;
};

// The runs of the keeps that have a place (one entry per keep; a missing
// entry is no place), neighbouring keeps with the same place joined.
std::vector<PlaceRun> main_place_runs(const vx_core::schema::plan::EditPlan& plan,
                                      const std::vector<std::optional<transform::Place>>& places);

}  // namespace vx_jobs::export_
