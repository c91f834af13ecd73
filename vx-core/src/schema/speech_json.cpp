#include "vx_core/schema/speech_json.hpp"

#include "vx_core/time_json.hpp"

namespace vx_core::schema::speech {
using namespace record;

const Kind& describe(Of<RoomClass>) {
  static const Kind k = enumeration<RoomClass>("RoomClass", {{"quiet", RoomClass::Quiet},
                                                             {"normal", RoomClass::Normal},
                                                             {"noisy", RoomClass::Noisy},
                                                             {"music_bed", RoomClass::MusicBed}});
  return k;
}

const Kind& describe(Of<RegionKind>) {
  static const Kind k = enumeration<RegionKind>("RegionKind", {{"speech", RegionKind::Speech},
                                                               {"breath", RegionKind::Breath},
                                                               {"click", RegionKind::Click},
                                                               {"music", RegionKind::Music},
                                                               {"noise", RegionKind::Noise}});
  return k;
}

const Kind& describe(Of<VadInfo>) {
  static const Kind k =
      record<VadInfo>("VadInfo", unknown::reject,
                      {
                          required("model", &VadInfo::model),
                          required("frame_samples_16k", &VadInfo::frame_samples_16k),
                          required("probs_path", &VadInfo::probs_path),
                      });
  return k;
}

const Kind& describe(Of<EnvelopeInfo>) {
  static const Kind k =
      record<EnvelopeInfo>("EnvelopeInfo", unknown::reject,
                           {
                               required("win_ms", &EnvelopeInfo::win_ms),
                               required("hop_samples", &EnvelopeInfo::hop_samples),
                               required("flux_hop_samples", &EnvelopeInfo::flux_hop_samples),
                               required("rms_db_path", &EnvelopeInfo::rms_db_path),
                               required("hf_db_path", &EnvelopeInfo::hf_db_path),
                               required("flux_path", &EnvelopeInfo::flux_path),
                           });
  return k;
}

const Kind& describe(Of<Thresholds>) {
  static const Kind k =
      record<Thresholds>("Thresholds", unknown::reject,
                         {
                             required("hi_db", &Thresholds::hi_db),
                             required("lo_db", &Thresholds::lo_db),
                             required("room_class", &Thresholds::room_class),
                             required("hf_floor_db", &Thresholds::hf_floor_db),
                             required("hf_lo_db", &Thresholds::hf_lo_db),
                             optional("speech_p50_db", &Thresholds::speech_p50_db),
                         });
  return k;
}

const Kind& describe(Of<Region>) {
  static const Kind k = record<Region>("Region", unknown::reject,
                                       {
                                           required("start", &Region::start),
                                           required("end", &Region::end),
                                           required("kind", &Region::kind),
                                           required("soft_onset", &Region::soft_onset),
                                           defaulted("soft_offset", &Region::soft_offset, false),
                                       });
  return k;
}

const Kind& describe(Of<SpeechTrack>) {
  static const Kind k =
      record<SpeechTrack>("SpeechTrack", unknown::reject,
                          {
                              required("source_rate", &SpeechTrack::source_rate),
                              required("vad", &SpeechTrack::vad),
                              required("envelope", &SpeechTrack::envelope),
                              required("noise_floor_db", &SpeechTrack::noise_floor_db),
                              required("thresholds", &SpeechTrack::thresholds),
                              required("regions", &SpeechTrack::regions),
                              required("params_hash", &SpeechTrack::params_hash),
                          });
  return k;
}

}  // namespace vx_core::schema::speech
