// The job-folder loaders of this component: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_looks/corner/backgrounds_json.hpp"
#include "vx_looks/corner/broll_json.hpp"
#include "vx_looks/corner/cutout_json.hpp"
#include "vx_looks/explainer_style_json.hpp"
#include "vx_looks/loaders.hpp"
#include "vx_looks/portrait_json.hpp"
#include "vx_looks/slide_edits_json.hpp"

namespace vx_jobs::loaders {

namespace rows {
// The user's slide edits: set aside when damaged, for the same reason.
const Row slide_edits{"SlideEdits",
                      "review/slides.json in the user-stage folder",
                      "slide_edits::load",
                      Policy::empty,
                      false,
                      kind<slide_edits::SlideEdits>};
// The user's chosen backgrounds are set aside when damaged: the next change
// writes the file again.
const Row corner_backgrounds{"Saved",
                             "backgrounds.json in the job's user stage \"review\"",
                             "corner::backgrounds::load",
                             Policy::empty,
                             false,
                             kind<corner::backgrounds::Saved>};
// A plan that does not read is planned again.
const Row corner_broll_plan{"Plan",
                            "broll_{key}.json in the work folder's \"corner\"",
                            "corner::broll::load_plan",
                            Policy::absent,
                            false,
                            kind<corner::broll::Plan>};
// The user's block edits are set aside when damaged: the next edit writes
// the file again.
const Row corner_broll_edits{"Edits",
                             "broll.json in the job's user stage \"review\"",
                             "corner::broll::load_edits",
                             Policy::empty,
                             false,
                             kind<corner::broll::Edits>};
// A cut-out whose description does not read is cut again.
const Row corner_cut{"Cut",
                     "cut.json in the folder \"cut_{key}\" of the work folder's \"corner\"",
                     "corner::cutout::load",
                     Policy::absent,
                     false,
                     kind<corner::cutout::Cut>};
const Row portrait_setting{"Setting",
                           "portrait.json in the job's user stage \"review\"",
                           "portrait::saved",
                           Policy::set_aside,
                           false,
                           kind<portrait::Setting>};
const Row style_choice{"StyleChoice",
                       "style.json in the job's user stage \"review\"",
                       "explainer::load_style",
                       Policy::empty,
                       false,
                       kind<explainer::StyleChoice>};
// Masks whose description does not read are made again.
const Row portrait_made{"Made",
                        "{key}.json in the work folder's \"portrait\"",
                        "portrait::ready",
                        Policy::absent,
                        false,
                        kind<portrait::Made>};
}  // namespace rows

}  // namespace vx_jobs::loaders

namespace vx_looks::loaders {

std::span<const vx_jobs::loaders::Row* const> table() {
  namespace rows = vx_jobs::loaders::rows;
  static const vx_jobs::loaders::Row* const all[] = {
      &rows::slide_edits,        &rows::corner_backgrounds, &rows::corner_broll_plan,
      &rows::corner_broll_edits, &rows::corner_cut,         &rows::portrait_setting,
      &rows::style_choice,       &rows::portrait_made,
  };
  return all;
}

}  // namespace vx_looks::loaders
