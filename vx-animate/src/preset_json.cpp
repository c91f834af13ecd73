#include "vx_animate/preset_json.hpp"

#include "vx_animate/animate_json.hpp"
#include "vx_animate/state_json.hpp"

namespace vx_animate {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Param>) {
  static const rec::Kind k = rec::enumeration<Param>("Param", {{"dir4", Param::Dir4},
                                                               {"dir8", Param::Dir8},
                                                               {"dir_centre4", Param::DirCentre4},
                                                               {"dir_lr", Param::DirLr},
                                                               {"strength", Param::Strength},
                                                               {"axis", Param::Axis},
                                                               {"spin", Param::Spin},
                                                               {"pivot", Param::Pivot},
                                                               {"corner", Param::Corner},
                                                               {"shape", Param::Shape},
                                                               {"distance", Param::Distance},
                                                               {"soft", Param::Soft},
                                                               {"bands", Param::Bands},
                                                               {"seed", Param::Seed},
                                                               {"period", Param::Period}});
  return k;
}

const rec::Kind& describe(rec::Of<Unit>) {
  static const rec::Kind k = rec::enumeration<Unit>("Unit", {{"s", Unit::S},
                                                             {"off", Unit::Off},
                                                             {"u", Unit::U},
                                                             {"canvas", Unit::Canvas},
                                                             {"short", Unit::Short}});
  return k;
}

const rec::Kind& describe(rec::Of<Prop>) {
  static const rec::Kind k = rec::enumeration<Prop>("Prop", {{"along", Prop::Along},
                                                             {"tx", Prop::Tx},
                                                             {"ty", Prop::Ty},
                                                             {"axis_shift", Prop::AxisShift},
                                                             {"scale", Prop::Scale},
                                                             {"scale_x", Prop::ScaleX},
                                                             {"scale_y", Prop::ScaleY},
                                                             {"stretch_along", Prop::StretchAlong},
                                                             {"stretch_axis", Prop::StretchAxis},
                                                             {"rotate", Prop::Rotate},
                                                             {"rotate_axis", Prop::RotateAxis},
                                                             {"rotate_x", Prop::RotateX},
                                                             {"rotate_y", Prop::RotateY},
                                                             {"skew_x", Prop::SkewX},
                                                             {"skew_y", Prop::SkewY},
                                                             {"skew_xy", Prop::SkewXy},
                                                             {"skew_dir", Prop::SkewDir},
                                                             {"opacity", Prop::Opacity},
                                                             {"blur", Prop::Blur},
                                                             {"clip", Prop::Clip},
                                                             {"shimmer", Prop::Shimmer},
                                                             {"hue", Prop::Hue},
                                                             {"reveal", Prop::Reveal},
                                                             {"block", Prop::Block}});
  return k;
}

const rec::Kind& describe(rec::Of<PerStrength>) {
  static const rec::Kind k = rec::newtype<PerStrength>(&PerStrength::v);
  return k;
}

const rec::Kind& describe(rec::Of<std::variant<double, PerStrength>>) {
  static const rec::Kind k = rec::tagged<std::variant<double, PerStrength>>(
      "Amount", rec::tagging::untagged,
      {rec::value("one", "One"), rec::value("per_strength", "PerStrength")});
  return k;
}

const rec::Kind& describe(rec::Of<Amount>) {
  static const rec::Kind k = rec::newtype<Amount>(&Amount::v);
  return k;
}

const rec::Kind& describe(rec::Of<Ease>) {
  static const rec::Kind k = rec::newtype<Ease>(&Ease::curve);
  return k;
}

const rec::Kind& describe(rec::Of<Key>) {
  using namespace rec;
  static const rec::Kind k = record<Key>(
      "Key", unknown::reject,
      {required("t", &Key::t), required("v", &Key::v), defaulted("unit", &Key::unit).omit_none(),
       defaulted("ease", &Key::ease).omit_when([](const void* v) {
         return static_cast<const Ease*>(v)->is_linear();
       })});
  return k;
}

const rec::Kind& describe(rec::Of<Track>) {
  using namespace rec;
  static const rec::Kind k = record<Track>(
      "Track", unknown::reject,
      {required("prop", &Track::prop), defaulted("unit", &Track::unit).omit_when([](const void* v) {
         return *static_cast<const Unit*>(v) == Unit::S;
       }),
       required("keys", &Track::keys)});
  return k;
}

