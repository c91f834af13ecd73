#include "vx_core/schema/plan_json.hpp"

#include "vx_core/time_json.hpp"

namespace vx_core::schema::plan {
using namespace record;

const Kind& describe(Of<CutLabel>) {
  static const Kind k =
      enumeration<CutLabel>("CutLabel", {{"pause", CutLabel::Pause},
                                         {"pre_roll", CutLabel::PreRoll},
                                         {"post_roll", CutLabel::PostRoll},
                                         {"retake", CutLabel::Retake},
                                         {"stumble", CutLabel::Stumble},
                                         {"filler", CutLabel::Filler},
                                         {"off_camera", CutLabel::OffCamera},
                                         {"reaction", CutLabel::Reaction},
                                         {"false_start", CutLabel::FalseStart},
                                         {"repeated_cta", CutLabel::RepeatedCta},
                                         {"visual", CutLabel::Visual},
                                         {"manual", CutLabel::Manual},
                                         {"tighten", CutLabel::Tighten},
                                         {"outside_clip", CutLabel::OutsideClip}});
  return k;
}

const Kind& describe(Of<CutOrigin>) {
  static const Kind k = enumeration<CutOrigin>("CutOrigin", {{"llm", CutOrigin::Llm},
                                                             {"rules", CutOrigin::Rules},
                                                             {"pause", CutOrigin::Pause},
                                                             {"user", CutOrigin::User}});
  return k;
}

const Kind& describe(Of<Category>) {
  static const Kind k = enumeration<Category>("Category", {{"R1", Category::R1},
                                                           {"R2", Category::R2},
                                                           {"R3", Category::R3},
                                                           {"R4", Category::R4},
                                                           {"R5", Category::R5},
                                                           {"R6", Category::R6},
                                                           {"R7", Category::R7},
                                                           {"R8", Category::R8},
                                                           {"User", Category::User},
                                                           {"Clips", Category::Clips}});
  return k;
}

const Kind& describe(Of<Tier>) {
  static const Kind k =
      enumeration<Tier>("Tier", {{"auto", Tier::Auto}, {"suggest", Tier::Suggest}});
  return k;
}

const Kind& describe(Of<SeamStatus>) {
  static const Kind k = enumeration<SeamStatus>("SeamStatus", {{"ok", SeamStatus::Ok},
                                                               {"extended", SeamStatus::Extended},
                                                               {"flagged", SeamStatus::Flagged}});
  return k;
}

std::string_view name(CutLabel v) {
  return name_of(v);
}
std::string_view name(CutOrigin v) {
  return name_of(v);
}
std::string_view name(Category v) {
  return name_of(v);
}
std::string_view name(Tier v) {
  return name_of(v);
}
std::string_view name(SeamStatus v) {
  return name_of(v);
}

const Kind& describe(Of<Keep>) {
  static const Kind k = record<Keep>("Keep", unknown::reject,
                                     {
                                         required("a_in", &Keep::a_in),
                                         required("a_out", &Keep::a_out),
                                         required("v_in_pts", &Keep::v_in_pts),
                                         required("v_out_pts", &Keep::v_out_pts),
                                     });
  return k;
}

const Kind& describe(Of<Cut>) {
  static const Kind k = record<Cut>("Cut", unknown::reject,
                                    {
                                        required("a_in", &Cut::a_in),
                                        required("a_out", &Cut::a_out),
                                        required("label", &Cut::label),
                                        required("origin", &Cut::origin),
                                        required("enabled", &Cut::enabled),
                                        defaulted("word_range", &Cut::word_range).omit_none(),
                                        defaulted("note", &Cut::note).omit_none(),
                                        defaulted("category", &Cut::category).omit_none(),
                                        defaulted("tier", &Cut::tier).omit_none(),
                                        defaulted("signals", &Cut::signals).omit_empty(),
                                    });
  return k;
}

const Kind& describe(Of<Seam>) {
  static const Kind k = record<Seam>("Seam", unknown::reject,
                                     {
                                         required("at_output_sample", &Seam::at_output_sample),
                                         required("left_tail_ms", &Seam::left_tail_ms),
                                         required("right_head_ms", &Seam::right_head_ms),
                                         required("verifier_moves", &Seam::verifier_moves),
                                         required("status", &Seam::status),
                                         required("xfade_samples", &Seam::xfade_samples),
                                         defaulted("approved", &Seam::approved),
                                     });
  return k;
}

const Kind& describe(Of<GainSpan>) {
  static const Kind k = record<GainSpan>("GainSpan", unknown::reject,
                                         {
                                             required("a_in", &GainSpan::a_in),
                                             required("a_out", &GainSpan::a_out),
                                             required("gain_db", &GainSpan::gain_db),
                                         });
  return k;
}

const Kind& describe(Of<Gap>) {
  static const Kind k = record<Gap>("Gap", unknown::reject,
                                    {
                                        required("before", &Gap::before),
                                        required("frames", &Gap::frames),
                                        required("samples", &Gap::samples),
                                    });
  return k;
}

const Kind& describe(Of<Considered>) {
  static const Kind k =
      record<Considered>("Considered", unknown::reject,
                         {
                             required("a_in", &Considered::a_in),
                             required("a_out", &Considered::a_out),
                             required("label", &Considered::label),
                             required("category", &Considered::category),
                             defaulted("word_range", &Considered::word_range).omit_none(),
                             required("reason", &Considered::reason),
                             required("signals", &Considered::signals),
                         });
  return k;
}

const Kind& describe(Of<StillPicture>) {
  static const Kind k =
      record<StillPicture>("StillPicture", unknown::reject,
                           {
                               required("v_in_pts", &StillPicture::v_in_pts),
                               required("v_out_pts", &StillPicture::v_out_pts),
                               required("image", &StillPicture::image),
                               required("cx", &StillPicture::cx),
                               required("cy", &StillPicture::cy),
                               required("w", &StillPicture::w),
                               required("h", &StillPicture::h),
                               defaulted("rotation_mdeg", &StillPicture::rotation_mdeg),
                           });
  return k;
}

const Kind& describe(Of<MergedPicture>) {
  static const Kind k = record<MergedPicture>("MergedPicture", unknown::reject,
                                              {
                                                  required("v_in_pts", &MergedPicture::v_in_pts),
                                                  required("v_out_pts", &MergedPicture::v_out_pts),
                                                  required("video", &MergedPicture::video),
                                                  required("from", &MergedPicture::from),
                                                  required("x", &MergedPicture::x),
                                                  required("y", &MergedPicture::y),
                                                  required("w", &MergedPicture::w),
                                                  required("h", &MergedPicture::h),
                                              });
  return k;
}

const Kind& describe(Of<Provenance>) {
  static const Kind k =
      record<Provenance>("Provenance", unknown::reject,
                         {
                             required("params_hash", &Provenance::params_hash),
                             optional("llm_model", &Provenance::llm_model),
                             optional("prompt_version", &Provenance::prompt_version),
                             required("fallback_used", &Provenance::fallback_used),
                             defaulted("rules_version", &Provenance::rules_version).omit_none(),
                         });
  return k;
}

const Kind& describe(Of<EditPlan>) {
  static const Kind k =
      record<EditPlan>("EditPlan", unknown::reject,
                       {
                           required("version", &EditPlan::version),
                           required("media_blake3", &EditPlan::media_blake3),
                           required("source_rate", &EditPlan::source_rate),
                           required("fps", &EditPlan::fps),
                           required("keeps", &EditPlan::keeps),
                           required("cuts", &EditPlan::cuts),
                           required("seams", &EditPlan::seams),
                           defaulted("gains", &EditPlan::gains).omit_empty(),
                           defaulted("gaps", &EditPlan::gaps).omit_empty(),
                           defaulted("considered", &EditPlan::considered).omit_empty(),
                           defaulted("stills", &EditPlan::stills).omit_empty(),
                           defaulted("pictures", &EditPlan::pictures).omit_empty(),
                           required("provenance", &EditPlan::provenance),
                       });
  return k;
}

}  // namespace vx_core::schema::plan
