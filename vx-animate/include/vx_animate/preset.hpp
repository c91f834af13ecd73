#pragma once
// The built-in presets and what they are made of: keyframed tracks of
// animated properties over an animation's progress, optional procedural
// effects, and the flags the interface and the checks read.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/state.hpp"

namespace vx_animate {

// A choice a preset offers to the user's slot.
enum class Param : std::uint8_t {
  Dir4,
  Dir8,
  DirCentre4,
  DirLr,
  Strength,
  Axis,
  Spin,
  Pivot,
  Corner,
  Shape,
  Distance,
  Soft,
  Bands,
  Seed,
  Period
};

// What a key's value is measured in.
enum class Unit : std::uint8_t {
  S,       // the item's size along the value's axis
  Off,     // the off-canvas travel of the motion
  U,       // 1/1080 of the canvas's shorter side
  Canvas,  // the canvas's size along the value's axis
  Short    // the item's shorter side
};

// The animated property of a track.
enum class Prop : std::uint8_t {
  Along,
  Tx,
  Ty,
  AxisShift,
  Scale,
  ScaleX,
  ScaleY,
  StretchAlong,
  StretchAxis,
  Rotate,
  RotateAxis,
  RotateX,
  RotateY,
  SkewX,
  SkewY,
  SkewXy,
  SkewDir,
  Opacity,
  Blur,
  Clip,
  Shimmer,
  Hue,
  Reveal,
  Block
};

// A number that may differ by strength: one value for all three, or
// [subtle, normal, punchy].
struct PerStrength {
  std::array<double, 3> v{};
  friend bool operator==(const PerStrength&, const PerStrength&) = default;
};

struct Amount {
  std::variant<double, PerStrength> v{0.0};

  Amount() = default;
  Amount(double one) : v(one) {}
  Amount(double subtle, double normal, double punchy) : v(PerStrength{{subtle, normal, punchy}}) {}

  // The value at a strength index (0 subtle, 1 normal, 2 punchy); an index
  // past the end reads the punchy value.
  double at(std::size_t strength) const;
  double at(Strength s) const { return at(static_cast<std::size_t>(s)); }
  friend bool operator==(const Amount&, const Amount&) = default;
};

// Easing curves of a key's segment.
namespace ease {
struct Linear {
  friend bool operator==(const Linear&, const Linear&) = default;
};
struct Bezier {
  std::array<double, 4> p{0, 0, 1, 1};
  friend bool operator==(const Bezier&, const Bezier&) = default;
};
struct Step {
  friend bool operator==(const Step&, const Step&) = default;
};
struct StepEnd {
  friend bool operator==(const StepEnd&, const StepEnd&) = default;
};
struct OutElastic {
  friend bool operator==(const OutElastic&, const OutElastic&) = default;
};
struct InElastic {
  friend bool operator==(const InElastic&, const InElastic&) = default;
};
struct OutBounce {
  friend bool operator==(const OutBounce&, const OutBounce&) = default;
};
struct InBounce {
  friend bool operator==(const InBounce&, const InBounce&) = default;
};
struct OutBack {
  double s = 1.70158;
  friend bool operator==(const OutBack&, const OutBack&) = default;
};
struct InBack {
  double s = 1.70158;
  friend bool operator==(const InBack&, const InBack&) = default;
};
struct Spring {
  double dur = 0.5;
  double bounce = 0;
  friend bool operator==(const Spring&, const Spring&) = default;
};
struct SpringRev {
  double dur = 0.5;
  double bounce = 0;
  friend bool operator==(const SpringRev&, const SpringRev&) = default;
};
using Curve = std::variant<Linear, Bezier, Step, StepEnd, OutElastic, InElastic, OutBounce,
                           InBounce, OutBack, InBack, Spring, SpringRev>;
}  // namespace ease

struct Ease {
  ease::Curve curve{ease::Linear{}};

  Ease() = default;
  Ease(ease::Curve c) : curve(c) {}
  static Ease linear() { return {}; }
  static Ease bezier(double x1, double y1, double x2, double y2) {
    return ease::Curve{ease::Bezier{{x1, y1, x2, y2}}};
  }
  static Ease out_back(double s) { return ease::Curve{ease::OutBack{s}}; }
  static Ease in_back(double s) { return ease::Curve{ease::InBack{s}}; }
  static Ease spring(double dur, double bounce) { return ease::Curve{ease::Spring{dur, bounce}}; }
  static Ease spring_rev(double dur, double bounce) {
    return ease::Curve{ease::SpringRev{dur, bounce}};
  }

