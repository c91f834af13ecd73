#include "vx_layers/layers_ops_json.hpp"

#include <expected>
#include <string>

#include "vx_animate/animate_json.hpp"
#include "vx_animate/keyframes_json.hpp"
#include "vx_color/params_json.hpp"
#include "vx_jobs/edits_choices_json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_jobs/transform_json.hpp"
#include "vx_render/masks_json.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::layers::op {
namespace rec = vx_core::record;
using rec::defaulted;
using rec::Kind;
using rec::Of;
using rec::record;
using rec::required;
using rec::unknown::reject;

namespace {
bool layer_op_not_given(const void* v) {
  return !static_cast<const Given*>(v)->given;
}
}  // namespace

// Held as read; a null is kept apart from an absent key, which the field's
// default (not given) stands for.
const Kind& describe(Of<Given>) {
  static const Kind k = rec::converted<Given, vx_core::json::Value>(
      [](const Given& g) { return g.value; },
      [](vx_core::json::Value v) -> std::expected<Given, std::string> {
        return Given{true, std::move(v)};
      });
  return k;
}

const Kind& describe(Of<AddItem>) {
  static const Kind k =
      record<AddItem>("AddItem", reject,
                      {required("item", &AddItem::item), required("at", &AddItem::at),
                       defaulted("layer", &AddItem::layer)});
  return k;
}

const Kind& describe(Of<AddLayer>) {
  static const Kind k = record<AddLayer>(
      "AddLayer", reject,
      {defaulted<rec::as_usize>("index", &AddLayer::index), defaulted("name", &AddLayer::name)});
  return k;
}

const Kind& describe(Of<Move>) {
  static const Kind k =
      record<Move>("Move", reject,
                   {required("item", &Move::item), required("at", &Move::at),
                    defaulted("layer", &Move::layer), defaulted("new_layer", &Move::new_layer)});
  return k;
}

const Kind& describe(Of<Link>) {
  static const Kind k = record<Link>(
      "Link", reject, {required("item", &Link::item), required("linked", &Link::linked)});
  return k;
}

const Kind& describe(Of<Trim>) {
  static const Kind k =
      record<Trim>("Trim", reject,
                   {required("item", &Trim::item), required("start", &Trim::start),
                    required("end", &Trim::end)});
  return k;
}

const Kind& describe(Of<Split>) {
  static const Kind k =
      record<Split>("Split", reject, {required("item", &Split::item), required("at", &Split::at)});
  return k;
}

const Kind& describe(Of<Delete>) {
  static const Kind k = record<Delete>("Delete", reject, {required("item", &Delete::item)});
  return k;
}

const Kind& describe(Of<DeleteLayer>) {
  static const Kind k =
      record<DeleteLayer>("DeleteLayer", reject, {required("layer", &DeleteLayer::layer)});
  return k;
}

const Kind& describe(Of<Reorder>) {
  static const Kind k = record<Reorder>(
      "Reorder", reject,
      {required("layer", &Reorder::layer), required<rec::as_usize>("index", &Reorder::index)});
  return k;
}

const Kind& describe(Of<Transform>) {
  static const Kind k = record<Transform>(
      "Transform", reject,
      {required("item", &Transform::item), required("transform", &Transform::transform)});
  return k;
}

const Kind& describe(Of<SetText>) {
  static const Kind k =
      record<SetText>("SetText", reject,
                      {required("item", &SetText::item), defaulted("content", &SetText::content),
                       defaulted("style", &SetText::style), defaulted("color", &SetText::color),
                       defaulted("transform", &SetText::transform)});
  return k;
}

const Kind& describe(Of<Volume>) {
  static const Kind k =
      record<Volume>("Volume", reject,
                     {required("item", &Volume::item), required("volume_db", &Volume::volume_db),
                      required("muted", &Volume::muted)});
  return k;
}

const Kind& describe(Of<Color>) {
  static const Kind k = record<Color>(
      "Color", reject, {required("items", &Color::items), defaulted("color", &Color::color)});
  return k;
}

const Kind& describe(Of<Animate>) {
  static const Kind k =
      record<Animate>("Animate", reject,
                      {required("items", &Animate::items), required("slot", &Animate::slot),
                       defaulted("value", &Animate::value)});
  return k;
}

const Kind& describe(Of<AnimateEach>) {
  static const Kind k = record<AnimateEach>(
      "AnimateEach", reject,
      {required("slot", &AnimateEach::slot), required("set", &AnimateEach::set)});
  return k;
}

const Kind& describe(Of<SetAnimation>) {
  static const Kind k = record<SetAnimation>(
      "SetAnimation", reject,
      {required("items", &SetAnimation::items), defaulted("animation", &SetAnimation::animation)});
  return k;
}

const Kind& describe(Of<MainVolume>) {
  static const Kind k = record<MainVolume>(
      "MainVolume", reject,
      {required("volume_db", &MainVolume::volume_db), required("muted", &MainVolume::muted)});
  return k;
}

