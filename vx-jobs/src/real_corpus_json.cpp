#include "vx_jobs/real_corpus_json.hpp"

namespace vx_jobs::real_corpus {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Split>) {
  static const rec::Kind k =
      rec::enumeration<Split>("Split", {{"tune", Split::Tune}, {"heldout", Split::Heldout}});
  return k;
}

const rec::Kind& describe(rec::Of<Versions>) {
  static const rec::Kind k = rec::record<Versions>(
      "Versions", rec::unknown::skip,
      {rec::required("retake", &Versions::retake), rec::required("planner", &Versions::planner),
       rec::required("app", &Versions::app)});
  return k;
}

const rec::Kind& describe(rec::Of<Cut>) {
  static const rec::Kind k = rec::record<Cut>(
      "Cut", rec::unknown::skip,
      {rec::required("from_s", &Cut::from_s), rec::required("to_s", &Cut::to_s),
       rec::required("label", &Cut::label), rec::required("enabled", &Cut::enabled)});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::skip,
      {rec::required("at_ms", &Snapshot::at_ms), rec::required("cap_ms", &Snapshot::cap_ms),
       rec::required("versions", &Snapshot::versions),
       rec::required("kept_words", &Snapshot::kept_words),
       rec::required("cut_words", &Snapshot::cut_words), rec::required("cuts", &Snapshot::cuts),
       rec::required("kept_s", &Snapshot::kept_s),
       rec::required("duration_s", &Snapshot::duration_s),
       rec::required("words", &Snapshot::words)});
  return k;
}

const rec::Kind& describe(rec::Of<Issue>) {
  static const rec::Kind k = rec::record<Issue>(
      "Issue", rec::unknown::skip,
      {rec::optional("note", &Issue::note), rec::optional("time_s", &Issue::time_s),
       rec::required("at_ms", &Issue::at_ms), rec::required("versions", &Issue::versions),
       rec::required("status", &Issue::status),
       rec::defaulted("fixed_at_ms", &Issue::fixed_at_ms).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Clip>) {
  static const rec::Kind k = rec::record<Clip>(
      "Clip", rec::unknown::skip,
      {rec::required("media_blake3", &Clip::media_blake3), rec::required("path", &Clip::path),
       rec::required("name", &Clip::name), rec::defaulted("speaker", &Clip::speaker).omit_none(),
       rec::defaulted("approved", &Clip::approved), rec::defaulted("not_right", &Clip::not_right)});
  return k;
}

const rec::Kind& describe(rec::Of<Corpus>) {
  static const rec::Kind k =
      rec::record<Corpus>("Corpus", rec::unknown::skip,
                          {rec::defaulted("_comment", &Corpus::comment),
                           rec::defaulted("speakers", &Corpus::speakers).omit_empty(),
                           rec::defaulted("clips", &Corpus::clips)});
  return k;
}

}  // namespace vx_jobs::real_corpus
