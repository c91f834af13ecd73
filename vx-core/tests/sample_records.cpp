#include "sample_records.hpp"

#include "vx_core/time_json.hpp"

namespace sample {
using namespace vx_core::record;

const Kind& describe(Of<Axis>) {
  static const Kind k = enumeration<Axis>("Axis", {{"x", Axis::X}, {"y", Axis::Y}});
  return k;
}
const Kind& describe(Of<Strength>) {
  static const Kind k = enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}
const Kind& describe(Of<Provider>) {
  static const Kind k = enumeration<Provider>(
      "Provider", {{"folder", Provider::Own, read_only}, {"own", Provider::Own}});
  return k;
}
const Kind& describe(Of<Category>) {
  static const Kind k = enumeration<Category>("Category", {{"R1", Category::R1},
                                                           {"R2", Category::R2},
                                                           {"R3", Category::R3},
                                                           {"R4", Category::R4},
                                                           {"R5", Category::R5},
                                                           {"R6", Category::R6},
                                                           {"R7", Category::R7},
                                                           {"R8", Category::R8},
                                                           {"User", Category::User},
                                                           {"Clips", Category::Clips}});
  return k;
}
const Kind& describe(Of<CutLabel>) {
  static const Kind k =
      enumeration<CutLabel>("CutLabel", {{"pause", CutLabel::Pause},
                                         {"pre_roll", CutLabel::PreRoll},
                                         {"post_roll", CutLabel::PostRoll},
                                         {"retake", CutLabel::Retake},
                                         {"stumble", CutLabel::Stumble},
                                         {"filler", CutLabel::Filler},
                                         {"off_camera", CutLabel::OffCamera},
                                         {"reaction", CutLabel::Reaction},
                                         {"false_start", CutLabel::FalseStart},
                                         {"repeated_cta", CutLabel::RepeatedCta},
                                         {"visual", CutLabel::Visual},
                                         {"manual", CutLabel::Manual},
                                         {"tighten", CutLabel::Tighten},
                                         {"outside_clip", CutLabel::OutsideClip}});
  return k;
}
const Kind& describe(Of<Role>) {
  static const Kind k = enumeration<Role>("Role", {{"riser", Role::Riser},
                                                   {"swoosh", Role::Swoosh},
                                                   {"ching", Role::Ching},
                                                   {"pop", Role::Pop}});
  return k;
}

const Kind& describe(Of<Slot>) {
  static const Kind k = record<Slot>(
      "Slot", unknown::reject,
      {optional("strength", &Slot::strength).omit_none(), optional("axis", &Slot::axis).omit_none(),
       optional("category", &Slot::category).omit_none()});
  return k;
}
const Kind& describe(Of<At>) {
  static const Kind k =
      record<At>("At", unknown::reject, {required("x", &At::x), required("y", &At::y)});
  return k;
}
const Kind& describe(Of<Marker>) {
  static const Kind k = record<Marker>(
      "Marker", unknown::skip,
      {required("at", &Marker::at), required("label", &Marker::label).alias("title"),
       optional("lane", &Marker::lane), defaulted("weight", &Marker::weight, 1.0),
       defaulted("tags", &Marker::tags).omit_empty(),
       defaulted("hidden", &Marker::hidden).omit_false(), required("count", &Marker::count)});
  return k;
}
const Kind& describe(Of<Rgba>) {
  static const Kind k = tuple_record<Rgba>(
      "Rgba", {element(&Rgba::r), element(&Rgba::g), element(&Rgba::b), element(&Rgba::a)});
  return k;
}
const Kind& describe(Of<Entry>) {
  static const Kind k = object_only(record<Entry>(
      "Entry", unknown::hold(&Entry::extra),
      {required("name", &Entry::name), defaulted("raw_file", &Entry::raw_file).omit_none()}));
  return k;
}
const Kind& describe(Of<Inner>) {
  static const Kind k =
      record<Inner>("Inner", unknown::skip, {required("a", &Inner::a), defaulted("b", &Inner::b)});
  return k;
}
const Kind& describe(Of<Outer>) {
  static const Kind k =
      record<Outer>("Outer", unknown::reject, {required("id", &Outer::id), flatten(&Outer::inner)});
  return k;
}
const Kind& describe(Of<Compounds>) {
  static const Kind k = record<Compounds>(
      "Compounds", unknown::reject,
      {defaulted("names", &Compounds::names), defaulted("fixes", &Compounds::fixes),
       defaulted("signed_keys", &Compounds::signed_keys),
       defaulted("defaults", &Compounds::defaults), defaulted("face", &Compounds::face),
       defaulted("sample", &Compounds::sample), defaulted("pics", &Compounds::pics),
       defaulted<as_usize>("count", &Compounds::count),
       defaulted<as_usize>("sizes", &Compounds::sizes), defaulted("peak", &Compounds::peak),
       defaulted("any", &Compounds::any), defaulted("file", &Compounds::file),
       defaulted("provider", &Compounds::provider).omit_none(),
       defaulted("labels", &Compounds::labels)});
  return k;
}
const Kind& describe(Of<SetOp>) {
  static const Kind k =
      record<SetOp>("SetOp", unknown::reject,
                    {required("a", &SetOp::a), optional("b", &SetOp::b), defaulted("c", &SetOp::c),
                     defaulted("axis", &SetOp::axis).omit_none()});
  return k;
}
const Kind& describe(Of<Op>) {
  static const Kind k =
      tagged<Op>("Op", tagging::internal("op"),
                 {fields("set", "Set"), unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}
const Kind& describe(Of<Move>) {
  static const Kind k = record<Move>("Move", unknown::skip, {required("to", &Move::to)});
  return k;
}
const Kind& describe(Of<Change>) {
  static const Kind k =
      tagged<Change>("Change", tagging::external,
                     {unit("reset", "Reset"), fields("move", "Move"), value("note", "Note")});
  return k;
}
const Kind& describe(Of<Main>) {
  static const Kind k = record<Main>(
      "Main", unknown::skip, {required("kIn", &Main::k_in), required("kOut", &Main::k_out)});
  return k;
}
const Kind& describe(Of<Item>) {
  static const Kind k = record<Item>("Item", unknown::skip, {required("item", &Item::item)});
  return k;
}
const Kind& describe(Of<ClipRef>) {
  static const Kind k =
      tagged<ClipRef>("ClipRef", tagging::untagged,
                      {value("main", "Main").object_only_form(), value("item", "Item")});
  return k;
}
const Kind& describe(Of<Edits>) {
  static const Kind k =
      record<Edits>("Edits", unknown::reject,
                    {defaulted("ops", &Edits::ops), defaulted("change", &Edits::change),
                     defaulted("clip", &Edits::clip)});
  return k;
}
const Kind& describe(Of<Timing>) {
  static const Kind k =
      record<Timing>("Timing", unknown::reject,
                     {required("fps", &Timing::fps), required("time_base", &Timing::time_base),
                      required("rate", &Timing::rate), required("at", &Timing::at)});
  return k;
}
const Kind& describe(Of<Deep>) {
  static const Kind k =
      record<Deep>("Deep", unknown::skip, {defaulted("children", &Deep::children)});
  return k;
}

const Kind& describe(Of<Nothing>) {
  static const Kind k = record<Nothing>("Nothing", unknown::reject, {});
  return k;
}

}  // namespace sample
