#include "vx_looks/explainer_json.hpp"

namespace vx_jobs::explainer {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Card>) {
  static const rec::Kind k = rec::record<Card>(
      "Card", rec::unknown::reject,
      {rec::required("title", &Card::title), rec::required("caption", &Card::caption)});
  return k;
}

// An element of an AI answer carries every kind's fields; only the lists that
// the slide designer adds later may be left out.
const rec::Kind& describe(rec::Of<Element>) {
  static const rec::Kind k = rec::record<Element>(
      "Element", rec::unknown::reject,
      {rec::required("type", &Element::type),
       rec::required<rec::as_usize>("appear_word", &Element::appear_word),
       rec::required("tags", &Element::tags),
       rec::required("counter_value", &Element::counter_value),
       rec::required("counter_prefix", &Element::counter_prefix),
       rec::required("counter_suffix", &Element::counter_suffix),
       rec::required("counter_label", &Element::counter_label),
       rec::required("cards", &Element::cards), rec::required("rows", &Element::rows),
       rec::required("progress_filled", &Element::progress_filled),
       rec::required("progress_total", &Element::progress_total),
       rec::required("progress_label", &Element::progress_label),
       rec::defaulted<rec::as_usize>("item_words", &Element::item_words).omit_empty(),
       rec::defaulted("row_numbers", &Element::row_numbers).omit_empty(),
       rec::defaulted<rec::as_usize>("spoken_words", &Element::spoken_words).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<Slide>) {
  static const rec::Kind k = rec::record<Slide>(
      "Slide", rec::unknown::reject,
      {rec::required("number", &Slide::number), rec::required("label", &Slide::label),
       rec::required("headline", &Slide::headline),
       rec::required("accent_word", &Slide::accent_word),
       rec::required<rec::as_usize>("appear_word", &Slide::appear_word),
       rec::required("elements", &Slide::elements)});
  return k;
}

const rec::Kind& describe(rec::Of<Plan>) {
  static const rec::Kind k =
      rec::record<Plan>("Plan", rec::unknown::reject,
                        {rec::required<rec::as_usize>("shrink_at_word", &Plan::shrink_at_word),
                         rec::required<rec::as_usize>("grow_at_word", &Plan::grow_at_word),
                         rec::required("slides", &Plan::slides)});
  return k;
}

const rec::Kind& describe(rec::Of<ItemTime>) {
  static const rec::Kind k = rec::record<ItemTime>(
      "ItemTime", rec::unknown::reject,
      {rec::required("t", &ItemTime::t), rec::required("word", &ItemTime::word),
       rec::required("matched", &ItemTime::matched), rec::required("hand", &ItemTime::hand)});
  return k;
}

const rec::Kind& describe(rec::Of<Timeline>) {
  static const rec::Kind k = rec::record<Timeline>(
      "Timeline", rec::unknown::skip,
      {rec::required("fps", &Timeline::fps), rec::required("frames", &Timeline::frames),
       rec::required("shrink", &Timeline::shrink), rec::required("grow", &Timeline::grow),
       rec::required("curve", &Timeline::curve), rec::required("card", &Timeline::card),
       rec::required("slides", &Timeline::slides)});
  return k;
}

}  // namespace vx_jobs::explainer
