#include "vx_looks/reel_json.hpp"

#include <cmath>

namespace vx_jobs::reel {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Moment>) {
  static const rec::Kind k = rec::record<Moment>(
      "Moment", rec::unknown::reject, {rec::required<rec::as_usize>("word", &Moment::word)});
  return k;
}

const rec::Kind& describe(rec::Of<ChipPlan>) {
  static const rec::Kind k =
      rec::record<ChipPlan>("ChipPlan", rec::unknown::reject,
                            {rec::required<rec::as_usize>("word", &ChipPlan::word),
                             rec::required("text", &ChipPlan::text)});
  return k;
}

const rec::Kind& describe(rec::Of<Item>) {
  static const rec::Kind k = rec::record<Item>(
      "Item", rec::unknown::reject,
      {rec::required<rec::as_usize>("word", &Item::word), rec::required("icon", &Item::icon),
       rec::required("title", &Item::title), rec::required("line", &Item::line)});
  return k;
}

const rec::Kind& describe(rec::Of<Scene>) {
  static const rec::Kind k = rec::record<Scene>(
      "Scene", rec::unknown::reject,
      {rec::required("type", &Scene::type), rec::required<rec::as_usize>("word", &Scene::word),
       rec::required<rec::as_usize>("end_word", &Scene::end_word),
       rec::required("chip", &Scene::chip), rec::required("badge", &Scene::badge),
       rec::required("title", &Scene::title), rec::required("line", &Scene::line),
       rec::required("items", &Scene::items)});
  return k;
}

const rec::Kind& describe(rec::Of<Plan>) {
  static const rec::Kind k = rec::record<Plan>(
      "Plan", rec::unknown::reject,
      {rec::required<rec::as_usize>("hook_word", &Plan::hook_word),
       rec::required("moments", &Plan::moments), rec::required("chips", &Plan::chips),
       rec::required("scenes", &Plan::scenes)});
  return k;
}

const rec::Kind& describe(rec::Of<BehindWord>) {
  static const rec::Kind k = rec::record<BehindWord>(
      "BehindWord", rec::unknown::skip,
      {rec::required("text", &BehindWord::text), rec::required("word", &BehindWord::word),
       rec::required("start", &BehindWord::start), rec::required("end", &BehindWord::end),
       rec::required("x", &BehindWord::x), rec::required("baseline", &BehindWord::baseline),
       rec::required("em", &BehindWord::em), rec::required("w", &BehindWord::w),
       rec::required("visible", &BehindWord::visible)});
  return k;
}

const rec::Kind& describe(rec::Of<ChipT>) {
  static const rec::Kind k = rec::record<ChipT>(
      "ChipT", rec::unknown::skip,
      {rec::required("text", &ChipT::text), rec::required("badge", &ChipT::badge),
       rec::required("start", &ChipT::start), rec::required("end", &ChipT::end),
       rec::required("y", &ChipT::y), rec::defaulted("x", &ChipT::x).omit_none(),
       // A scale within rounding of 1 is no scale at all.
       rec::defaulted("scale", &ChipT::scale, 1.0).omit_when([](const void* v) {
         return std::abs(*static_cast<const double*>(v) - 1.0) < 1e-12;
       }),
       rec::defaulted("rotation_deg", &ChipT::rotation_deg, 0.0).omit_zero()});
  return k;
}

const rec::Kind& describe(rec::Of<ItemT>) {
  static const rec::Kind k = rec::record<ItemT>(
      "ItemT", rec::unknown::skip,
      {rec::required("start", &ItemT::start), rec::required("word", &ItemT::word),
       rec::required("icon", &ItemT::icon), rec::required("title", &ItemT::title),
       rec::required("line", &ItemT::line)});
  return k;
}

const rec::Kind& describe(rec::Of<SceneT>) {
  static const rec::Kind k = rec::record<SceneT>(
      "SceneT", rec::unknown::skip,
      {rec::required("kind", &SceneT::kind), rec::required("start", &SceneT::start),
       rec::required("end", &SceneT::end), rec::required("word", &SceneT::word),
       rec::required("top", &SceneT::top), rec::required("scale", &SceneT::scale),
       rec::defaulted("cx", &SceneT::cx).omit_none(), rec::required("chip", &SceneT::chip),
       rec::required("badge", &SceneT::badge), rec::required("title", &SceneT::title),
       rec::required("line", &SceneT::line), rec::required("items", &SceneT::items),
       rec::defaulted("rotation_deg", &SceneT::rotation_deg, 0.0).omit_zero()});
  return k;
}

const rec::Kind& describe(rec::Of<Timeline>) {
  static const rec::Kind k = rec::record<Timeline>(
      "Timeline", rec::unknown::skip,
      {rec::required("version", &Timeline::version), rec::required("rate", &Timeline::rate),
       rec::required("fps", &Timeline::fps), rec::required("frames", &Timeline::frames),
       rec::required("total", &Timeline::total), rec::required("behind", &Timeline::behind),
       rec::required("chips", &Timeline::chips), rec::required("scenes", &Timeline::scenes),
       rec::optional("whoosh", &Timeline::whoosh), rec::required("taps", &Timeline::taps),
       rec::optional("chime", &Timeline::chime),
       rec::defaulted("left_out", &Timeline::left_out).omit_empty(),
       rec::defaulted("frame", &Timeline::frame).omit_none()});
  return k;
}

}  // namespace vx_jobs::reel
