#include "vx_looks/looks_json.hpp"

#include "vx_jobs/transform_json.hpp"

namespace vx_jobs::looks {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Span>) {
  static const rec::Kind k =
      rec::record<Span>("Span", rec::unknown::skip,
                        {rec::required("start", &Span::start), rec::required("end", &Span::end)});
  return k;
}

const rec::Kind& describe(rec::Of<Behind>) {
  static const rec::Kind k = rec::record<Behind>(
      "Behind", rec::unknown::skip,
      {rec::required("text", &Behind::text), rec::required("word", &Behind::word),
       rec::required("start", &Behind::start), rec::required("end", &Behind::end),
       rec::required("x", &Behind::x), rec::required("baseline", &Behind::baseline),
       rec::required("em", &Behind::em), rec::required("w", &Behind::w),
       rec::required("rows", &Behind::rows), rec::required("pitch", &Behind::pitch)});
  return k;
}

// Only an exact zero rotation is left out: a NaN one is written, as null.
const rec::Kind& describe(rec::Of<CardT>) {
  static const rec::Kind k = rec::record<CardT>(
      "CardT", rec::unknown::skip,
      {rec::required("start", &CardT::start), rec::required("end", &CardT::end),
       rec::required("shape", &CardT::shape), rec::required("x", &CardT::x),
       rec::required("y", &CardT::y), rec::required("w", &CardT::w), rec::required("h", &CardT::h),
       rec::required("r", &CardT::r),
       rec::defaulted("rotation_deg", &CardT::rotation_deg).omit_when([](const void* v) {
         return *static_cast<const double*>(v) == 0.0;
       })});
  return k;
}

const rec::Kind& describe(rec::Of<BlurT>) {
  static const rec::Kind k = rec::record<BlurT>(
      "BlurT", rec::unknown::skip,
      {rec::required("start", &BlurT::start), rec::required("end", &BlurT::end),
       rec::required("word", &BlurT::word), rec::required("text", &BlurT::text),
       rec::required("lead", &BlurT::lead), rec::required("lead_words", &BlurT::lead_words)});
  return k;
}

const rec::Kind& describe(rec::Of<TitleWord>) {
  static const rec::Kind k = rec::record<TitleWord>(
      "TitleWord", rec::unknown::skip,
      {rec::required("text", &TitleWord::text), rec::required("word", &TitleWord::word),
       rec::required("start", &TitleWord::start)});
  return k;
}

const rec::Kind& describe(rec::Of<TitleT>) {
  static const rec::Kind k = rec::record<TitleT>(
      "TitleT", rec::unknown::skip,
      {rec::required("start", &TitleT::start), rec::required("end", &TitleT::end),
       rec::required("words", &TitleT::words)});
  return k;
}

const rec::Kind& describe(rec::Of<BrollT>) {
  static const rec::Kind k = rec::record<BrollT>(
      "BrollT", rec::unknown::skip,
      {rec::required("start", &BrollT::start), rec::required("end", &BrollT::end),
       rec::required("word", &BrollT::word), rec::optional("file", &BrollT::file),
       rec::required("photo", &BrollT::photo), rec::required("name", &BrollT::name)});
  return k;
}

const rec::Kind& describe(rec::Of<HookTitle>) {
  static const rec::Kind k = rec::record<HookTitle>(
      "HookTitle", rec::unknown::skip,
      {rec::required("start", &HookTitle::start), rec::required("end", &HookTitle::end),
       rec::required("text", &HookTitle::text), rec::required("words", &HookTitle::words)});
  return k;
}

const rec::Kind& describe(rec::Of<KeyT>) {
  static const rec::Kind k =
      rec::record<KeyT>("KeyT", rec::unknown::skip,
                        {rec::required("start", &KeyT::start), rec::required("end", &KeyT::end),
                         rec::required("word", &KeyT::word), rec::required("text", &KeyT::text),
                         rec::required("kind", &KeyT::kind), rec::required("words", &KeyT::words),
                         rec::optional("face", &KeyT::face)});
  return k;
}

const rec::Kind& describe(rec::Of<Timeline>) {
  static const rec::Kind k = rec::record<Timeline>(
      "Timeline", rec::unknown::skip,
      {rec::required("version", &Timeline::version), rec::required("look", &Timeline::look),
       rec::required("accent", &Timeline::accent), rec::required("rate", &Timeline::rate),
       rec::required("fps", &Timeline::fps), rec::required("frames", &Timeline::frames),
       rec::required("total", &Timeline::total), rec::required("behind", &Timeline::behind),
       rec::required("outline", &Timeline::outline), rec::required("cards", &Timeline::cards),
       rec::required("blurs", &Timeline::blurs), rec::required("titles", &Timeline::titles),
       rec::required("brolls", &Timeline::brolls),
       rec::optional("hook_title", &Timeline::hook_title), rec::required("keys", &Timeline::keys),
       rec::required("speaker_off", &Timeline::speaker_off),
       rec::defaulted("frame", &Timeline::frame).omit_none(),
       rec::defaulted("places", &Timeline::places).omit_empty(),
       rec::defaulted("on", &Timeline::on).omit_empty()});
  return k;
}

}  // namespace vx_jobs::looks
