#include "vx_captions/caption_presets_json.hpp"

namespace vx_jobs::caption_presets {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Reveal>) {
  static const rec::Kind k = rec::enumeration<Reveal>(
      "Reveal", {{"full", Reveal::Full}, {"progressive", Reveal::Progressive}});
  return k;
}

const rec::Kind& describe(rec::Of<Case>) {
  static const rec::Kind k = rec::enumeration<Case>("Case", {{"as_is", Case::AsIs},
                                                             {"upper", Case::Upper},
                                                             {"lower", Case::Lower},
                                                             {"title", Case::Title}});
  return k;
}

const rec::Kind& describe(rec::Of<Align>) {
  static const rec::Kind k =
      rec::enumeration<Align>("Align", {{"center", Align::Center}, {"left", Align::Left}});
  return k;
}

// One closed record; the look records let every key be absent.
#define VX_CAPTION_RECORD(T, ...)                                        \
  const rec::Kind& describe(rec::Of<T>) {                                \
    using namespace rec;                                                 \
    static const Kind k = record<T>(#T, unknown::reject, {__VA_ARGS__}); \
    return k;                                                            \
  }

VX_CAPTION_RECORD(Shadow, defaulted("color", &Shadow::color), defaulted("alpha", &Shadow::alpha),
                  defaulted("x", &Shadow::x), defaulted("y", &Shadow::y),
                  defaulted("blur", &Shadow::blur))
VX_CAPTION_RECORD(Glow, defaulted("color", &Glow::color), defaulted("alpha", &Glow::alpha),
                  defaulted("blur", &Glow::blur), defaulted("spread", &Glow::spread))
VX_CAPTION_RECORD(Look, defaulted("color", &Look::color), defaulted("alpha", &Look::alpha),
                  defaulted("font", &Look::font), defaulted("scale", &Look::scale),
                  defaulted("glow", &Look::glow))
VX_CAPTION_RECORD(Entry, defaulted("scale", &Entry::scale), defaulted("alpha", &Entry::alpha),
                  defaulted("rise", &Entry::rise), defaulted("rise_ms", &Entry::rise_ms))
VX_CAPTION_RECORD(KeyBox, defaulted("color", &KeyBox::color), defaulted("radius", &KeyBox::radius),
                  defaulted("pad", &KeyBox::pad))
VX_CAPTION_RECORD(Keyword, defaulted("color", &Keyword::color), defaulted("font", &Keyword::font),
                  defaulted("scale", &Keyword::scale), defaulted("stroke", &Keyword::stroke),
                  defaulted("shadow", &Keyword::shadow), defaulted("glow", &Keyword::glow),
                  defaulted("case", &Keyword::case_), defaulted("entry", &Keyword::entry),
                  defaulted("gradient", &Keyword::gradient), defaulted("boxed", &Keyword::boxed))
VX_CAPTION_RECORD(Container, defaulted("color", &Container::color),
                  defaulted("text_color", &Container::text_color),
                  defaulted("radius", &Container::radius), defaulted("full", &Container::full),
                  defaulted("pad_x", &Container::pad_x), defaulted("pad_y", &Container::pad_y),
                  defaulted("grow_ms", &Container::grow_ms), defaulted("tilt", &Container::tilt),
                  defaulted("alpha", &Container::alpha), defaulted("border", &Container::border),
                  defaulted("border_px", &Container::border_px))
VX_CAPTION_RECORD(ActiveBox, defaulted("color", &ActiveBox::color),
                  defaulted("radius", &ActiveBox::radius), defaulted("pad", &ActiveBox::pad),
                  defaulted("move_ms", &ActiveBox::move_ms),
                  defaulted("gradient", &ActiveBox::gradient),
                  defaulted("tight", &ActiveBox::tight),
                  defaulted("underline", &ActiveBox::underline))
VX_CAPTION_RECORD(Echo, defaulted("step", &Echo::step), defaulted("alphas", &Echo::alphas))
VX_CAPTION_RECORD(Stack, defaulted("keep", &Stack::keep), defaulted("gap", &Stack::gap),
                  defaulted("max_pause_ms", &Stack::max_pause_ms))
VX_CAPTION_RECORD(Typewriter, defaulted("max_wpm", &Typewriter::max_wpm),
                  defaulted("blink_ms", &Typewriter::blink_ms))
VX_CAPTION_RECORD(Behind, defaulted("hook_s", &Behind::hook_s), defaulted("width", &Behind::width),
                  defaulted("y", &Behind::y), defaulted("max_cap", &Behind::max_cap))
VX_CAPTION_RECORD(Swatch, defaulted("name", &Swatch::name), defaulted("hex", &Swatch::hex))
VX_CAPTION_RECORD(Accent, defaulted("label", &Accent::label), defaulted("target", &Accent::target),
                  defaulted("default", &Accent::default_), defaulted("swatches", &Accent::swatches),
                  defaulted("custom", &Accent::custom))
VX_CAPTION_RECORD(EmojiSpec, defaulted("size", &EmojiSpec::size), defaulted("gap", &EmojiSpec::gap))
VX_CAPTION_RECORD(
    Preset, defaulted("category", &Preset::category),
    defaulted("description", &Preset::description), defaulted("hint", &Preset::hint),
    defaulted("words", &Preset::words), defaulted("max_lines", &Preset::max_lines),
    defaulted("reveal", &Preset::reveal), defaulted("case", &Preset::case_),
    defaulted("font", &Preset::font), defaulted("size", &Preset::size),
    defaulted("pitch", &Preset::pitch), defaulted("band", &Preset::band),
    defaulted("max_width", &Preset::max_width), defaulted("align", &Preset::align),
    defaulted("fill", &Preset::fill), defaulted("stroke", &Preset::stroke),
    defaulted("stroke_color", &Preset::stroke_color), defaulted("shadow", &Preset::shadow),
    defaulted("glow", &Preset::glow), defaulted("upcoming", &Preset::upcoming),
    defaulted("active", &Preset::active), defaulted("spoken", &Preset::spoken),
    defaulted("entry", &Preset::entry), defaulted("keyword", &Preset::keyword),
    defaulted("container", &Preset::container), defaulted("active_box", &Preset::active_box),
    defaulted("alternate", &Preset::alternate), defaulted("typewriter", &Preset::typewriter),
    defaulted("behind", &Preset::behind), defaulted("accent", &Preset::accent),
    defaulted("key_line", &Preset::key_line), defaulted("key_per_group", &Preset::key_per_group),
    defaulted("echo", &Preset::echo), defaulted("stack", &Preset::stack),
    defaulted("hollow", &Preset::hollow), defaulted("word_tilts", &Preset::word_tilts),
    defaulted("line_tilts", &Preset::line_tilts),
    defaulted("last_line_tilt", &Preset::last_line_tilt), defaulted("word_box", &Preset::word_box),
    defaulted("line_box", &Preset::line_box), defaulted("emoji", &Preset::emoji))

const rec::Kind& describe(rec::Of<Toggles>) {
  using namespace rec;
  static const Kind k = record<Toggles>(
      "Toggles", unknown::skip, {defaulted("on", &Toggles::on), defaulted("off", &Toggles::off)});
  return k;
}

// The laid-out captions: written with every key.
VX_CAPTION_RECORD(PWord, required("cue", &PWord::cue), required("text", &PWord::text),
                  required("x", &PWord::x), required("w", &PWord::w), required("em", &PWord::em),
                  required("font", &PWord::font), required("baseline", &PWord::baseline),
                  required("cap", &PWord::cap), required("ay", &PWord::ay),
                  required("kw", &PWord::kw), optional("alt", &PWord::alt),
                  required("reveal", &PWord::reveal), required("cx", &PWord::cx),
                  required("echo", &PWord::echo), required("line", &PWord::line),
                  required("tilt", &PWord::tilt), required("org", &PWord::org),
                  required("sp", &PWord::sp))
VX_CAPTION_RECORD(LayoutStep, required("at", &LayoutStep::at),
                  required("shift", &LayoutStep::shift), required("x0", &LayoutStep::x0),
                  required("x1", &LayoutStep::x1))
VX_CAPTION_RECORD(Group, required("preset", &Group::preset), required("first", &Group::first),
                  required("last", &Group::last), required("start", &Group::start),
                  required("end", &Group::end), required("em", &Group::em),
                  required("lines", &Group::lines), required("words", &Group::words),
                  optional("rect", &Group::rect), required("steps", &Group::steps),
                  required("line_rects", &Group::line_rects))
VX_CAPTION_RECORD(EmojiPlace, required("cue", &EmojiPlace::cue),
                  required("code", &EmojiPlace::code), required("x", &EmojiPlace::x),
                  required("y", &EmojiPlace::y), required("size", &EmojiPlace::size),
                  required("start", &EmojiPlace::start), required("end", &EmojiPlace::end))
VX_CAPTION_RECORD(
    CaptionLayout, required("ids", &CaptionLayout::ids),
    required("presets", &CaptionLayout::presets), required("groups", &CaptionLayout::groups),
    required("hook", &CaptionLayout::hook), required("hook_times", &CaptionLayout::hook_times),
    required("hook_end", &CaptionLayout::hook_end),
    required("hook_fallback", &CaptionLayout::hook_fallback),
    required("shrunk", &CaptionLayout::shrunk), required("stacked", &CaptionLayout::stacked),
    required("emojis", &CaptionLayout::emojis), required("frame", &CaptionLayout::frame))
#undef VX_CAPTION_RECORD

}  // namespace vx_jobs::caption_presets
