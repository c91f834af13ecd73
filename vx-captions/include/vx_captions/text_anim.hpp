#pragma once
// Text animations: the entrances and exits that captions and titles can take,
// as the interface lists them for the user to pick.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_jobs::text_anim {

struct Motion {
  double s = 0;  // seconds
  std::string easing;
  double opacity = 0;
  double dx = 0;
  double dy = 0;
  double scale = 0;
  std::optional<double> overshoot;
  std::optional<double> per_char_s;
  friend bool operator==(const Motion&, const Motion&) = default;
};

struct Pop {
  double from = 0;
  double peak = 0;
  std::uint32_t ms = 0;
  double peak_share = 0;
  double fit = 0;
  friend bool operator==(const Pop&, const Pop&) = default;
};

struct In {
  std::string id;
  std::string name;
  std::string group;
  bool per_word = false;
  std::optional<Pop> pop;
  std::optional<vx_core::json::Value> highlight;  // highlight settings it applies
  std::optional<vx_core::json::Value> preset;     // preset settings it applies
  std::optional<Motion> motion;
  friend bool operator==(const In&, const In&) = default;
};

struct Out {
  std::string id;
  std::string name;
  Motion motion;
  friend bool operator==(const Out&, const Out&) = default;
};

// What the picker starts from: no entrance, no exit, natural speed.
struct Defaults {
  std::string in = "none";
  std::string out = "none";
  double speed = 1.0;
  double per_word_s = 0.15;
  std::array<double, 2> speed_range{0.5, 2.0};
  friend bool operator==(const Defaults&, const Defaults&) = default;
};

struct Catalogue {
  std::vector<In> ins;
  std::vector<Out> outs;
  Defaults defaults;
  friend bool operator==(const Catalogue&, const Catalogue&) = default;
};

// The entrances the interface offers: none, every built-in caption style in
// catalogue order, then the generic text entrances.
std::vector<In> ins();
// The exits the interface offers.
std::vector<Out> outs();

}  // namespace vx_jobs::text_anim
