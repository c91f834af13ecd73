#include "vx_jobs/motion_json.hpp"

#include "vx_core/schema/plan_json.hpp"

namespace vx_jobs::motion {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>("Kind", {{"push", Kind::Push},
                                                             {"punch", Kind::Punch},
                                                             {"slow", Kind::Slow},
                                                             {"list", Kind::List},
                                                             {"custom", Kind::Custom}});
  return k;
}

const rec::Kind& describe(rec::Of<Ease>) {
  static const rec::Kind k = rec::enumeration<Ease>(
      "Ease", {{"smooth", Ease::Smooth}, {"linear", Ease::Linear}, {"instant", Ease::Instant}});
  return k;
}

const rec::Kind& describe(rec::Of<Key>) {
  static const rec::Kind k = rec::record<Key>(
      "Key", rec::unknown::skip,
      {rec::required("at", &Key::at), rec::required("v", &Key::v),
       rec::required("ease", &Key::ease), rec::defaulted("linear", &Key::linear).omit_false()});
  return k;
}

const rec::Kind& describe(rec::Of<ClipZoomPart>) {
  static const rec::Kind k = rec::record<ClipZoomPart>(
      "ClipZoomPart", rec::unknown::skip,
      {rec::required("kind", &ClipZoomPart::kind),
       rec::required("amount_pct", &ClipZoomPart::amount_pct),
       rec::required("start", &ClipZoomPart::start), rec::required("end", &ClipZoomPart::end),
       rec::required("keys", &ClipZoomPart::keys),
       rec::defaulted("faces", &ClipZoomPart::faces).omit_empty()});
  return k;
}

const rec::Kind& describe(rec::Of<ClipZoom>) {
  static const rec::Kind k = rec::record<ClipZoom>(
      "ClipZoom", rec::unknown::skip,
      {rec::required("keep", &ClipZoom::keep), rec::defaulted("from", &ClipZoom::from).omit_zero(),
       rec::required("zooms", &ClipZoom::zooms)});
  return k;
}

const rec::Kind& describe(rec::Of<HandKey>) {
  static const rec::Kind k = rec::record<HandKey>(
      "HandKey", rec::unknown::skip,
      {rec::required("src", &HandKey::src), rec::required("pct", &HandKey::pct),
       rec::required("ease", &HandKey::ease)});
  return k;
}