const Kind& describe(Of<ClipVolume>) {
  static const Kind k = record<ClipVolume>(
      "ClipVolume", reject,
      {required("a_in", &ClipVolume::a_in), defaulted("a_out", &ClipVolume::a_out),
       required("volume_db", &ClipVolume::volume_db),
       defaulted("muted", &ClipVolume::muted, false)});
  return k;
}

const Kind& describe(Of<Hide>) {
  static const Kind k = record<Hide>(
      "Hide", reject, {required("layer", &Hide::layer), required("hidden", &Hide::hidden)});
  return k;
}

const Kind& describe(Of<Lock>) {
  static const Kind k = record<Lock>(
      "Lock", reject, {required("layer", &Lock::layer), required("locked", &Lock::locked)});
  return k;
}

const Kind& describe(Of<ClipStyle>) {
  static const Kind k = record<ClipStyle>(
      "ClipStyle", reject,
      {defaulted("clips", &ClipStyle::clips), required("style", &ClipStyle::style)});
  return k;
}

const Kind& describe(Of<RefillGraphic>) {
  static const Kind k =
      record<RefillGraphic>("RefillGraphic", reject, {required("item", &RefillGraphic::item)});
  return k;
}

const Kind& describe(Of<SetGraphic>) {
  static const Kind k = record<SetGraphic>(
      "SetGraphic", reject,
      {required("item", &SetGraphic::item), defaulted("template", &SetGraphic::template_id),
       defaulted("slots", &SetGraphic::slots), defaulted("accent", &SetGraphic::accent),
       defaulted("anchor", &SetGraphic::anchor),
       defaulted("at", &SetGraphic::at).omit_when(layer_op_not_given)});
  return k;
}

const Kind& describe(Of<SetTransform>) {
  static const Kind k = record<SetTransform>("SetTransform", reject,
                                             {required("element", &SetTransform::element),
                                              required("transform", &SetTransform::transform)});
  return k;
}

const Kind& describe(Of<ResetTransform>) {
  static const Kind k = record<ResetTransform>("ResetTransform", reject,
                                               {required("element", &ResetTransform::element)});
  return k;
}

const Kind& describe(Of<SetTrack>) {
  static const Kind k =
      record<SetTrack>("SetTrack", reject,
                       {required("track", &SetTrack::track), defaulted("hidden", &SetTrack::hidden),
                        defaulted("muted", &SetTrack::muted)});
  return k;
}

const Kind& describe(Of<Solo>) {
  static const Kind k = record<Solo>(
      "Solo", reject,
      {required("track", &Solo::track), required("kind", &Solo::kind), required("on", &Solo::on)});
  return k;
}

const Kind& describe(Of<Merge>) {
  static const Kind k =
      record<Merge>("Merge", reject,
                    {defaulted("items", &Merge::items), defaulted("clips", &Merge::clips),
                     defaulted("sounds", &Merge::sounds), defaulted("lines", &Merge::lines)});
  return k;
}

const Kind& describe(Of<Unmerge>) {
  static const Kind k = record<Unmerge>("Unmerge", reject, {required("id", &Unmerge::id)});
  return k;
}

const Kind& describe(Of<RenameMerged>) {
  static const Kind k = record<RenameMerged>(
      "RenameMerged", reject,
      {required("id", &RenameMerged::id), required("name", &RenameMerged::name)});
  return k;
}

const Kind& describe(Of<SetTransition>) {
  static const Kind k = record<SetTransition>(
      "SetTransition", reject,
      {required("a", &SetTransition::a), required("b", &SetTransition::b),
       required("kind", &SetTransition::kind), defaulted("frames_a", &SetTransition::frames_a),
       defaulted("frames_b", &SetTransition::frames_b),
       defaulted("color", &SetTransition::color).omit_when(layer_op_not_given)});
  return k;
}

const Kind& describe(Of<RemoveTransition>) {
  static const Kind k = record<RemoveTransition>(
      "RemoveTransition", reject,
      {required("a", &RemoveTransition::a), required("b", &RemoveTransition::b)});
  return k;
}

const Kind& describe(Of<SetMask>) {
  static const Kind k = record<SetMask>(
      "SetMask", reject, {required("items", &SetMask::items), defaulted("mask", &SetMask::mask)});
  return k;
}

const Kind& describe(Of<SetClipMask>) {
  static const Kind k = record<SetClipMask>(
      "SetClipMask", reject,
      {required("clips", &SetClipMask::clips), defaulted("mask", &SetClipMask::mask)});
  return k;
}

const Kind& describe(Of<Open>) {
  static const Kind k = record<Open>("Open", reject, {defaulted("id", &Open::id)});
  return k;
}

