#include "vx_layers/logo_motion.hpp"

#include <fmt/format.h>

#include "vx_motion/logo_motion_json.hpp"

namespace vx_jobs::logo_motion {

std::string entrance_catalogue_line(const vx_motion::logo_motion::CatalogueEntry& entry) {
  return fmt::format("- {}: {}\n", vx_core::record::name_of(entry.entrance), entry.description);
}

}  // namespace vx_jobs::logo_motion
