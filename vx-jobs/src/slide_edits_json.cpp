#include "vx_jobs/slide_edits_json.hpp"

#include "vx_jobs/explainer_json.hpp"

namespace vx_jobs::slide_edits {
using namespace vx_core::record;

const Kind& describe(Of<ElementEdit>) {
  static const Kind k = record<ElementEdit>(
      "ElementEdit", unknown::skip,
      {required("type", &ElementEdit::type), required("word", &ElementEdit::word),
       defaulted("tags", &ElementEdit::tags),
       defaulted("counter_value", &ElementEdit::counter_value),
       defaulted("counter_prefix", &ElementEdit::counter_prefix),
       defaulted("counter_suffix", &ElementEdit::counter_suffix),
       defaulted("counter_label", &ElementEdit::counter_label),
       defaulted("cards", &ElementEdit::cards), defaulted("rows", &ElementEdit::rows),
       defaulted("progress_filled", &ElementEdit::progress_filled),
       defaulted("progress_total", &ElementEdit::progress_total),
       defaulted("progress_label", &ElementEdit::progress_label),
       defaulted("item_words", &ElementEdit::item_words)});
  return k;
}

const Kind& describe(Of<SlideContent>) {
  static const Kind k = record<SlideContent>(
      "SlideContent", unknown::skip,
      {required("word", &SlideContent::word), defaulted("label", &SlideContent::label),
       defaulted("headline", &SlideContent::headline),
       defaulted("elements", &SlideContent::elements),
       defaulted("accent_word", &SlideContent::accent_word)});
  return k;
}

const Kind& describe(Of<SlideEdit>) {
  static const Kind k = record<SlideEdit>(
      "SlideEdit", unknown::skip,
      {required("id", &SlideEdit::id), defaulted("from", &SlideEdit::from),
       required("slide", &SlideEdit::slide), defaulted("claude", &SlideEdit::claude)});
  return k;
}

const Kind& describe(Of<Snapshot>) {
  static const Kind k = record<Snapshot>(
      "Snapshot", unknown::skip,
      {defaulted("slides", &Snapshot::slides), defaulted("deleted", &Snapshot::deleted),
       defaulted("grow", &Snapshot::grow), defaulted("next_id", &Snapshot::next_id)});
  return k;
}

const Kind& describe(Of<Step>) {
  static const Kind k =
      record<Step>("Step", unknown::skip,
                   {required("snap", &Step::snap), defaulted("correction", &Step::correction)});
  return k;
}

const Kind& describe(Of<SlideEdits>) {
  static const Kind k = record<SlideEdits>(
      "SlideEdits", unknown::skip,
      {defaulted("slides", &SlideEdits::slides), defaulted("deleted", &SlideEdits::deleted),
       defaulted("grow", &SlideEdits::grow), defaulted("next_id", &SlideEdits::next_id),
       defaulted("undo", &SlideEdits::undo), defaulted("redo", &SlideEdits::redo)});
  return k;
}

}  // namespace vx_jobs::slide_edits
