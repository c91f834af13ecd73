#include <mutex>

#include "vx_core/log.hpp"
#include "vx_export/export_capcut_items.hpp"

namespace vx_jobs::export_ {

std::optional<vx_render::layers::Layers> slot_layers(
    const std::shared_ptr<RenderLayersSlot>& slot) {
  if (!slot || !slot->make) return std::nullopt;
  auto made = slot->make();
  if (!made) {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                       "capcut: the export's layers couldn't be drawn", {{"error", made.error()}});
    return std::nullopt;
  }
  if (!*made) return std::nullopt;
  return std::move((*made)->layers);
}

}  // namespace vx_jobs::export_
