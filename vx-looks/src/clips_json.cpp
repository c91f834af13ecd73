#include "vx_looks/clips_json.hpp"

namespace rec = vx_core::record;

namespace vx_jobs::clips::find {

const rec::Kind& describe(rec::Of<Scores>) {
  static const rec::Kind k = rec::record<Scores>(
      "Scores", rec::unknown::skip,
      {rec::required("hook", &Scores::hook), rec::required("standalone", &Scores::standalone),
       rec::required("single_idea", &Scores::single_idea), rec::required("payoff", &Scores::payoff),
       rec::required("energy", &Scores::energy)});
  return k;
}

const rec::Kind& describe(rec::Of<Raw>) {
  static const rec::Kind k = rec::record<Raw>(
      "Raw", rec::unknown::skip,
      {rec::required("start_id", &Raw::start_id), rec::required("end_id", &Raw::end_id),
       rec::required("first_words", &Raw::first_words),
       rec::required("last_words", &Raw::last_words), rec::required("hook_quote", &Raw::hook_quote),
       rec::required("topic", &Raw::topic), rec::required("scores", &Raw::scores),
       rec::required("reason", &Raw::reason)});
  return k;
}

const rec::Kind& describe(rec::Of<Candidate>) {
  static const rec::Kind k = rec::record<Candidate>(
      "Candidate", rec::unknown::skip,
      {rec::required("first", &Candidate::first), rec::required("last", &Candidate::last),
       rec::required<rec::as_usize>("w0", &Candidate::w0),
       rec::required<rec::as_usize>("w1", &Candidate::w1),
       rec::required("start", &Candidate::start), rec::required("end", &Candidate::end),
       rec::required("topic", &Candidate::topic),
       rec::required("hook_quote", &Candidate::hook_quote),
       rec::required("scores", &Candidate::scores), rec::required("score", &Candidate::score),
       rec::required("kind", &Candidate::kind), rec::required("why", &Candidate::why)});
  return k;
}

}  // namespace vx_jobs::clips::find

namespace vx_jobs::clips::text {

const rec::Kind& describe(rec::Of<LengthRange>) {
  static const rec::Kind k = rec::record<LengthRange>(
      "LengthRange", rec::unknown::skip,
      {rec::required("min_s", &LengthRange::min_s), rec::required("max_s", &LengthRange::max_s),
       rec::required("target_s", &LengthRange::target_s)});
  return k;
}

}  // namespace vx_jobs::clips::text

namespace vx_jobs::clips::tighten {

// "hook" may be left off the object, never off the array form.
const rec::Kind& describe(rec::Of<Tightened>) {
  static const rec::Kind k = rec::record<Tightened>(
      "Tightened", rec::unknown::skip,
      {rec::required<rec::as_usize>("keep", &Tightened::keep),
       rec::required("cuts", &Tightened::cuts), rec::required("est_s", &Tightened::est_s),
       rec::required("summary", &Tightened::summary),
       rec::optional<rec::as_usize>("hook", &Tightened::hook)});
  return k;
}

}  // namespace vx_jobs::clips::tighten

namespace vx_jobs::clips::job {

const rec::Kind& describe(rec::Of<ClipRecord>) {
  static const rec::Kind k = rec::record<ClipRecord>(
      "ClipRecord", rec::unknown::skip,
      {rec::required("project", &ClipRecord::project), rec::required("index", &ClipRecord::index),
       rec::required("candidate", &ClipRecord::candidate),
       rec::required("length", &ClipRecord::length),
       rec::required("tightened_by", &ClipRecord::tightened_by),
       rec::defaulted("tightened", &ClipRecord::tightened),
       rec::defaulted("flags", &ClipRecord::flags),
       rec::defaulted("length_s", &ClipRecord::length_s)});
  return k;
}

}  // namespace vx_jobs::clips::job
