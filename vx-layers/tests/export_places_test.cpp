// The main video's places over the output: keeps with one place joined into
// one run, kept apart by a keep with another place or none.

#include <gtest/gtest.h>

#include "vx_layers/export_places.hpp"

namespace export_places_test {

using vx_jobs::export_::PlaceRun;
using vx_jobs::transform::Place;

vx_core::schema::plan::EditPlan seconds_plan(int keeps) {
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  for (int k = 0; k < keeps; ++k)
    plan.keeps.push_back({{k * 96000}, {k * 96000 + 48000}, k * 2000, k * 2000 + 1000});
  return plan;
}

Place at(double x) {
  Place p;
  p.x = x;
  p.y = 0.5;
  p.scale = 1.5;
  return p;
}

TEST(MainPlaceRuns, SamePlacesJoinOthersSplit) {
  const auto plan = seconds_plan(3);
  EXPECT_EQ(vx_jobs::export_::main_place_runs(plan, {at(0.4), at(0.4), at(0.4)}),
            (std::vector<PlaceRun>{{0, 3, 0.4, 0.5, 1.5, 0}}));
  EXPECT_EQ(vx_jobs::export_::main_place_runs(plan, {at(0.4), at(0.6), at(0.4)}),
            (std::vector<PlaceRun>{
                {0, 1, 0.4, 0.5, 1.5, 0}, {1, 2, 0.6, 0.5, 1.5, 0}, {2, 3, 0.4, 0.5, 1.5, 0}}));
  // A keep without a place takes its time: the places around it stay apart.
  EXPECT_EQ(vx_jobs::export_::main_place_runs(plan, {at(0.4), std::nullopt, at(0.4)}),
            (std::vector<PlaceRun>{{0, 1, 0.4, 0.5, 1.5, 0}, {2, 3, 0.4, 0.5, 1.5, 0}}));
  // Differences within 1e-12 are the same place.
  EXPECT_EQ(vx_jobs::export_::main_place_runs(plan, {at(0.4), at(0.4 + 1e-13)}).size(), 1u);
  EXPECT_EQ(vx_jobs::export_::main_place_runs(plan, {at(0.4), at(0.4 + 1e-11)}).size(), 2u);
  EXPECT_TRUE(vx_jobs::export_::main_place_runs(plan, {}).empty());
}

}  // namespace export_places_test
