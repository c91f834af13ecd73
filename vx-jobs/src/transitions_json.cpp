#include "vx_jobs/transitions_json.hpp"

#include "vx_render/transitions_json.hpp"

namespace vx_jobs::transitions {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Item>) {
  using namespace rec;
  static const rec::Kind k =
      record<Item>("Item", unknown::skip,
                   {required("a_out", &Item::a_out), required("b_in", &Item::b_in),
                    required("kind", &Item::kind), required("frames_a", &Item::frames_a),
                    required("frames_b", &Item::frames_b), defaulted("sound", &Item::sound, false),
                    defaulted("sound_id", &Item::sound_id), defaulted("color", &Item::color)});
  return k;
}

const rec::Kind& describe(rec::Of<Saved>) {
  using namespace rec;
  static const rec::Kind k =
      record<Saved>("Saved", unknown::skip, {defaulted("items", &Saved::items)});
  return k;
}

// A given change is read through an optional text, whose null clears; an
// absent key leaves the field's default, which keeps. Written back, a kept
// text shows as null: the interface sends these edits, nothing stores them.
const rec::Kind& describe(rec::Of<TextChange>) {
  static const rec::Kind k = rec::converted<TextChange, std::optional<std::string>>(
      [](const TextChange& c) { return c.text; },
      [](std::optional<std::string> text) -> std::expected<TextChange, std::string> {
        return TextChange{true, std::move(text)};
      });
  return k;
}

const rec::Kind& describe(rec::Of<Set>) {
  using namespace rec;
  static const rec::Kind k =
      record<Set>("Set", unknown::skip,
                  {required<as_usize>("join", &Set::join), required("kind", &Set::kind),
                   defaulted("frames_a", &Set::frames_a), defaulted("frames_b", &Set::frames_b),
                   defaulted("sound", &Set::sound), defaulted("sound_id", &Set::sound_id),
                   defaulted("color", &Set::color)});
  return k;
}

const rec::Kind& describe(rec::Of<Remove>) {
  using namespace rec;
  static const rec::Kind k =
      record<Remove>("Remove", unknown::skip, {required<as_usize>("join", &Remove::join)});
  return k;
}

const rec::Kind& describe(rec::Of<EditOp>) {
  using namespace rec;
  static const rec::Kind k =
      tagged<EditOp>("EditOp", tagging::internal("op"),
                     {fields("set", "Set"), fields("remove", "Remove"), unit("clear", "Clear")});
  return k;
}

}  // namespace vx_jobs::transitions
