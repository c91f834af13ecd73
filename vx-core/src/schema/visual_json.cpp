#include "vx_core/schema/visual_json.hpp"

#include "vx_core/time_json.hpp"

namespace vx_core::schema::visual {
using namespace record;

const Kind& describe(Of<VisualKind>) {
  static const Kind k =
      enumeration<VisualKind>("VisualKind", {{"animal", VisualKind::Animal},
                                             {"extra_person", VisualKind::ExtraPerson},
                                             {"face_missing", VisualKind::FaceMissing},
                                             {"face_away", VisualKind::FaceAway},
                                             {"hand_to_lens", VisualKind::HandToLens},
                                             {"frame_change", VisualKind::FrameChange},
                                             {"intrusion", VisualKind::Intrusion}});
  return k;
}

const Kind& describe(Of<VisualEvent>) {
  static const Kind k = record<VisualEvent>("VisualEvent", unknown::reject,
                                            {
                                                required("start", &VisualEvent::start),
                                                required("end", &VisualEvent::end),
                                                required("kind", &VisualEvent::kind),
                                                optional("label", &VisualEvent::label).omit_none(),
                                                required("confidence", &VisualEvent::confidence),
                                            });
  return k;
}

const Kind& describe(Of<VisualTrack>) {
  static const Kind k =
      record<VisualTrack>("VisualTrack", unknown::reject,
                          {
                              required("available", &VisualTrack::available),
                              optional("note", &VisualTrack::note).omit_none(),
                              required("model", &VisualTrack::model),
                              required("sample_hz", &VisualTrack::sample_hz),
                              required("frames", &VisualTrack::frames),
                              required("face_fraction", &VisualTrack::face_fraction),
                              required("events", &VisualTrack::events),
                          });
  return k;
}

}  // namespace vx_core::schema::visual
