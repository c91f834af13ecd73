#include "vx_sound/audio_mix_json.hpp"

#include "vx_sound/measure_json.hpp"

namespace vx_jobs::audio_mix {
namespace rec = vx_core::record;
using measure::silent_as_null;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"light", Strength::Light}, {"normal", Strength::Normal}, {"strong", Strength::Strong}});
  return k;
}

const rec::Kind& describe(rec::Of<Detection>) {
  static const rec::Kind k = rec::record<Detection>(
      "Detection", rec::unknown::skip,
      {rec::required<silent_as_null>("floor_db", &Detection::floor_db),
       rec::required<silent_as_null>("speech_db", &Detection::speech_db),
       rec::required("noise", &Detection::noise), rec::optional("hum", &Detection::hum),
       rec::required("rumble", &Detection::rumble)});
  return k;
}

const rec::Kind& describe(rec::Of<DetectionFile>) {
  static const rec::Kind k = rec::tuple_record<DetectionFile>(
      "DetectionFile",
      {rec::element(&DetectionFile::version), rec::element(&DetectionFile::detection)});
  return k;
}

const rec::Kind& describe(rec::Of<Report>) {
  static const rec::Kind k = rec::record<Report>(
      "Report", rec::unknown::skip,
      {rec::required<silent_as_null>("before_lufs", &Report::before_lufs),
       rec::required<silent_as_null>("before_peak", &Report::before_peak),
       rec::required<silent_as_null>("lufs", &Report::lufs),
       rec::required<silent_as_null>("peak", &Report::peak),
       rec::optional("detection", &Report::detection), rec::optional("cleanup", &Report::cleanup),
       rec::required("pieces_db", &Report::pieces_db)});
  return k;
}

const rec::Kind& describe(rec::Of<Loudness>) {
  static const rec::Kind k =
      rec::record<Loudness>("Loudness", rec::unknown::skip,
                            {rec::required<silent_as_null>("before_lufs", &Loudness::before_lufs),
                             rec::required<silent_as_null>("lufs", &Loudness::lufs),
                             rec::required<silent_as_null>("true_peak", &Loudness::true_peak)});
  return k;
}

}  // namespace vx_jobs::audio_mix
