#include "edit_family.hpp"

namespace family {
using namespace vx_core::record;

const Kind& describe(Of<Lane>) {
  static const Kind k = enumeration<Lane>(
      "Lane", {{"in", Lane::In}, {"out", Lane::Out}, {"loop", Lane::Loop}, {"combo", Lane::Combo}});
  return k;
}

const Kind& describe(Of<Set>) {
  static const Kind k = record<Set>(
      "Set", unknown::reject,
      {required("word", &Set::word), required("at", &Set::at), required("gain", &Set::gain),
       optional("lane", &Set::lane), defaulted("on", &Set::on), defaulted("slot", &Set::slot),
       defaulted("fixes", &Set::fixes), defaulted("span", &Set::span),
       defaulted("each", &Set::each)});
  return k;
}

const Kind& describe(Of<Note>) {
  static const Kind k = record<Note>("Note", unknown::skip, {required("text", &Note::text)});
  return k;
}

const Kind& describe(Of<Op>) {
  static const Kind k = tagged<Op>(
      "Op", tagging::internal("op"),
      {fields("set", "Set"), fields("note", "Note"), unit("undo", "Undo"), unit("redo", "Redo")});
  return k;
}

}  // namespace family
