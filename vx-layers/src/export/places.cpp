#include <cmath>

#include "vx_layers/export_places.hpp"

namespace vx_jobs::export_ {

std::vector<PlaceRun> main_place_runs(const vx_core::schema::plan::EditPlan& plan,
                                      const std::vector<std::optional<transform::Place>>& places) {
  const std::vector<std::int64_t> starts = plan.output_starts();
  const double rate = plan.source_rate.get();
  std::vector<PlaceRun> runs;
  for (std::size_t i = 0; i < plan.keeps.size() && i < places.size(); ++i) {
    if (!places[i]) continue;
    const transform::Place& p = *places[i];
    const auto& keep = plan.keeps[i];
    const double start = static_cast<double>(starts[i]) / rate;
    const double end = static_cast<double>(starts[i] + (keep.a_out.value - keep.a_in.value)) / rate;
    auto same = [](double a, double b) { return std::abs(a - b) <= 1e-12; };
    if (!runs.empty()) {
      PlaceRun& last = runs.back();
      if (std::abs(last.end - start) <= 1e-9 && same(last.x, p.x) && same(last.y, p.y) &&
          same(last.scale, p.scale) && same(last.rotation_deg, p.rotation_deg)) {
        last.end = end;
        continue;
      }
    }
    runs.push_back({start, end, p.x, p.y, p.scale, p.rotation_deg});
  }
  return runs;
}

}  // namespace vx_jobs::export_