const rec::Kind& describe(rec::Of<Preset>) {
  using namespace rec;
  static const rec::Kind k = record<Preset>(
      "Preset", unknown::reject,
      {required("id", &Preset::id),
       required("kind", &Preset::kind),
       required("name", &Preset::name),
       defaulted("aliases", &Preset::aliases).omit_empty(),
       required("suits", &Preset::suits),
       required("featured", &Preset::featured),
       defaulted("flash", &Preset::flash).omit_false(),
       defaulted("high_motion", &Preset::high_motion).omit_false(),
       defaulted("text_only", &Preset::text_only).omit_false(),
       defaulted("reveals", &Preset::reveals).omit_false(),
       required("bakeable", &Preset::bakeable),
       defaulted("params", &Preset::params).omit_empty(),
       required("dur", &Preset::dur),
       defaulted("min_period", &Preset::min_period).omit_none(),
       defaulted("tracks", &Preset::tracks).omit_empty(),
       defaulted("centre_tracks", &Preset::centre_tracks).omit_empty(),
       defaulted("clip", &Preset::clip).omit_none(),
       defaulted("pivot", &Preset::pivot, Pivot::Centre).omit_when([](const void* v) {
         return *static_cast<const Pivot*>(v) == Pivot::Centre;
       }),
       defaulted("perspective", &Preset::perspective).omit_none(),
       defaulted("special", &Preset::special).omit_none(),
       defaulted("stagger", &Preset::stagger).omit_none(),
       defaulted("mirror_of", &Preset::mirror_of).omit_none(),
       defaulted("default_dir", &Preset::default_dir, Dir::Up).omit_when([](const void* v) {
         return *static_cast<const Dir*>(v) == Dir::Up;
       }),
       defaulted("back_s", &Preset::back_s).omit_none(),
       defaulted("edge_hide", &Preset::edge_hide).omit_none(),
       required("what", &Preset::what)});
  return k;
}

}  // namespace vx_animate

namespace vx_animate::ease {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Bezier>) {
  static const rec::Kind k =
      rec::record<Bezier>("Bezier", rec::unknown::reject, {rec::required("p", &Bezier::p)});
  return k;
}

const rec::Kind& describe(rec::Of<OutBack>) {
  static const rec::Kind k =
      rec::record<OutBack>("OutBack", rec::unknown::reject, {rec::required("s", &OutBack::s)});
  return k;
}

const rec::Kind& describe(rec::Of<InBack>) {
  static const rec::Kind k =
      rec::record<InBack>("InBack", rec::unknown::reject, {rec::required("s", &InBack::s)});
  return k;
}

const rec::Kind& describe(rec::Of<Spring>) {
  static const rec::Kind k = rec::record<Spring>(
      "Spring", rec::unknown::reject,
      {rec::required("dur", &Spring::dur), rec::required("bounce", &Spring::bounce)});
  return k;
}

const rec::Kind& describe(rec::Of<SpringRev>) {
  static const rec::Kind k = rec::record<SpringRev>(
      "SpringRev", rec::unknown::reject,
      {rec::required("dur", &SpringRev::dur), rec::required("bounce", &SpringRev::bounce)});
  return k;
}

const rec::Kind& describe(rec::Of<Curve>) {
  using namespace rec;
  static const rec::Kind k = tagged<Curve>(
      "Ease", tagging::internal("type"),
      {unit("linear", "Linear"), fields("bezier", "Bezier"), unit("step", "Step"),
       unit("step_end", "StepEnd"), unit("out_elastic", "OutElastic"),
       unit("in_elastic", "InElastic"), unit("out_bounce", "OutBounce"),
       unit("in_bounce", "InBounce"), fields("out_back", "OutBack"), fields("in_back", "InBack"),
       fields("spring", "Spring"), fields("spring_rev", "SpringRev")});
  return k;
}

}  // namespace vx_animate::ease

namespace vx_animate::special {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Sine>) {
  static const rec::Kind k =
      rec::record<Sine>("Sine", rec::unknown::reject,
                        {rec::required("prop", &Sine::prop), rec::required("amp", &Sine::amp)});
  return k;
}

const rec::Kind& describe(rec::Of<Wiggle>) {
  static const rec::Kind k = rec::record<Wiggle>(
      "Wiggle", rec::unknown::reject,
      {rec::required("rot", &Wiggle::rot), rec::required("shift", &Wiggle::shift)});
  return k;
}

const rec::Kind& describe(rec::Of<Flicker>) {
  static const rec::Kind k = rec::record<Flicker>("Flicker", rec::unknown::reject,
                                                  {rec::required("dip_s", &Flicker::dip_s)});
  return k;
}

const rec::Kind& describe(rec::Of<Glitch>) {
  static const rec::Kind k = rec::record<Glitch>(
      "Glitch", rec::unknown::reject,
      {rec::required("rgb", &Glitch::rgb), rec::required("slice", &Glitch::slice),
       rec::required("hold", &Glitch::hold), rec::required("burst", &Glitch::burst)});
  return k;
}

const rec::Kind& describe(rec::Of<Pendulum>) {
  static const rec::Kind k =
      rec::record<Pendulum>("Pendulum", rec::unknown::reject,
                            {rec::required("amp", &Pendulum::amp), rec::required("p", &Pendulum::p),
                             rec::required("fade", &Pendulum::fade)});
  return k;
}

const rec::Kind& describe(rec::Of<Special>) {
  using namespace rec;
  static const rec::Kind k = tagged<Special>(
      "Special", tagging::internal("type"),
      {fields("sine", "Sine"), fields("wiggle", "Wiggle"), fields("flicker", "Flicker"),
       fields("glitch", "Glitch"), fields("pendulum", "Pendulum")});
  return k;
}

}  // namespace vx_animate::special
