#pragma once
// The edit operations of the layers document, tagged "op": what the
// interface's layers edit sends, what the application core builds itself
// (keys taken over from a main-track clip, a preset on several items) and
// the undo and redo steps of the history. Reading checks shapes only; which
// ids, clips and keys exist is for the edit that applies the operation.
//
// Conventions of the fields: item and layer ids are a document's `id`s;
// "at", "start" and "end" of items count samples at the plan's source rate
// on the edited output; a main-track clip is the pair [a_in, a_out] of its
// keep; key times count on the target's own key timeline. A keyframe target
// is "item", "clip" or "video", and the edit wants exactly one of them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/keyframes.hpp"
#include "vx_color/params.hpp"
#include "vx_core/json_value.hpp"
#include "vx_jobs/edits_choices.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/transform.hpp"
#include "vx_render/masks.hpp"
#include "vx_render/transitions.hpp"

namespace vx_jobs::layers::op {

using ClipPair = std::array<std::int64_t, 2>;

// A value that the edit examines only when it applies it: absent leaves
// what the document holds, null clears it, anything else is checked then.
struct Given {
  bool given = false;
  vx_core::json::Value value;
  friend bool operator==(const Given&, const Given&) = default;
};

struct AddItem {
  NewItem item;
  std::int64_t at = 0;
  std::optional<std::uint64_t> layer;  // none: the edit picks the layer
  friend bool operator==(const AddItem&, const AddItem&) = default;
};
struct AddLayer {
  std::optional<std::uint64_t> index;
  std::optional<std::string> name;
  friend bool operator==(const AddLayer&, const AddLayer&) = default;
};
struct Move {
  std::uint64_t item = 0;
  std::int64_t at = 0;
  std::optional<std::uint64_t> layer;  // none keeps its row
  edits::NewLayer new_layer = edits::NewLayer::None;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Link {
  std::uint64_t item = 0;
  bool linked = false;
  friend bool operator==(const Link&, const Link&) = default;
};
struct Trim {
  std::uint64_t item = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Trim&, const Trim&) = default;
};
struct Split {
  std::uint64_t item = 0;
  std::int64_t at = 0;
  friend bool operator==(const Split&, const Split&) = default;
};
struct Delete {
  std::uint64_t item = 0;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct DeleteLayer {
  std::uint64_t layer = 0;
  friend bool operator==(const DeleteLayer&, const DeleteLayer&) = default;
};
struct Reorder {
  std::uint64_t layer = 0;
  std::uint64_t index = 0;
  friend bool operator==(const Reorder&, const Reorder&) = default;
};
struct Transform {
  std::uint64_t item = 0;
  layers::Transform transform;
  friend bool operator==(const Transform&, const Transform&) = default;
};
struct SetText {
  std::uint64_t item = 0;
  std::optional<std::string> content;  // none keeps the words
  std::optional<std::string> style;
  std::optional<std::string> color;
  std::optional<layers::Transform> transform;
  friend bool operator==(const SetText&, const SetText&) = default;
};
struct Volume {
  std::uint64_t item = 0;
  double volume_db = 0;
  bool muted = false;
  friend bool operator==(const Volume&, const Volume&) = default;
};
struct Color {
  std::vector<std::uint64_t> items;
  std::optional<vx_color::Params> color;  // none takes the adjustment off
  friend bool operator==(const Color&, const Color&) = default;
};
struct Animate {
  std::vector<std::uint64_t> items;
  vx_animate::Kind slot = vx_animate::Kind::In;
  std::optional<vx_animate::Slot> value;  // none empties the slot
  friend bool operator==(const Animate&, const Animate&) = default;
};
struct AnimateEach {
  vx_animate::Kind slot = vx_animate::Kind::In;
  std::vector<std::pair<std::uint64_t, std::optional<vx_animate::Slot>>> set;
  friend bool operator==(const AnimateEach&, const AnimateEach&) = default;
};
struct SetAnimation {
  std::vector<std::uint64_t> items;
  std::optional<vx_animate::Animation> animation;
  friend bool operator==(const SetAnimation&, const SetAnimation&) = default;
};
struct MainVolume {
  double volume_db = 0;
  bool muted = false;
  friend bool operator==(const MainVolume&, const MainVolume&) = default;
};
struct ClipVolume {
  std::int64_t a_in = 0;
  std::optional<std::int64_t> a_out;
  double volume_db = 0;
  bool muted = false;
  friend bool operator==(const ClipVolume&, const ClipVolume&) = default;
};
struct Hide {
  std::uint64_t layer = 0;
  bool hidden = false;
  friend bool operator==(const Hide&, const Hide&) = default;
};
struct Lock {
  std::uint64_t layer = 0;
  bool locked = false;
  friend bool operator==(const Lock&, const Lock&) = default;
};
// None (absent or null) takes every clip's style away, `style` unused; an
// empty list changes nothing.
struct ClipStyle {
  std::optional<std::vector<std::int64_t>> clips;  // by their keep's a_in
  ClipStyleSpec style;
  friend bool operator==(const ClipStyle&, const ClipStyle&) = default;
};
struct RefillGraphic {
  std::uint64_t item = 0;
  friend bool operator==(const RefillGraphic&, const RefillGraphic&) = default;
};
// Applied in field order, so a free place comes after an anchor has
// cleared the old one.
struct SetGraphic {
  std::uint64_t item = 0;
  std::optional<std::string> template_id;  // "template"; none keeps it
  std::map<std::string, std::string> slots;
  std::optional<std::string> accent;  // none keeps it, "" clears it
  std::optional<std::string> anchor;  // none keeps it; "" and "auto" place it automatically
  Given at;                           // an `At` once checked
  friend bool operator==(const SetGraphic&, const SetGraphic&) = default;
};
struct SetTransform {
  std::string element;  // an element key, as transform::Element reads it
  transform::Place transform;
  friend bool operator==(const SetTransform&, const SetTransform&) = default;
};
struct ResetTransform {
  std::string element;
  friend bool operator==(const ResetTransform&, const ResetTransform&) = default;
};
struct SetTrack {
  std::string track;  // "layer:{id}" or a named track
  std::optional<bool> hidden;
  std::optional<bool> muted;
  friend bool operator==(const SetTrack&, const SetTrack&) = default;
};
struct Solo {
  std::string track;
  std::string kind;  // "picture" or "sound"; the edit refuses others
  bool on = false;
  friend bool operator==(const Solo&, const Solo&) = default;
};
struct Merge {
  std::vector<std::uint64_t> items;
  std::vector<ClipPair> clips;
  std::vector<std::string> sounds;
  std::vector<std::array<std::uint32_t, 2>> lines;
  friend bool operator==(const Merge&, const Merge&) = default;
};
struct Unmerge {
  std::uint64_t id = 0;
  friend bool operator==(const Unmerge&, const Unmerge&) = default;
};
struct RenameMerged {
  std::uint64_t id = 0;
  std::string name;
  friend bool operator==(const RenameMerged&, const RenameMerged&) = default;
};
struct SetTransition {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  vx_render::transitions::Kind kind{};
  std::optional<std::uint32_t> frames_a;
  std::optional<std::uint32_t> frames_b;
  Given color;  // a "#RRGGBB" text once checked
  friend bool operator==(const SetTransition&, const SetTransition&) = default;
};
struct RemoveTransition {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend bool operator==(const RemoveTransition&, const RemoveTransition&) = default;
};
struct SetMask {
  std::vector<std::uint64_t> items;
  std::optional<vx_render::masks::Mask> mask;  // none takes the masks off
  friend bool operator==(const SetMask&, const SetMask&) = default;
};
struct SetClipMask {
  std::vector<ClipPair> clips;
  std::optional<vx_render::masks::Mask> mask;
  friend bool operator==(const SetClipMask&, const SetClipMask&) = default;
};
struct Open {
  std::optional<std::uint64_t> id;  // none closes the open merged clip
  friend bool operator==(const Open&, const Open&) = default;
};
struct SetKeys {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::int64_t at = 0;
  std::map<std::string, double> values;
  std::optional<vx_animate::keyframes::KeyEase> ease;
  friend bool operator==(const SetKeys&, const SetKeys&) = default;
};
struct DeleteKeys {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::vector<KeyRef> keys;
  friend bool operator==(const DeleteKeys&, const DeleteKeys&) = default;
};
struct MoveKeys {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::vector<KeyRef> keys;
  std::int64_t by = 0;
  friend bool operator==(const MoveKeys&, const MoveKeys&) = default;
};
struct SetKeyEase {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::vector<KeyRef> keys;
  vx_animate::keyframes::KeyEase ease = vx_animate::keyframes::KeyEase::Linear;
  friend bool operator==(const SetKeyEase&, const SetKeyEase&) = default;
};
struct PutKeys {
  ClipPair clip{};
  Tracks keyframes;
  friend bool operator==(const PutKeys&, const PutKeys&) = default;
};
struct PasteKeys {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::int64_t at = 0;  // where the pasted key times start
  Tracks keyframes;
  friend bool operator==(const PasteKeys&, const PasteKeys&) = default;
};
struct ClearKeys {
  std::optional<std::uint64_t> item;
  std::optional<ClipPair> clip;
  bool video = false;
  std::vector<std::string> props;
  friend bool operator==(const ClearKeys&, const ClearKeys&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};

}  // namespace vx_jobs::layers::op

namespace vx_jobs::layers {

using EditOp =
    std::variant<op::AddItem, op::AddLayer, op::Move, op::Link, op::Trim, op::Split, op::Delete,
                 op::DeleteLayer, op::Reorder, op::Transform, op::SetText, op::Volume, op::Color,
                 op::Animate, op::AnimateEach, op::SetAnimation, op::MainVolume, op::ClipVolume,
                 op::Hide, op::Lock, op::ClipStyle, op::RefillGraphic, op::SetGraphic,
                 op::SetTransform, op::ResetTransform, op::SetTrack, op::Solo, op::Merge,
                 op::Unmerge, op::RenameMerged, op::SetTransition, op::RemoveTransition,
                 op::SetMask, op::SetClipMask, op::Open, op::SetKeys, op::DeleteKeys, op::MoveKeys,
                 op::SetKeyEase, op::PutKeys, op::PasteKeys, op::ClearKeys, op::Undo, op::Redo>;

}  // namespace vx_jobs::layers
