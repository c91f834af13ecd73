#include "vx_jobs/layers_json.hpp"

#include <expected>
#include <vector>

#include "vx_animate/animate_json.hpp"
#include "vx_animate/keyframes_json.hpp"
#include "vx_color/params_json.hpp"
#include "vx_jobs/graphic_fill_json.hpp"
#include "vx_jobs/motion_json.hpp"
#include "vx_jobs/transform_json.hpp"
#include "vx_motion/layout_json.hpp"
#include "vx_render/masks_json.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::layers {
namespace rec = vx_core::record;

namespace {
// The document and its snapshots share their content keys in two runs; each
// run is described once for both.
template <class R>
std::vector<rec::FieldDesc> layers_places_run() {
  using namespace rec;
  return rec::detail::field_descs<R>({defaulted("places", &R::places).omit_empty(),
                                      defaulted("tracks", &R::tracks).omit_empty(),
                                      defaulted("solo", &R::solo).omit_none(),
                                      defaulted("compounds", &R::compounds).omit_empty()});
}

template <class R>
std::vector<rec::FieldDesc> layers_clips_run() {
  using namespace rec;
  return rec::detail::field_descs<R>(
      {defaulted("item_transitions", &R::item_transitions).omit_empty(),
       defaulted("clip_masks", &R::clip_masks).omit_empty(),
       defaulted("clip_volumes", &R::clip_volumes).omit_empty(),
       defaulted("clip_places", &R::clip_places).omit_empty(),
       defaulted("clip_styles", &R::clip_styles).omit_empty(),
       defaulted("caption_blocks", &R::caption_blocks).never_written(),
       defaulted("clip_keyframes", &R::clip_keyframes).omit_empty(),
       defaulted("video_keyframes", &R::video_keyframes).omit_empty()});
}

template <class R>
rec::Kind layers_record(std::string_view name, std::initializer_list<rec::Field<R>> head,
                        std::initializer_list<rec::Field<R>> middle) {
  std::vector<rec::FieldDesc> all = rec::detail::field_descs(head);
  for (auto& f : layers_places_run<R>()) all.push_back(std::move(f));
  for (auto& f : rec::detail::field_descs(middle)) all.push_back(std::move(f));
  for (auto& f : layers_clips_run<R>()) all.push_back(std::move(f));
  return rec::detail::make_record(rec::type_ops<R>(), name, rec::unknown::reject, false,
                                  std::move(all));
}

// The three fields of every span record of the main video.
template <class R, class M>
rec::Kind layers_span_record(std::string_view name, std::string key, M R::*m) {
  using namespace rec;
  return record<R>(
      name, unknown::reject,
      {required("a_in", &R::a_in), required("a_out", &R::a_out), required(std::move(key), m)});
}
}  // namespace

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>("Kind", {{"user", Kind::User},
                                                             {"captions", Kind::Captions},
                                                             {"explainer", Kind::Explainer},
                                                             {"green_screen", Kind::GreenScreen}});
  return k;
}

const rec::Kind& describe(rec::Of<ItemKind>) {
  static const rec::Kind k =
      rec::enumeration<ItemKind>("ItemKind", {{"video", ItemKind::Video},
                                              {"image", ItemKind::Image},
                                              {"text", ItemKind::Text},
                                              {"sticker", ItemKind::Sticker},
                                              {"graphic", ItemKind::Graphic},
                                              {"compound", ItemKind::Compound}});
  return k;
}

