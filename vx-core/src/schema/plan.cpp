#include "vx_core/schema/plan.hpp"

namespace vx_core::schema::plan {

Category category_of(CutLabel label) {
  switch (label) {
    case CutLabel::Pause:
      return Category::R1;
    case CutLabel::PreRoll:
    case CutLabel::PostRoll:
      return Category::R2;
    case CutLabel::Filler:
      return Category::R3;
    case CutLabel::Stumble:
    case CutLabel::FalseStart:
      return Category::R4;
    case CutLabel::Retake:
    case CutLabel::RepeatedCta:
      return Category::R5;
    case CutLabel::OffCamera:
      return Category::R6;
    case CutLabel::Visual:
      return Category::R7;
    case CutLabel::Reaction:
      return Category::R8;
    case CutLabel::Manual:
      return Category::User;
    case CutLabel::Tighten:
    case CutLabel::OutsideClip:
      break;
  }
  return Category::Clips;
}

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