// The keyframe operations name their target first: "item", "clip", "video".
const Kind& describe(Of<SetKeys>) {
  static const Kind k =
      record<SetKeys>("SetKeys", reject,
                      {defaulted("item", &SetKeys::item), defaulted("clip", &SetKeys::clip),
                       defaulted("video", &SetKeys::video), required("at", &SetKeys::at),
                       required("values", &SetKeys::values), defaulted("ease", &SetKeys::ease)});
  return k;
}

const Kind& describe(Of<DeleteKeys>) {
  static const Kind k = record<DeleteKeys>(
      "DeleteKeys", reject,
      {defaulted("item", &DeleteKeys::item), defaulted("clip", &DeleteKeys::clip),
       defaulted("video", &DeleteKeys::video), required("keys", &DeleteKeys::keys)});
  return k;
}

const Kind& describe(Of<MoveKeys>) {
  static const Kind k =
      record<MoveKeys>("MoveKeys", reject,
                       {defaulted("item", &MoveKeys::item), defaulted("clip", &MoveKeys::clip),
                        defaulted("video", &MoveKeys::video), required("keys", &MoveKeys::keys),
                        required("by", &MoveKeys::by)});
  return k;
}

const Kind& describe(Of<SetKeyEase>) {
  static const Kind k = record<SetKeyEase>(
      "SetKeyEase", reject,
      {defaulted("item", &SetKeyEase::item), defaulted("clip", &SetKeyEase::clip),
       defaulted("video", &SetKeyEase::video), required("keys", &SetKeyEase::keys),
       required("ease", &SetKeyEase::ease)});
  return k;
}

const Kind& describe(Of<PutKeys>) {
  static const Kind k = record<PutKeys>(
      "PutKeys", reject,
      {required("clip", &PutKeys::clip), required("keyframes", &PutKeys::keyframes)});
  return k;
}

const Kind& describe(Of<PasteKeys>) {
  static const Kind k =
      record<PasteKeys>("PasteKeys", reject,
                        {defaulted("item", &PasteKeys::item), defaulted("clip", &PasteKeys::clip),
                         defaulted("video", &PasteKeys::video), required("at", &PasteKeys::at),
                         required("keyframes", &PasteKeys::keyframes)});
  return k;
}

const Kind& describe(Of<ClearKeys>) {
  static const Kind k = record<ClearKeys>(
      "ClearKeys", reject,
      {defaulted("item", &ClearKeys::item), defaulted("clip", &ClearKeys::clip),
       defaulted("video", &ClearKeys::video), defaulted("props", &ClearKeys::props)});
  return k;
}

const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>) {
  using vx_core::record::fields;
  using vx_core::record::unit;
  namespace tagging = vx_core::record::tagging;
  static const vx_core::record::Kind k =
      vx_core::record::tagged<EditOp>("EditOp", tagging::internal("op"),
                                      {fields("add_item", "AddItem"),
                                       fields("add_layer", "AddLayer"),
                                       fields("move", "Move"),
                                       fields("link", "Link"),
                                       fields("trim", "Trim"),
                                       fields("split", "Split"),
                                       fields("delete", "Delete"),
                                       fields("delete_layer", "DeleteLayer"),
                                       fields("reorder", "Reorder"),
                                       fields("transform", "Transform"),
                                       fields("set_text", "SetText"),
                                       fields("volume", "Volume"),
                                       fields("color", "Color"),
                                       fields("animate", "Animate"),
                                       fields("animate_each", "AnimateEach"),
                                       fields("set_animation", "SetAnimation"),
                                       fields("main_volume", "MainVolume"),
                                       fields("clip_volume", "ClipVolume"),
                                       fields("hide", "Hide"),
                                       fields("lock", "Lock"),
                                       fields("clip_style", "ClipStyle"),
                                       fields("refill_graphic", "RefillGraphic"),
                                       fields("set_graphic", "SetGraphic"),
                                       fields("set_transform", "SetTransform"),
                                       fields("reset_transform", "ResetTransform"),
                                       fields("set_track", "SetTrack"),
                                       fields("solo", "Solo"),
                                       fields("merge", "Merge"),
                                       fields("unmerge", "Unmerge"),
                                       fields("rename_merged", "RenameMerged"),
                                       fields("set_transition", "SetTransition"),
                                       fields("remove_transition", "RemoveTransition"),
                                       fields("set_mask", "SetMask"),
                                       fields("set_clip_mask", "SetClipMask"),
                                       fields("open", "Open"),
                                       fields("set_keys", "SetKeys"),
                                       fields("delete_keys", "DeleteKeys"),
                                       fields("move_keys", "MoveKeys"),
                                       fields("set_key_ease", "SetKeyEase"),
                                       fields("put_keys", "PutKeys"),
                                       fields("paste_keys", "PasteKeys"),
                                       fields("clear_keys", "ClearKeys"),
                                       unit("undo", "Undo"),
                                       unit("redo", "Redo")});
  return k;
}

}  // namespace vx_jobs::layers::op