const rec::Kind& describe(rec::Of<Transform>) {
  using namespace rec;
  static const rec::Kind k = record<Transform>(
      "Transform", unknown::reject,
      {required("x", &Transform::x), required("y", &Transform::y), required("w", &Transform::w),
       required("h", &Transform::h), defaulted("rotation_deg", &Transform::rotation_deg),
       required("opacity", &Transform::opacity),
       defaulted("cover", &Transform::cover).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<KeyRef>) {
  using namespace rec;
  static const rec::Kind k = record<KeyRef>(
      "KeyRef", unknown::reject, {required("prop", &KeyRef::prop), required("at", &KeyRef::at)});
  return k;
}

const rec::Kind& describe(rec::Of<At>) {
  using namespace rec;
  static const rec::Kind k =
      record<At>("At", unknown::skip, {required("x", &At::x), required("y", &At::y)});
  return k;
}

const rec::Kind& describe(rec::Of<Audio>) {
  using namespace rec;
  static const rec::Kind k =
      record<Audio>("Audio", unknown::reject,
                    {required("volume_db", &Audio::volume_db), required("muted", &Audio::muted)});
  return k;
}

const rec::Kind& describe(rec::Of<Source>) {
  using namespace rec;
  static const rec::Kind k = record<Source>(
      "Source", unknown::reject,
      {required("path", &Source::path), required("size", &Source::size),
       defaulted("duration_s", &Source::duration_s), defaulted("width", &Source::width),
       defaulted("height", &Source::height), defaulted("has_audio", &Source::has_audio),
       defaulted("matrix", &Source::matrix).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Text>) {
  using namespace rec;
  static const rec::Kind k =
      record<Text>("Text", unknown::reject,
                   {required("content", &Text::content), defaulted("style", &Text::style),
                    defaulted("color", &Text::color)});
  return k;
}

const rec::Kind& describe(rec::Of<Graphic>) {
  using namespace rec;
  using G = Graphic;
  static const rec::Kind k = record<G>(
      "Graphic", unknown::reject,
      {required("template", &G::template_id), defaulted("slots", &G::slots),
       defaulted("accent", &G::accent).omit_none(), defaulted("auto", &G::auto_key).omit_none(),
       defaulted("edited", &G::edited).omit_false(), defaulted("anchor", &G::anchor).omit_none(),
       defaulted("at", &G::at).omit_none(), defaulted("scale", &G::scale).omit_none(),
       defaulted("rotation_deg", &G::rotation_deg).omit_zero(),
       defaulted("hand", &G::hand).omit_empty(), defaulted("hand_len", &G::hand_len).omit_false(),
       defaulted("fill", &G::fill).omit_none(), defaulted("items_at", &G::items_at).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<Item>) {
  using namespace rec;
  static const rec::Kind k = record<Item>(
      "Item", unknown::reject,
      {required("id", &Item::id), required("kind", &Item::kind),
       defaulted("source", &Item::source).omit_none(), defaulted("text", &Item::text).omit_none(),
       defaulted("graphic", &Item::graphic).omit_none(), required("at", &Item::at),
       defaulted("anchor_src", &Item::anchor_src), defaulted("linked", &Item::linked, true),
       defaulted("anchor_off", &Item::anchor_off).omit_zero(), required("len", &Item::len),
       defaulted("src_in_s", &Item::src_in_s), required("transform", &Item::transform),
       defaulted("audio", &Item::audio), defaulted("zoom", &Item::zoom).omit_none(),
       defaulted("color", &Item::color).omit_none(),
       defaulted("animation", &Item::animation).omit_none(),
       defaulted("mask", &Item::mask).omit_none(),
       defaulted("keyframes", &Item::keyframes).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<Layer>) {
  using namespace rec;
  static const rec::Kind k = record<Layer>(
      "Layer", unknown::reject,
      {required("id", &Layer::id), required("kind", &Layer::kind), defaulted("name", &Layer::name),
       defaulted("hidden", &Layer::hidden), defaulted("locked", &Layer::locked),
       defaulted("muted", &Layer::muted).omit_false(),
       defaulted("items", &Layer::items).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<TrackFlags>) {
  using namespace rec;
  static const rec::Kind k = record<TrackFlags>(
      "TrackFlags", unknown::skip,
      {defaulted("hidden", &TrackFlags::hidden), defaulted("muted", &TrackFlags::muted)});
  return k;
}

const rec::Kind& describe(rec::Of<Solo>) {
  using namespace rec;
  static const rec::Kind k =
      record<Solo>("Solo", unknown::skip,
                   {required("track", &Solo::track), required("kind", &Solo::kind),
                    required("before", &Solo::before)});
  return k;
}

const rec::Kind& describe(rec::Of<Compound>) {
  using namespace rec;
  using C = Compound;
  static const rec::Kind k = record<C>(
      "Compound", unknown::reject,
      {required("id", &C::id), defaulted("name", &C::name),
       defaulted("items", &C::items).omit_empty(), defaulted("clips", &C::clips).omit_empty(),
       defaulted("sounds", &C::sounds).omit_empty(), defaulted("lines", &C::lines).omit_empty(),
       defaulted("linked", &C::linked).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<ItemTransition>) {
  using namespace rec;
  using T = ItemTransition;
  static const rec::Kind k =
      record<T>("ItemTransition", unknown::reject,
                {required("id", &T::id), required("a", &T::a), required("b", &T::b),
                 required("kind", &T::kind), required("frames_a", &T::frames_a),
                 required("frames_b", &T::frames_b), defaulted("color", &T::color).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<ClipCaption>) {
  using namespace rec;
  using C = ClipCaption;
  static const rec::Kind k = record<C>(
      "ClipCaption", unknown::reject,
      {required("style", &C::style), defaulted("box_color", &C::box_color).omit_none(),
       defaulted("accent", &C::accent).omit_none(), defaulted("size_pct", &C::size_pct).omit_none(),
       defaulted("nudge_pct", &C::nudge_pct).omit_none(),
       defaulted("letter_em", &C::letter_em).omit_none(),
       defaulted("line_height", &C::line_height).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<ClipStyleSpec>) {
  using namespace rec;
  using S = ClipStyleSpec;
  static const rec::Kind k = record<S>(
      "ClipStyleSpec", unknown::reject,
      {defaulted("look", &S::look).omit_none(), defaulted("accent", &S::accent).omit_none(),
       defaulted("caption", &S::caption).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<ClipStyle>) {
  static const rec::Kind k = layers_span_record("ClipStyle", "style", &ClipStyle::style);
  return k;
}

const rec::Kind& describe(rec::Of<ClipPlace>) {
  static const rec::Kind k = layers_span_record("ClipPlace", "place", &ClipPlace::place);
  return k;
}

const rec::Kind& describe(rec::Of<ClipKeyframes>) {
  static const rec::Kind k =
      layers_span_record("ClipKeyframes", "keyframes", &ClipKeyframes::keyframes);
  return k;
}

const rec::Kind& describe(rec::Of<ClipMask>) {
  static const rec::Kind k = layers_span_record("ClipMask", "mask", &ClipMask::mask);
  return k;
}

const rec::Kind& describe(rec::Of<ClipVolume>) {
  using namespace rec;
  static const rec::Kind k = record<ClipVolume>(
      "ClipVolume", unknown::reject,
      {required("a_in", &ClipVolume::a_in), required("a_out", &ClipVolume::a_out),
       required("volume_db", &ClipVolume::volume_db), required("muted", &ClipVolume::muted)});
  return k;
}

const rec::Kind& describe(rec::Of<Discarded>) {
  static const rec::Kind k = rec::converted<Discarded, vx_core::json::Value>(
      [](const Discarded&) { return vx_core::json::Value(); },
      [](vx_core::json::Value) -> std::expected<Discarded, std::string> { return Discarded{}; });
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  using namespace rec;
  static const rec::Kind k = layers_record<Snapshot>(
      "Snapshot", {required("main", &Snapshot::main), required("layers", &Snapshot::layers)}, {});
  return k;
}

const rec::Kind& describe(rec::Of<Layers>) {
  using namespace rec;
  using L = Layers;
  static const rec::Kind k = layers_record<L>(
      "Layers",
      {required("version", &L::version), defaulted("main", &L::main),
       defaulted("layers", &L::layers), defaulted("next_id", &L::next_id),
       defaulted("undo", &L::undo).omit_empty(), defaulted("redo", &L::redo).omit_empty(),
       defaulted("dismissed", &L::dismissed).omit_empty()},
      {defaulted("open", &L::open).omit_none(),
       defaulted("merged_names", &L::merged_names).omit_zero()});
  return k;
}

const rec::Kind& describe(rec::Of<State>) {
  using namespace rec;
  static const rec::Kind k = record<State>(
      "State", unknown::skip, {required("at_s", &State::at_s), required("index", &State::index)});
  return k;
}

const rec::Kind& describe(rec::Of<Manifest>) {
  using namespace rec;
  using M = Manifest;
  static const rec::Kind k =
      record<M>("Manifest", unknown::skip,
                {required("fps", &M::fps), defaulted("frames", &M::frames),
                 defaulted("in_frames", &M::in_frames), defaulted("out_frames", &M::out_frames),
                 defaulted("hold", &M::hold), defaulted("out_start", &M::out_start),
                 defaulted("states", &M::states)});
  return k;
}

const rec::Kind& describe(rec::Of<NewGraphic>) {
  using namespace rec;
  using G = NewGraphic;
  static const rec::Kind k =
      record<G>("NewGraphic", unknown::reject,
                {required("template", &G::template_id), defaulted("slots", &G::slots),
                 defaulted("accent", &G::accent).omit_none(), defaulted("fill", &G::fill)});
  return k;
}

const rec::Kind& describe(rec::Of<NewItem>) {
  using namespace rec;
  using N = NewItem;
  static const rec::Kind k = record<N>(
      "NewItem", unknown::reject,
      {required("kind", &N::kind), defaulted("path", &N::path).omit_none(),
       defaulted("text", &N::text).omit_none(), defaulted("graphic", &N::graphic).omit_none(),
       defaulted("len", &N::len).omit_none(), defaulted("transform", &N::transform).omit_none(),
       defaulted("src_in_s", &N::src_in_s).omit_none()});
  return k;
}

}  // namespace vx_jobs::layers
