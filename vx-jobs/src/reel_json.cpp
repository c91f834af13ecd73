#include "vx_jobs/reel_json.hpp"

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

}  // namespace vx_jobs::reel
