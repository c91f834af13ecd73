#pragma once
// The render layers of an export handed to its CapCut step: the items CapCut
// cannot show as they are go into the draft as pictures drawn from the same
// render items the videos draw, so the draft looks like the video export.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "vx_export/export_layers.hpp"

namespace vx_jobs::export_ {

// Filled in where the rendered videos' layers are prepared; the CapCut step
// runs first and asks for them through here. Empty when the export has no
// layers of its own to give (the videos are made elsewhere).
struct RenderLayersSlot {
  MakeLayers make;
};

// `make` asked for once, however many steps ask: the layers (or the
// editors' pictures) are drawn once per export and every asker gets the
// same result.
template <class Result>
std::function<Result()> made_once(std::function<Result()> make) {
  if (!make) return make;
  struct Once {
    std::once_flag flag;
    std::optional<Result> made;
  };
  auto once = std::make_shared<Once>();
  return [once, make = std::move(make)]() {
    std::call_once(once->flag, [&] { once->made.emplace(make()); });
    return *once->made;
  };
}

// The render layers the slot gives, or none (no slot, nothing drawn over the
// picture, or the layers could not be made: logged, and the CapCut items
// that need them are counted as failed).
std::optional<vx_render::layers::Layers> slot_layers(const std::shared_ptr<RenderLayersSlot>& slot);

}  // namespace vx_jobs::export_
