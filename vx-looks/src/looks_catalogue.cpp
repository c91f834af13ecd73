#include <algorithm>
#include <array>
#include <string_view>

#include "vx_looks/looks.hpp"

namespace vx_jobs::looks {

namespace {

struct Entry {
  std::string_view id;
  std::string_view name;
};

constexpr std::array<Entry, 10> kLooks{{
    {"tile_reveal", "Tile Reveal"},
    {"paper_desk", "Paper Desk"},
    {"arch_glow", "Arch Glow"},
    {"neon_hud", "Neon HUD"},
    {"sticker_pop", "Sticker Pop"},
    {"viewfinder", "Viewfinder"},
    {"brand_blocks", "Brand Blocks"},
    {"glass_card", "Glass Card"},
    {"editorial_navy", "Editorial Navy"},
    {"chalkboard", "Chalkboard"},
}};

const Entry* find(std::string_view id) {
  auto it = std::ranges::find(kLooks, id, &Entry::id);
  return it == kLooks.end() ? nullptr : &*it;
}

}  // namespace

bool is_look(std::string_view id) {
  return find(id) != nullptr;
}

std::string name(std::string_view id) {
  const Entry* e = find(id);
  return e ? std::string(e->name) : std::string();
}

}  // namespace vx_jobs::looks
