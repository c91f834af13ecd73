#include "vx_animate/preset.hpp"

#include <algorithm>

namespace vx_animate {

double Amount::at(std::size_t strength) const {
  if (const auto* one = std::get_if<double>(&v)) return *one;
  const auto& three = std::get<PerStrength>(v).v;
  return three[std::min<std::size_t>(strength, 2)];
}

bool Preset::has(Param p) const {
  return std::ranges::find(params, p) != params.end();
}

bool suits(const Preset& p, char code) {
  return p.suits.find(code) != std::string::npos;
}

const Preset* Catalog::get(std::string_view id) const {
  const auto it = std::ranges::find(presets, id, &Preset::id);
  return it == presets.end() ? nullptr : &*it;
}

const Catalog& cat() {
  static const Catalog built{catalog::presets()};
  return built;
}

Preset With::text(Preset p, std::optional<double> stagger) {
  p.text_only = true;
  p.stagger = stagger;
  p.suits.assign(1, 'T');
  return p;
}

Preset With::aliases(Preset p, std::vector<std::string> names) {
  p.aliases = std::move(names);
  return p;
}

}  // namespace vx_animate
