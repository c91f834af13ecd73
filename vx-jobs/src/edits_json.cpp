#include "vx_jobs/edits_json.hpp"

#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_core/time_json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace vx_jobs::edits {
using namespace vx_core::record;
namespace json = vx_core::json;

const Kind& describe(Of<UserCut>) {
  static const Kind k = record<UserCut>(
      "UserCut", unknown::reject,
      {required("a_in", &UserCut::a_in), required("a_out", &UserCut::a_out),
       required("label", &UserCut::label), required("origin", &UserCut::origin),
       defaulted("word_range", &UserCut::word_range).omit_none(),
       defaulted("pin", &UserCut::pin).omit_false(), defaulted("gap", &UserCut::gap).omit_false(),
       defaulted("forced", &UserCut::forced).omit_false()});
  return k;
}

const Kind& describe(Of<GapSet>) {
  static const Kind k =
      record<GapSet>("GapSet", unknown::reject,
                     {required("at", &GapSet::at), required("frames", &GapSet::frames)});
  return k;
}

const Kind& describe(Of<PlanEdits>) {
  static const Kind k = record<PlanEdits>(
      "PlanEdits", unknown::reject,
      {defaulted("disabled", &PlanEdits::disabled), defaulted("added", &PlanEdits::added),
       defaulted("gaps", &PlanEdits::gaps).omit_empty(),
       defaulted("exact", &PlanEdits::exact).omit_empty(),
       defaulted("order", &PlanEdits::order).omit_empty()});
  return k;
}

const Kind& describe(Of<Step>) {
  static const Kind k =
      record<Step>("Step", unknown::skip,
                   {required("edits", &Step::edits), defaulted("correction", &Step::correction),
                    defaulted("layers", &Step::layers).omit_none()});
  return k;
}

const Kind& describe(Of<History>) {
  static const Kind k =
      record<History>("History", unknown::skip,
                      {defaulted("undo", &History::undo), defaulted("redo", &History::redo)});
  return k;
}

const Kind& describe(Of<SetEnabled>) {
  static const Kind k = record<SetEnabled>(
      "SetEnabled", unknown::reject,
      {required("a_in", &SetEnabled::a_in), required("a_out", &SetEnabled::a_out),
       required("enabled", &SetEnabled::enabled)});
  return k;
}

const Kind& describe(Of<MoveCut>) {
  static const Kind k = record<MoveCut>(
      "MoveCut", unknown::reject,
      {required("a_in", &MoveCut::a_in), required("a_out", &MoveCut::a_out),
       required("new_in", &MoveCut::new_in), required("new_out", &MoveCut::new_out)});
  return k;
}

const Kind& describe(Of<AddCut>) {
  static const Kind k =
      record<AddCut>("AddCut", unknown::reject,
                     {required("a_in", &AddCut::a_in), required("a_out", &AddCut::a_out),
                      defaulted("gap", &AddCut::gap)});
  return k;
}

const Kind& describe(Of<CutWords>) {
  static const Kind k =
      record<CutWords>("CutWords", unknown::reject,
                       {required("first", &CutWords::first), required("last", &CutWords::last),
                        defaulted("gap", &CutWords::gap)});
  return k;
}

const Kind& describe(Of<RestoreWords>) {
  static const Kind k = record<RestoreWords>(
      "RestoreWords", unknown::reject,
      {required("first", &RestoreWords::first), required("last", &RestoreWords::last)});
  return k;
}

const Kind& describe(Of<NudgeEdge>) {
  static const Kind k = record<NudgeEdge>(
      "NudgeEdge", unknown::reject,
      {required("a_in", &NudgeEdge::a_in), required("a_out", &NudgeEdge::a_out),
       required("side", &NudgeEdge::side), required("delta_ms", &NudgeEdge::delta_ms)});
  return k;
}

const Kind& describe(Of<ShortenPause>) {
  static const Kind k = record<ShortenPause>(
      "ShortenPause", unknown::reject,
      {required("a_in", &ShortenPause::a_in), required("a_out", &ShortenPause::a_out)});
  return k;
}

const Kind& describe(Of<Trim>) {
  static const Kind k =
      record<Trim>("Trim", unknown::reject,
                   {required("k_in", &Trim::k_in), required("k_out", &Trim::k_out),
                    required("side", &Trim::side), required("to", &Trim::to),
                    defaulted("gap", &Trim::gap), defaulted("exact", &Trim::exact)});
  return k;
}

const Kind& describe(Of<PlaceClip>) {
  static const Kind k = record<PlaceClip>(
      "PlaceClip", unknown::reject,
      {required("k_in", &PlaceClip::k_in), required("k_out", &PlaceClip::k_out),
       required("at", &PlaceClip::at), defaulted<as_usize>("to_index", &PlaceClip::to_index)});
  return k;
}

const Kind& describe(Of<SetGap>) {
  static const Kind k =
      record<SetGap>("SetGap", unknown::reject,
                     {required("before", &SetGap::before), required("frames", &SetGap::frames)});
  return k;
}

const Kind& describe(Of<MoveClip>) {
  static const Kind k = record<MoveClip>(
      "MoveClip", unknown::reject,
      {required("k_in", &MoveClip::k_in), required("k_out", &MoveClip::k_out),
       required("at", &MoveClip::at), defaulted("magnet", &MoveClip::magnet, true)});
  return k;
}

const Kind& describe(Of<ClipToLayer>) {
  static const Kind k = record<ClipToLayer>(
      "ClipToLayer", unknown::reject,
      {required("k_in", &ClipToLayer::k_in), required("k_out", &ClipToLayer::k_out),
       required("at", &ClipToLayer::at), defaulted("layer", &ClipToLayer::layer),
       defaulted("new_layer", &ClipToLayer::new_layer), defaulted("gap", &ClipToLayer::gap),
       defaulted("transform", &ClipToLayer::transform)});
  return k;
}

const Kind& describe(Of<LayerToMain>) {
  static const Kind k =
      record<LayerToMain>("LayerToMain", unknown::reject,
                          {required("item", &LayerToMain::item), required("at", &LayerToMain::at),
                           defaulted("magnet", &LayerToMain::magnet, true)});
  return k;
}

const Kind& describe(Of<PlanPatch>) {
  static const Kind k =
      tagged<PlanPatch>("PlanPatch", tagging::internal("op"),
                        {fields("set_enabled", "SetEnabled"), fields("move_cut", "MoveCut"),
                         fields("add_cut", "AddCut"), fields("cut_words", "CutWords"),
                         fields("restore_words", "RestoreWords"), fields("nudge_edge", "NudgeEdge"),
                         fields("shorten_pause", "ShortenPause"), fields("trim", "Trim"),
                         fields("place_clip", "PlaceClip"), fields("set_gap", "SetGap"),
                         fields("move_clip", "MoveClip"), fields("clip_to_layer", "ClipToLayer"),
                         fields("layer_to_main", "LayerToMain"), unit("reset", "Reset"),
                         unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::edits
