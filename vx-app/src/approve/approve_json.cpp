#include "vx_app/edits/approve_json.hpp"

#include "vx_jobs/real_corpus_json.hpp"

namespace vx_app::approve {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Approval>) {
  static const rec::Kind k = rec::record<Approval>(
      "Approval", rec::unknown::skip, {rec::required("plan_key", &Approval::plan_key)});
  return k;
}

const rec::Kind& describe(rec::Of<Tag>) {
  static const rec::Kind k = rec::enumeration<Tag>("Tag", {{"noisy", Tag::Noisy},
                                                           {"music_bed", Tag::MusicBed},
                                                           {"fricative_heavy", Tag::FricativeHeavy},
                                                           {"hdr", Tag::Hdr},
                                                           {"vfr", Tag::Vfr},
                                                           {"fast_talker", Tag::FastTalker},
                                                           {"faceless_vo", Tag::FacelessVo}});
  return k;
}

const rec::Kind& describe(rec::Of<SpanLabel>) {
  static const rec::Kind k =
      rec::enumeration<SpanLabel>("SpanLabel", {{"retake", SpanLabel::Retake},
                                                {"stumble", SpanLabel::Stumble},
                                                {"filler", SpanLabel::Filler},
                                                {"off_camera", SpanLabel::OffCamera},
                                                {"reaction", SpanLabel::Reaction},
                                                {"false_start", SpanLabel::FalseStart},
                                                {"repeated_cta", SpanLabel::RepeatedCta},
                                                {"pre_roll", SpanLabel::PreRoll},
                                                {"post_roll", SpanLabel::PostRoll},
                                                {"visual", SpanLabel::Visual}});
  return k;
}

const rec::Kind& describe(rec::Of<ManifestEntry>) {
  static const rec::Kind k = rec::record<ManifestEntry>(
      "ManifestEntry", rec::unknown::skip,
      {rec::required("id", &ManifestEntry::id),
       rec::required("speaker_id", &ManifestEntry::speaker_id),
       rec::required("split", &ManifestEntry::split), rec::required("path", &ManifestEntry::path),
       rec::required("blake3", &ManifestEntry::blake3),
       rec::required("duration_s", &ManifestEntry::duration_s),
       rec::optional("fps", &ManifestEntry::fps), rec::required("sr", &ManifestEntry::sr),
       rec::required("tags", &ManifestEntry::tags)});
  return k;
}

const rec::Kind& describe(rec::Of<TruthWord>) {
  static const rec::Kind k = rec::record<TruthWord>(
      "TruthWord", rec::unknown::skip,
      {rec::required("text", &TruthWord::text), rec::required("start", &TruthWord::start),
       rec::required("end", &TruthWord::end)});
  return k;
}

const rec::Kind& describe(rec::Of<RetakeSpan>) {
  static const rec::Kind k =
      rec::record<RetakeSpan>("RetakeSpan", rec::unknown::skip,
                              {rec::required("first_word", &RetakeSpan::first_word),
                               rec::required("last_word", &RetakeSpan::last_word),
                               rec::required("label", &RetakeSpan::label)});
  return k;
}

const rec::Kind& describe(rec::Of<CorpusLabel>) {
  static const rec::Kind k =
      rec::record<CorpusLabel>("CorpusLabel", rec::unknown::skip,
                               {rec::required("approved_keeps", &CorpusLabel::approved_keeps),
                                rec::required("words_gt", &CorpusLabel::words_gt),
                                rec::required("retake_spans", &CorpusLabel::retake_spans),
                                rec::required("notes", &CorpusLabel::notes)});
  return k;
}

}  // namespace vx_app::approve
