#include "vx_retake/retake_json.hpp"

namespace vx_retake {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Source>) {
  static const rec::Kind k =
      rec::enumeration<Source>("Source", {{"llm", Source::Llm}, {"rules", Source::Rules}});
  return k;
}

const rec::Kind& describe(rec::Of<Label>) {
  static const rec::Kind k =
      rec::enumeration<Label>("Label", {{"content", Label::Content},
                                        {"retake", Label::Retake},
                                        {"stumble", Label::Stumble},
                                        {"filler", Label::Filler},
                                        {"off_camera", Label::OffCamera},
                                        {"reaction", Label::Reaction},
                                        {"false_start", Label::FalseStart},
                                        {"repeated_cta", Label::RepeatedCta},
                                        {"pre_roll", Label::PreRoll},
                                        {"post_roll", Label::PostRoll},
                                        {"visual", Label::Visual},
                                        {"tighten", Label::Tighten},
                                        {"outside_clip", Label::OutsideClip}});
  return k;
}

}  // namespace vx_retake
