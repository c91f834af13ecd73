#include "vx_looks/slide_edits_json.hpp"

namespace vx_jobs::slide_edits {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<ElementEdit>) {
  static const rec::Kind k = rec::record<ElementEdit>(
      "ElementEdit", rec::unknown::reject,
      {rec::required("type", &ElementEdit::type), rec::required("word", &ElementEdit::word),
       rec::defaulted("tags", &ElementEdit::tags),
       rec::defaulted("counter_value", &ElementEdit::counter_value),
       rec::defaulted("counter_prefix", &ElementEdit::counter_prefix),
       rec::defaulted("counter_suffix", &ElementEdit::counter_suffix),
       rec::defaulted("counter_label", &ElementEdit::counter_label),
       rec::defaulted("cards", &ElementEdit::cards), rec::defaulted("rows", &ElementEdit::rows),
       rec::defaulted("progress_filled", &ElementEdit::progress_filled),
       rec::defaulted("progress_total", &ElementEdit::progress_total),
       rec::defaulted("progress_label", &ElementEdit::progress_label),
       rec::defaulted("item_words", &ElementEdit::item_words).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<SlideContent>) {
  static const rec::Kind k =
      rec::record<SlideContent>("SlideContent", rec::unknown::reject,
                                {rec::required("label", &SlideContent::label),
                                 rec::required("headline", &SlideContent::headline),
                                 rec::required("accent_word", &SlideContent::accent_word),
                                 rec::required("word", &SlideContent::word),
                                 rec::defaulted("elements", &SlideContent::elements)});
  return k;
}

// "from" and "claude" may be left off the object, but in the array form a
// slide needs "from" (it comes before the required "slide").
const rec::Kind& describe(rec::Of<SlideEdit>) {
  static const rec::Kind k = rec::record<SlideEdit>(
      "SlideEdit", rec::unknown::reject,
      {rec::required("id", &SlideEdit::id), rec::defaulted("from", &SlideEdit::from),
       rec::required("slide", &SlideEdit::slide), rec::defaulted("claude", &SlideEdit::claude)});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::reject,
      {rec::defaulted("slides", &Snapshot::slides), rec::defaulted("deleted", &Snapshot::deleted),
       rec::defaulted("grow", &Snapshot::grow), rec::defaulted("next_id", &Snapshot::next_id)});
  return k;
}

const rec::Kind& describe(rec::Of<Step>) {
  static const rec::Kind k = rec::record<Step>(
      "Step", rec::unknown::reject,
      {rec::required("snap", &Step::snap), rec::defaulted("correction", &Step::correction)});
  return k;
}

// The file's own keys are the history; the current state's keys stand beside
// them, and a key neither takes is refused by name alone. A file has no
// array form.
const rec::Kind& describe(rec::Of<SlideEdits>) {
  static const rec::Kind k = rec::record<SlideEdits>(
      "SlideEdits", rec::unknown::reject,
      {rec::flatten(&SlideEdits::now), rec::defaulted("undo", &SlideEdits::undo),
       rec::defaulted("redo", &SlideEdits::redo)});
  return k;
}

const rec::Kind& describe(rec::Of<Set>) {
  static const rec::Kind k =
      rec::record<Set>("Set", rec::unknown::reject,
                       {rec::required("key", &Set::key), rec::required("slide", &Set::slide)});
  return k;
}

const rec::Kind& describe(rec::Of<Delete>) {
  static const rec::Kind k =
      rec::record<Delete>("Delete", rec::unknown::reject, {rec::required("key", &Delete::key)});
  return k;
}

const rec::Kind& describe(rec::Of<Reset>) {
  static const rec::Kind k =
      rec::record<Reset>("Reset", rec::unknown::reject, {rec::required("key", &Reset::key)});
  return k;
}

const rec::Kind& describe(rec::Of<SetGrow>) {
  static const rec::Kind k = rec::record<SetGrow>("SetGrow", rec::unknown::reject,
                                                  {rec::optional("word", &SetGrow::word)});
  return k;
}

const rec::Kind& describe(rec::Of<SlideOp>) {
  static const rec::Kind k = rec::tagged<SlideOp>(
      "SlideOp", rec::tagging::internal("op"),
      {rec::fields("set", "Set"), rec::fields("delete", "Delete"), rec::fields("reset", "Reset"),
       rec::fields("set_grow", "SetGrow"), rec::unit("undo", "Undo"), rec::unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::slide_edits
