#include "vx_captions/captions_json.hpp"

namespace vx_jobs::captions {
using namespace vx_core::record;

const Kind& describe(Of<Highlight>) {
  static const Kind k = record<Highlight>(
      "Highlight", unknown::reject,
      {required("min_words", &Highlight::min_words), required("max_words", &Highlight::max_words),
       defaulted("target_words", &Highlight::target_words, std::uint64_t{6}),
       required("line_chars", &Highlight::line_chars), required("max_lines", &Highlight::max_lines),
       required("max_line_width", &Highlight::max_line_width),
       required("cap_px", &Highlight::cap_px), required("line_pitch", &Highlight::line_pitch),
       required("box_color", &Highlight::box_color),
       required("box_radius_px", &Highlight::box_radius_px),
       required("box_pad_x_px", &Highlight::box_pad_x_px),
       required("box_pad_y_px", &Highlight::box_pad_y_px),
       required("capcut_font_id", &Highlight::capcut_font_id),
       required("capcut_font_path", &Highlight::capcut_font_path),
       required("capcut_em_px_per_size", &Highlight::capcut_em_px_per_size)});
  return k;
}

// The 29 catalogue keys; the fields set after reading are not among them, so
// a catalogue text that names one fails like any unknown key.
const Kind& describe(Of<CaptionStyle>) {
  using S = CaptionStyle;
  static const Kind k =
      record<S>("CaptionStyle", unknown::reject,
                {defaulted("id", &S::id),
                 defaulted("name", &S::name),
                 defaulted("words_per_caption", &S::words_per_caption),
                 defaulted("uppercase", &S::uppercase),
                 defaulted("color", &S::color),
                 defaulted("y", &S::y),
                 defaulted("word7_width", &S::word7_width),
                 defaulted("gap_hide_ms", &S::gap_hide_ms),
                 defaulted("shadow_color", &S::shadow_color),
                 defaulted("shadow_alpha", &S::shadow_alpha),
                 defaulted("shadow_angle_deg", &S::shadow_angle_deg),
                 defaulted("shadow_distance", &S::shadow_distance),
                 defaulted("shadow_softness", &S::shadow_softness),
                 defaulted("pop_from", &S::pop_from),
                 defaulted("pop_peak", &S::pop_peak),
                 defaulted("pop_ms", &S::pop_ms),
                 defaulted("pop_peak_share", &S::pop_peak_share),
                 defaulted("pop_fit", &S::pop_fit),
                 defaulted("capcut_font", &S::capcut_font),
                 defaulted("capcut_bold", &S::capcut_bold),
                 defaulted("capcut_font_size", &S::capcut_font_size),
                 defaulted("capcut_scale", &S::capcut_scale),
                 defaulted("capcut_shadow_distance", &S::capcut_shadow_distance),
                 defaulted("capcut_shadow_smoothing", &S::capcut_shadow_smoothing),
                 defaulted("burn_font_family", &S::burn_font_family),
                 defaulted("burn_font_file", &S::burn_font_file),
                 defaulted("burn_word7_px_at_100", &S::burn_word7_px_at_100),
                 defaulted("highlight", &S::highlight),
                 defaulted("preset", &S::preset)});
  return k;
}

const Kind& describe(Of<StyleFile>) {
  static const Kind k = record<StyleFile>(
      "StyleFile", unknown::reject,
      {required("default", &StyleFile::default_id), required("style", &StyleFile::style)});
  return k;
}

const Kind& describe(Of<SentStyle>) {
  static const Kind k = record<SentStyle>(
      "CaptionStyle", unknown::reject,
      {flatten(&SentStyle::style), defaulted("own_line_height", &SentStyle::own_line_height)});
  return k;
}

const Kind& describe(Of<WordBox>) {
  static const Kind k = record<WordBox>(
      "WordBox", unknown::reject,
      {required("cue", &WordBox::cue), required("x", &WordBox::x), required("w", &WordBox::w)});
  return k;
}

const Kind& describe(Of<PhraseLine>) {
  static const Kind k = record<PhraseLine>(
      "PhraseLine", unknown::reject,
      {required("baseline", &PhraseLine::baseline), required("words", &PhraseLine::words)});
  return k;
}

const Kind& describe(Of<PhraseBox>) {
  static const Kind k =
      record<PhraseBox>("PhraseBox", unknown::reject,
                        {required("first", &PhraseBox::first), required("last", &PhraseBox::last),
                         required("start", &PhraseBox::start), required("end", &PhraseBox::end),
                         required("em", &PhraseBox::em), required("cap", &PhraseBox::cap),
                         required("lines", &PhraseBox::lines)});
  return k;
}

}  // namespace vx_jobs::captions