const rec::Kind& describe(rec::Of<Change>) {
  static const rec::Kind k =
      rec::record<Change>("Change", rec::unknown::skip,
                          {rec::defaulted("deleted", &Change::deleted),
                           rec::defaulted("amount_pct", &Change::amount_pct),
                           rec::defaulted("step_pct", &Change::step_pct),
                           rec::defaulted("keys", &Change::keys).omit_none(),
                           rec::defaulted("kind", &Change::kind).omit_none(),
                           rec::defaulted("word", &Change::word).omit_none(),
                           rec::defaulted("end_src", &Change::end_src).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Added>) {
  static const rec::Kind k =
      rec::record<Added>("Added", rec::unknown::skip,
                         {rec::required("key", &Added::key), rec::required("word", &Added::word),
                          rec::defaulted("amount_pct", &Added::amount_pct),
                          rec::defaulted("keys", &Added::keys).omit_none(),
                          rec::defaulted("kind", &Added::kind).omit_none(),
                          rec::defaulted("end_src", &Added::end_src).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Snapshot>) {
  static const rec::Kind k = rec::record<Snapshot>(
      "Snapshot", rec::unknown::skip,
      {rec::defaulted("changed", &Snapshot::changed), rec::defaulted("added", &Snapshot::added),
       rec::defaulted("next", &Snapshot::next)});
  return k;
}

const rec::Kind& describe(rec::Of<Edits>) {
  static const rec::Kind k = rec::record<Edits>(
      "Edits", rec::unknown::skip,
      {rec::defaulted("enabled", &Edits::enabled), rec::defaulted("by_hand", &Edits::by_hand),
       rec::defaulted("changed", &Edits::changed), rec::defaulted("added", &Edits::added),
       rec::defaulted("next", &Edits::next), rec::defaulted("undo", &Edits::undo),
       rec::defaulted("redo", &Edits::redo), rec::defaulted("rules", &Edits::rules).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Faces>) {
  static const rec::Kind k = rec::record<Faces>(
      "Faces", rec::unknown::skip,
      {rec::required("hash", &Faces::hash), rec::required("samples", &Faces::samples)});
  return k;
}

const rec::Kind& describe(rec::Of<HandKeyState>) {
  static const rec::Kind k = rec::record<HandKeyState>(
      "HandKey", rec::unknown::skip,
      {rec::required("at", &HandKeyState::at), rec::required("pct", &HandKeyState::pct),
       rec::required("ease", &HandKeyState::ease), rec::required("min", &HandKeyState::min),
       rec::required("max", &HandKeyState::max)});
  return k;
}

const rec::Kind& describe(rec::Of<Zoom>) {
  static const rec::Kind k = rec::record<Zoom>(
      "Zoom", rec::unknown::skip,
      {rec::required("key", &Zoom::key), rec::required("kind", &Zoom::kind),
       rec::required("auto", &Zoom::auto_), rec::required("word", &Zoom::word),
       rec::required("start", &Zoom::start), rec::required("end", &Zoom::end),
       rec::required("amount_pct", &Zoom::amount_pct), rec::required("keys", &Zoom::keys),
       rec::defaulted("steps", &Zoom::steps).omit_empty(),
       rec::defaulted("step_pct", &Zoom::step_pct).omit_none(),
       rec::defaulted("step_words", &Zoom::step_words).omit_empty(),
       rec::required("hand", &Zoom::hand), rec::required("kf", &Zoom::kf)});
  return k;
}

}  // namespace vx_jobs::motion

namespace vx_jobs::motion::op {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<EditOp>) {
  static const rec::Kind k = rec::tagged<EditOp>(
      "EditOp", rec::tagging::internal("op"),
      {rec::fields("delete", "Delete"), rec::fields("amount", "Amount"),
       rec::fields("step", "Step"), rec::fields("add_punch", "AddPunch"),
       rec::fields("move_key", "MoveKey"), rec::fields("move", "Move"),
       rec::fields("key_pct", "KeyPct"), rec::fields("key_ease", "KeyEase"),
       rec::fields("delete_key", "DeleteKey"), rec::fields("add_key", "AddKey"),
       rec::unit("reset", "Reset"), rec::unit("undo", "Undo"), rec::unit("redo", "Redo")});
  return k;
}

const rec::Kind& describe(rec::Of<Delete>) {
  static const rec::Kind k =
      rec::record<Delete>("Delete", rec::unknown::skip, {rec::required("key", &Delete::key)});
  return k;
}

const rec::Kind& describe(rec::Of<Amount>) {
  static const rec::Kind k = rec::record<Amount>(
      "Amount", rec::unknown::skip,
      {rec::required("key", &Amount::key), rec::required("amount_pct", &Amount::amount_pct)});
  return k;
}

const rec::Kind& describe(rec::Of<Step>) {
  static const rec::Kind k = rec::record<Step>(
      "Step", rec::unknown::skip,
      {rec::required("key", &Step::key), rec::required("step_pct", &Step::step_pct)});
  return k;
}

const rec::Kind& describe(rec::Of<AddPunch>) {
  static const rec::Kind k =
      rec::record<AddPunch>("AddPunch", rec::unknown::skip, {rec::required("at", &AddPunch::at)});
  return k;
}

const rec::Kind& describe(rec::Of<MoveKey>) {
  static const rec::Kind k = rec::record<MoveKey>(
      "MoveKey", rec::unknown::skip,
      {rec::required("key", &MoveKey::key), rec::required<rec::as_usize>("i", &MoveKey::i),
       rec::required("at", &MoveKey::at)});
  return k;
}

const rec::Kind& describe(rec::Of<Move>) {
  static const rec::Kind k =
      rec::record<Move>("Move", rec::unknown::skip,
                        {rec::required("key", &Move::key), rec::required("at", &Move::at)});
  return k;
}

const rec::Kind& describe(rec::Of<KeyPct>) {
  static const rec::Kind k = rec::record<KeyPct>(
      "KeyPct", rec::unknown::skip,
      {rec::required("key", &KeyPct::key), rec::required<rec::as_usize>("i", &KeyPct::i),
       rec::required("pct", &KeyPct::pct)});
  return k;
}

const rec::Kind& describe(rec::Of<KeyEase>) {
  static const rec::Kind k = rec::record<KeyEase>(
      "KeyEase", rec::unknown::skip,
      {rec::required("key", &KeyEase::key), rec::required<rec::as_usize>("i", &KeyEase::i),
       rec::required("ease", &KeyEase::ease)});
  return k;
}

const rec::Kind& describe(rec::Of<DeleteKey>) {
  static const rec::Kind k = rec::record<DeleteKey>(
      "DeleteKey", rec::unknown::skip,
      {rec::required("key", &DeleteKey::key), rec::required<rec::as_usize>("i", &DeleteKey::i)});
  return k;
}

const rec::Kind& describe(rec::Of<AddKey>) {
  static const rec::Kind k =
      rec::record<AddKey>("AddKey", rec::unknown::skip, {rec::required("at", &AddKey::at)});
  return k;
}

}  // namespace vx_jobs::motion::op
