#include "vx_captions/text_anim.hpp"

#include "vx_core/json.hpp"
#include "vx_captions/caption_presets_json.hpp"
#include "vx_captions/captions.hpp"
#include "vx_captions/captions_json.hpp"

namespace vx_jobs::text_anim {

namespace {

using vx_core::json::Value;

// The JSON form of a caption record; the catalogue's own records always write.
template <class T>
Value anim_form(const T& v) {
  auto out = vx_core::json::to_value(v);
  return out ? std::move(*out) : Value();
}

template <class T>
Value anim_form_or_null(const std::optional<T>& v) {
  return v ? anim_form(*v) : Value(nullptr);
}

Value preset_form(const caption_presets::Preset& p) {
  return vx_core::json::Object{
      {"reveal", p.reveal == caption_presets::Reveal::Progressive ? "progressive" : "full"},
      {"entry", anim_form(p.entry)},
      {"upcoming", anim_form(p.upcoming)},
      {"active", anim_form(p.active)},
      {"spoken", anim_form(p.spoken)},
      {"active_box", anim_form_or_null(p.active_box)},
      {"typewriter", anim_form_or_null(p.typewriter)},
      {"alternate", anim_form(p.alternate)}};
}

In generic_in(std::string id, std::string name, Motion motion) {
  return In{std::move(id), std::move(name), "text",       false,
            std::nullopt,  std::nullopt,    std::nullopt, std::move(motion)};
}

}  // namespace

std::vector<In> ins() {
  std::vector<In> out;
  out.push_back(
      In{"none", "None", "text", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  for (const auto& style : captions::styles()) {
    In in{"caption:" + style.id, style.name,   "caption",    true,
          std::nullopt,          std::nullopt, std::nullopt, std::nullopt};
    if (style.preset) {
      in.preset = preset_form(*style.preset);
    } else if (style.highlight) {
      in.highlight = anim_form(*style.highlight);
    } else {
      in.pop =
          Pop{style.pop_from, style.pop_peak, style.pop_ms, style.pop_peak_share, style.pop_fit};
    }
    out.push_back(std::move(in));
  }
  out.push_back(
      generic_in("typewriter", "Typewriter", {0, "linear", 0, 0, 0, 1.0, std::nullopt, 0.045}));
  out.push_back(generic_in("fade_up", "Fade up",
                           {0.45, "ease_out_cubic", 0, 0, 24, 1.0, std::nullopt, std::nullopt}));
  out.push_back(generic_in("slide_in", "Slide in",
                           {0.45, "ease_out_cubic", 0, -60, 0, 1.0, std::nullopt, std::nullopt}));
  out.push_back(generic_in("scale_bounce", "Scale bounce",
                           {0.5, "ease_out_back", 0, 0, 0, 0.6, 1.08, std::nullopt}));
  return out;
}

std::vector<Out> outs() {
  return {
      {"none", "None", {0, "linear", 1.0, 0, 0, 1.0, std::nullopt, std::nullopt}},
      {"fade", "Fade", {0.3, "ease_in_cubic", 0, 0, 0, 1.0, std::nullopt, std::nullopt}},
      {"pop_out", "Pop out", {0.3, "ease_in_back", 0, 0, 0, 0, 1.1, std::nullopt}},
      {"slide_out",
       "Slide out",
       {0.35, "ease_in_cubic", 0, 60, 0, 1.0, std::nullopt, std::nullopt}},
  };
}

}  // namespace vx_jobs::text_anim
