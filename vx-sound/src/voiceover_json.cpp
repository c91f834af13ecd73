#include "vx_sound/voiceover_json.hpp"

#include "vx_sound/measure_json.hpp"

namespace vx_jobs::voiceover {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Sensitivity>) {
  static const rec::Kind k = rec::enumeration<Sensitivity>(
      "Sensitivity",
      {{"low", Sensitivity::Low}, {"normal", Sensitivity::Normal}, {"high", Sensitivity::High}});
  return k;
}

const rec::Kind& describe(rec::Of<Thresholds>) {
  static const Thresholds d;
  static const rec::Kind k = rec::record<Thresholds>(
      "Thresholds", rec::unknown::skip,
      {rec::defaulted("preroll_ms", &Thresholds::preroll_ms, d.preroll_ms),
       rec::defaulted("silence_ms", &Thresholds::silence_ms, d.silence_ms),
       rec::defaulted("tail_ms", &Thresholds::tail_ms, d.tail_ms),
       rec::defaulted("sensitivity", &Thresholds::sensitivity, d.sensitivity)});
  return k;
}

const rec::Kind& describe(rec::Of<Take>) {
  static const rec::Kind k = rec::record<Take>(
      "Take", rec::unknown::skip,
      {rec::required("id", &Take::id), rec::required("file", &Take::file),
       rec::required("at", &Take::at), rec::required("src_in", &Take::src_in),
       rec::required("len", &Take::len), rec::required("recorded", &Take::recorded),
       rec::required<measure::silent_as_null>("lufs", &Take::lufs),
       rec::defaulted("volume_db", &Take::volume_db)});
  return k;
}

const rec::Kind& describe(rec::Of<Voiceover>) {
  static const rec::Kind k = rec::record<Voiceover>(
      "Voiceover", rec::unknown::skip,
      {rec::defaulted("takes", &Voiceover::takes), rec::defaulted("undo", &Voiceover::undo),
       rec::defaulted("redo", &Voiceover::redo)});
  return k;
}

}  // namespace vx_jobs::voiceover

namespace vx_jobs::voiceover::op {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Op>) {
  static const rec::Kind k = rec::tagged<Op>(
      "Op", rec::tagging::internal("op"),
      {rec::fields("add", "Add"), rec::unit("delete_last", "DeleteLast"),
       rec::fields("delete", "Delete"), rec::fields("move", "Move"), rec::fields("trim", "Trim"),
       rec::fields("volume", "Volume"), rec::unit("undo", "Undo"), rec::unit("redo", "Redo")});
  return k;
}

const rec::Kind& describe(rec::Of<Add>) {
  static const rec::Kind k =
      rec::record<Add>("Add", rec::unknown::skip, {rec::required("take", &Add::take)});
  return k;
}

const rec::Kind& describe(rec::Of<Delete>) {
  static const rec::Kind k =
      rec::record<Delete>("Delete", rec::unknown::skip, {rec::required("id", &Delete::id)});
  return k;
}

const rec::Kind& describe(rec::Of<Move>) {
  static const rec::Kind k = rec::record<Move>(
      "Move", rec::unknown::skip, {rec::required("id", &Move::id), rec::required("at", &Move::at)});
  return k;
}

const rec::Kind& describe(rec::Of<Trim>) {
  static const rec::Kind k =
      rec::record<Trim>("Trim", rec::unknown::skip,
                        {rec::required("id", &Trim::id), rec::required("start", &Trim::start),
                         rec::required("end", &Trim::end)});
  return k;
}

const rec::Kind& describe(rec::Of<Volume>) {
  static const rec::Kind k =
      rec::record<Volume>("Volume", rec::unknown::skip,
                          {rec::required("id", &Volume::id), rec::required("db", &Volume::db)});
  return k;
}

}  // namespace vx_jobs::voiceover::op