  bool is_linear() const { return std::holds_alternative<ease::Linear>(curve); }
  // The eased value of a progress; x is clamped to [0, 1] first.
  double at(double x) const;
  friend bool operator==(const Ease&, const Ease&) = default;
};

struct Key {
  double t = 0;  // position in the animation's progress, 0 to 1
  Amount v;
  std::optional<Unit> unit;  // none: the track's unit
  Ease ease;                 // of the segment from this key to the next
  friend bool operator==(const Key&, const Key&) = default;
};

// The length each unit stands for along one direction of a property.
struct UnitScale {
  double s = 1;
  double off = 1;
  double u = 1;
  double canvas = 1;
  double short_side = 1;
  double of(Unit unit) const;
};

struct Track {
  Prop prop = Prop::Opacity;
  Unit unit = Unit::S;
  std::vector<Key> keys;  // ordered by t

  // The track's value at progress p for a strength index: the keys' values
  // scaled by their units and eased from one key to the next, by `override`
  // in place of the keys' own easing when given; `back_s` replaces the
  // overshoot of the back easings.
  double sample(double p, std::size_t strength, const std::optional<Ease>& override,
                std::optional<double> back_s, const UnitScale& scale) const;
  friend bool operator==(const Track&, const Track&) = default;
};

// Procedural effects applied after a preset's tracks.
namespace special {
// One sine cycle per progress on "tx", "ty" or "rotate".
struct Sine {
  Prop prop = Prop::Tx;
  Amount amp;
  friend bool operator==(const Sine&, const Sine&) = default;
};
// A smooth random wobble: degrees of rotation, fraction of the item's size.
struct Wiggle {
  Amount rot;
  Amount shift;
  friend bool operator==(const Wiggle&, const Wiggle&) = default;
};
// Random brief dips of opacity, each dip_s seconds long.
struct Flicker {
  double dip_s = 0;
  friend bool operator==(const Flicker&, const Flicker&) = default;
};
// Channel offset and band jitter as fractions of the item's width; hold and
// burst in frames.
struct Glitch {
  Amount rgb;
  Amount slice;
  std::uint32_t hold = 1;
  std::uint32_t burst = 0;
  friend bool operator==(const Glitch&, const Glitch&) = default;
};
// Swinging from the top centre: amplitude in degrees, period and fade in
// seconds.
struct Pendulum {
  Amount amp;
  double p = 1;
  double fade = 0;
  friend bool operator==(const Pendulum&, const Pendulum&) = default;
};
}  // namespace special

using Special = std::variant<special::Sine, special::Wiggle, special::Flicker, special::Glitch,
                             special::Pendulum>;

// One built-in animation.
struct Preset {
  std::string id;
  Kind kind = Kind::In;
  std::string name;
  std::vector<std::string> aliases;
  // Item-kind letters: "M" main clip, "T" text, "I" pictures and stickers,
  // "O" video overlays, "L" graphics and logos.
  std::string suits;
  bool featured = false;
  bool flash = false;
  bool high_motion = false;
  bool text_only = false;
  bool reveals = false;
  bool bakeable = false;
  std::vector<Param> params;
  double dur = 0;  // seconds; a loop's period; 0 for a combo
  std::optional<double> min_period;
  std::vector<Track> tracks;
  std::vector<Track> centre_tracks;  // instead of tracks for the direction "centre"
  std::optional<ClipShape> clip;
  Pivot pivot = Pivot::Centre;
  std::optional<double> perspective;  // a multiple of the item's larger side
  std::optional<Special> special;
  std::optional<double> stagger;  // seconds between a text's units
  std::optional<std::string> mirror_of;
  Dir default_dir = Dir::Up;
  std::optional<std::array<double, 3>> back_s;
  std::optional<Amount> edge_hide;
  std::string what;

  // Whether the preset offers that choice to the slot.
  bool has(Param p) const;
  friend bool operator==(const Preset&, const Preset&) = default;
};

// Whether an item-kind letter occurs in the preset's `suits` (a free
// function: the member of that name holds the letters).
bool suits(const Preset& p, char code);

// The presets in catalogue order.
struct Catalog {
  std::vector<Preset> presets;

  // The first preset whose id is exactly `id`; lookup never uses aliases.
  const Preset* get(std::string_view id) const;
  friend bool operator==(const Catalog&, const Catalog&) = default;
};

// The built-in catalogue, built on first use and shared for the process's
// life.
const Catalog& cat();

// Builder steps of the catalogue's rows.
struct With {
  // A text preset: animated per word or letter, drawn by the application.
  static Preset text(Preset p, std::optional<double> stagger);
  static Preset aliases(Preset p, std::vector<std::string> names);
};

namespace catalog {
// Every built-in preset in catalogue order, freshly built. Called by `cat`'s
// one-time initialisation and by the catalogue document's writer.
std::vector<Preset> presets();
}  // namespace catalog

}  // namespace vx_animate
