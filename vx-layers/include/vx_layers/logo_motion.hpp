#pragma once
// The logo-animation request's view of the built-in entrances.

#include <string>

#include "vx_motion/logo_motion.hpp"

namespace vx_jobs::logo_motion {

// "- {name}: {description}" and a line break, the name as records write
// the entrance.
std::string entrance_catalogue_line(const vx_motion::logo_motion::CatalogueEntry& entry);

}  // namespace vx_jobs::logo_motion
