#pragma once
// Transitions between two neighbouring layer items: each drawn beforehand
// into a short cached picture of its own, then laid over the join as one
// more layer item while the two items are cut back to meet it.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vx_layers/compound.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::layer_transitions {

// Where an item of the export sits: at an index of one of the three layer
// groups, or among the extra items still to be placed, by its id.
struct InGroup {
  std::size_t group = 0;
  std::size_t index = 0;
};
struct Extra {
  std::uint64_t id = 0;
};
using ItemRef = std::variant<InGroup, Extra>;

// One transition of the export; times in ticks of the drawing rate: its
// start, its end and where the second item's drawing begins.
struct PlacedTransition {
  layers::ItemTransition transition;
  std::optional<ItemRef> first;
  std::optional<ItemRef> second;
  std::int64_t t0 = 0;
  std::int64_t t1 = 0;
  std::int64_t t2 = 0;
};

using Groups = std::array<std::vector<vx_render::layers::Item>, 3>;
using ExtraItem = compound::Placed<vx_render::layers::Item>;

// The transition drawn from the first item into the second (as they stand
// before `put_in`) into a cached "lt_{key}.mov" of the context's folder.
std::expected<std::filesystem::path, std::string> picture(const compound::DrawContext& context,
                                                          const PlacedTransition& placed,
                                                          const vx_render::layers::Item& first,
                                                          const vx_render::layers::Item& second);

// Each drawn picture (same order as `placed`; none where nothing was drawn)
// cuts its first item back to its start and its second item forward to its
// end, and joins the extra items as a full-frame video at the first item's
// place. `ids` gives an extra item's index by its id.
void put_in(std::span<const PlacedTransition> placed,
            std::span<const std::optional<std::filesystem::path>> pictures, std::uint32_t tick_rate,
            std::int64_t num, std::int64_t den, std::uint32_t width, std::uint32_t height,
            Groups& groups, std::vector<ExtraItem>& extra,
            const std::map<std::uint64_t, std::size_t>& ids);

// The light copy of a picture for the interface's player.
std::expected<std::filesystem::path, std::string> preview_copy(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& picture);

}  // namespace vx_jobs::layer_transitions
