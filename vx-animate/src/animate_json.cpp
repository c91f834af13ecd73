#include "vx_animate/animate_json.hpp"

namespace vx_animate {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}

const rec::Kind& describe(rec::Of<Dir>) {
  static const rec::Kind k = rec::enumeration<Dir>("Dir", {{"left", Dir::Left},
                                                           {"right", Dir::Right},
                                                           {"up", Dir::Up},
                                                           {"down", Dir::Down},
                                                           {"up_left", Dir::UpLeft},
                                                           {"up_right", Dir::UpRight},
                                                           {"down_left", Dir::DownLeft},
                                                           {"down_right", Dir::DownRight},
                                                           {"centre", Dir::Centre}});
  return k;
}

const rec::Kind& describe(rec::Of<Axis>) {
  static const rec::Kind k = rec::enumeration<Axis>("Axis", {{"x", Axis::X}, {"y", Axis::Y}});
  return k;
}

const rec::Kind& describe(rec::Of<Spin>) {
  static const rec::Kind k = rec::enumeration<Spin>("Spin", {{"cw", Spin::Cw}, {"ccw", Spin::Ccw}});
  return k;
}

const rec::Kind& describe(rec::Of<Pivot>) {
  static const rec::Kind k =
      rec::enumeration<Pivot>("Pivot", {{"centre", Pivot::Centre},
                                        {"top", Pivot::Top},
                                        {"bottom", Pivot::Bottom},
                                        {"top_left", Pivot::TopLeft},
                                        {"top_right", Pivot::TopRight},
                                        {"bottom_left", Pivot::BottomLeft},
                                        {"bottom_right", Pivot::BottomRight}});
  return k;
}

const rec::Kind& describe(rec::Of<Kind>) {
  static const rec::Kind k = rec::enumeration<Kind>(
      "Kind", {{"in", Kind::In}, {"out", Kind::Out}, {"loop", Kind::Loop}, {"combo", Kind::Combo}});
  return k;
}

const rec::Kind& describe(rec::Of<Shape>) {
  static const rec::Kind k =
      rec::enumeration<Shape>("Shape", {{"circle", Shape::Circle}, {"box", Shape::Box}});
  return k;
}

const rec::Kind& describe(rec::Of<Distance>) {
  static const rec::Kind k =
      rec::enumeration<Distance>("Distance", {{"off", Distance::Off}, {"short", Distance::Short}});
  return k;
}

const rec::Kind& describe(rec::Of<EaseChoice>) {
  static const rec::Kind k =
      rec::enumeration<EaseChoice>("EaseChoice", {{"default", EaseChoice::Default},
                                                  {"smooth", EaseChoice::Smooth},
                                                  {"snappy", EaseChoice::Snappy},
                                                  {"gentle", EaseChoice::Gentle},
                                                  {"overshoot", EaseChoice::Overshoot},
                                                  {"bouncy", EaseChoice::Bouncy},
                                                  {"linear", EaseChoice::Linear}});
  return k;
}

const rec::Kind& describe(rec::Of<Slot>) {
  using namespace rec;
  static const rec::Kind k = record<Slot>(
      "Slot", unknown::skip,
      {defaulted("preset", &Slot::preset), defaulted("dur", &Slot::dur).omit_none(),
       defaulted("dir", &Slot::dir).omit_none(), defaulted("strength", &Slot::strength).omit_none(),
       defaulted("easing", &Slot::easing).omit_none(), defaulted("axis", &Slot::axis).omit_none(),
       defaulted("spin", &Slot::spin).omit_none(), defaulted("pivot", &Slot::pivot).omit_none(),
       defaulted("shape", &Slot::shape).omit_none(),
       defaulted("distance", &Slot::distance).omit_none(),
       defaulted("soft", &Slot::soft).omit_none(), defaulted("bands", &Slot::bands).omit_none(),
       defaulted("seed", &Slot::seed).omit_none()});
  return k;
}

const rec::Kind& describe(rec::Of<Animation>) {
  using namespace rec;
  static const rec::Kind k = record<Animation>(
      "Animation", unknown::skip,
      {defaulted("in", &Animation::in).omit_none(), defaulted("out", &Animation::out).omit_none(),
       defaulted("loop", &Animation::loop).omit_none(),
       defaulted("combo", &Animation::combo).omit_none()});
  return k;
}

}  // namespace vx_animate
