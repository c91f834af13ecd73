#include <array>
#include <cmath>
#include <type_traits>

#include "vx_animate/catalog.hpp"

namespace vx_animate::catalog {
namespace {

constexpr std::array<MirrorEntry, 18> kMirrors{{
    {"fade_fly", "fade_fly_out", "Fade Fly Out"},
    {"pivot", "pivot_out", "Pivot Out"},
    {"stretch", "stretch_out", "Squash"},
    {"grow_turn", "grow_turn_out", "Shrink & Turn"},
    {"swivel", "swivel_out", "Swivel Out"},
    {"split", "split_out", "Split Out"},
    {"blinds", "blinds_out", "Blinds Out"},
    {"strips", "strips_out", "Strips Out"},
    {"checkerbox", "checkerbox_out", "Checkerbox Out"},
    {"random_bars", "random_bars_out", "Random Bars Out"},
    {"dissolve", "dissolve_out", "Dissolve Out"},
    {"flicker_in", "flicker_out", "Flicker Out"},
    {"glitch_in", "glitch_out", "Glitch Out"},
    {"elastic", "elastic_out", "Elastic Out"},
    {"tumble", "tumble_out", "Tumble Out"},
    {"jack_in_the_box", "jack_out", "Back in the Box"},
    {"typewriter", "untype", "Untype"},
    {"word_rise", "word_sink", "Word Sink"},
}};

// Played backward, a motion toward one side becomes a motion toward the
// other; sizes, opacities and clips only run the other way in time.
bool changes_sign(Prop p) {
  switch (p) {
    case Prop::Along:
    case Prop::Rotate:
    case Prop::RotateAxis:
    case Prop::RotateX:
    case Prop::RotateY:
    case Prop::SkewDir:
      return true;
    default:
      return false;
  }
}

// Subtracting from zero keeps a resting 0 at +0, so the mirrored keys read
// 0 rather than -0 in the document.
double negated(double v) {
  return 0.0 - v;
}

Amount negated(const Amount& a) {
  if (const auto* three = std::get_if<PerStrength>(&a.v))
    return Amount{negated(three->v[0]), negated(three->v[1]), negated(three->v[2])};
  return Amount{negated(std::get<double>(a.v))};
}

// The curve that retraces `e` from its end to its start.
Ease reversed(const Ease& e) {
  return std::visit(
      [](const auto& c) -> Ease {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ease::Bezier>)
          return Ease::bezier(1 - c.p[2], 1 - c.p[3], 1 - c.p[0], 1 - c.p[1]);
        else if constexpr (std::is_same_v<C, ease::Step>)
          return Ease{ease::StepEnd{}};
        else if constexpr (std::is_same_v<C, ease::StepEnd>)
          return Ease{ease::Step{}};
        else if constexpr (std::is_same_v<C, ease::OutElastic>)
          return Ease{ease::InElastic{}};
        else if constexpr (std::is_same_v<C, ease::InElastic>)
          return Ease{ease::OutElastic{}};
        else if constexpr (std::is_same_v<C, ease::OutBounce>)
          return Ease{ease::InBounce{}};
        else if constexpr (std::is_same_v<C, ease::InBounce>)
          return Ease{ease::OutBounce{}};
        else if constexpr (std::is_same_v<C, ease::OutBack>)
          return Ease::in_back(c.s);
        else if constexpr (std::is_same_v<C, ease::InBack>)
          return Ease::out_back(c.s);
        else if constexpr (std::is_same_v<C, ease::Spring>)
          return Ease::spring_rev(c.dur, c.bounce);
        else if constexpr (std::is_same_v<C, ease::SpringRev>)
          return Ease::spring(c.dur, c.bounce);
        else
          return Ease::linear();
      },
      e.curve);
}

// Key i of the result is old key n-1-i; the segment leading from it is the
// old segment that ended there, run backward.
Track mirrored(const Track& in) {
  Track out{.prop = in.prop, .unit = in.unit, .keys = {}};
  const std::size_t n = in.keys.size();
  out.keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Key& old = in.keys[n - 1 - i];
    out.keys.push_back(Key{.t = 1 - old.t,
                           .v = changes_sign(in.prop) ? negated(old.v) : old.v,
                           .unit = old.unit,
                           .ease = i + 1 < n ? reversed(in.keys[n - 2 - i].ease) : Ease::linear()});
  }
  return out;
}

std::vector<Track> mirrored(const std::vector<Track>& in) {
  std::vector<Track> out;
  out.reserve(in.size());
  for (const auto& t : in) out.push_back(mirrored(t));
  return out;
}

// Exits are quicker than entrances, to hundredths of a second, but never
// quicker than the shortest default exit.
double mirrored_dur(double in_dur) {
  return in_dur > 0.5 ? std::round(in_dur * 0.8 * 100) / 100 : 0.3;
}

}  // namespace

std::span<const MirrorEntry> mirror_list() {
  return kMirrors;
}

Preset mirror(const Preset& in, std::string out_id, std::string out_name) {
  Preset out = in;
  out.id = std::move(out_id);
  out.name = std::move(out_name);
  out.kind = Kind::Out;
  out.featured = false;
  out.aliases.clear();
  out.mirror_of = in.id;
  out.dur = mirrored_dur(in.dur);
  out.what = in.name + " played backward: it leaves the way it came.";
  out.tracks = mirrored(in.tracks);
  out.centre_tracks = mirrored(in.centre_tracks);
  return out;
}

}  // namespace vx_animate::catalog
