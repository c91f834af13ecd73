#include "vx_core/schema/plan.hpp"

namespace vx_core::schema::plan {

std::int64_t EditPlan::gap_before(std::size_t k) const {
  std::int64_t sum = 0;
  for (auto& g : gaps)
    if (g.before == k) sum += g.samples;
  return sum;
}

std::uint32_t EditPlan::gap_frames_before(std::size_t k) const {
  std::uint32_t sum = 0;
  for (auto& g : gaps)
    if (g.before == k) sum += g.frames;
  return sum;
}

std::int64_t EditPlan::output_len() const {
  std::int64_t len = 0;
  for (auto& k : keeps) len += k.a_out.value - k.a_in.value;
  for (auto& g : gaps) len += g.samples;
  return len;
}

std::vector<std::int64_t> EditPlan::output_starts() const {
  std::vector<std::int64_t> starts;
  starts.reserve(keeps.size());
  std::int64_t t = 0;
  for (std::size_t k = 0; k < keeps.size(); ++k) {
    const std::int64_t g = gap_before(k);
    starts.push_back(t + g);
    t += (keeps[k].a_out.value - keeps[k].a_in.value) + g;
  }
  return starts;
}

}  // namespace vx_core::schema::plan
