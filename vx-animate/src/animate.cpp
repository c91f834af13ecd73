#include "vx_animate/animate.hpp"

#include <algorithm>

namespace vx_animate {

namespace {
std::optional<Slot>& slot_ref(Animation& a, Kind kind) {
  switch (kind) {
    case Kind::In:
      return a.in;
    case Kind::Out:
      return a.out;
    case Kind::Loop:
      return a.loop;
    case Kind::Combo:
      break;
  }
  return a.combo;
}
}  // namespace

const std::optional<Slot>& slot_of(const Animation& a, Kind kind) {
  return slot_ref(const_cast<Animation&>(a), kind);
}

void set_slot(Animation& a, Kind kind, std::optional<Slot> slot) {
  if (slot) {
    if (kind == Kind::Combo) {
      a.in.reset();
      a.out.reset();
      a.loop.reset();
    } else {
      a.combo.reset();
    }
  }
  slot_ref(a, kind) = std::move(slot);
}

std::optional<double> dur_seconds(const Slot& s) {
  if (!s.dur) return std::nullopt;
  const auto [num, den] = *s.dur;
  return static_cast<double>(num) / static_cast<double>(den < 2 ? 1 : den);
}

double soft_or_default(const Slot& s) {
  if (!s.soft || !(*s.soft > 0)) return 0;
  return std::min(*s.soft, 0.1);
}

std::uint32_t bands_or_default(const Slot& s) {
  return s.bands ? std::clamp<std::uint32_t>(*s.bands, 2, 40) : 8;
}

std::uint32_t seed_or_default(const Slot& s) {
  return s.seed.value_or(1);
}

}  // namespace vx_animate
