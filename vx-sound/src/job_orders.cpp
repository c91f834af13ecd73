#include "vx_sound/job_orders.hpp"

#include <string_view>
#include <tuple>

#include "vx_jobs/motion.hpp"
#include "vx_sound/sounds.hpp"

namespace vx_jobs::motion {

bool zoom_order(const Zoom& a, const Zoom& b) {
  return std::tuple(a.start, std::string_view(a.key)) <
         std::tuple(b.start, std::string_view(b.key));
}

}  // namespace vx_jobs::motion

namespace vx_jobs::sounds {

bool placed_sound_order(const Placed& a, const Placed& b) {
  return std::tuple(a.start, std::string_view(a.key)) <
         std::tuple(b.start, std::string_view(b.key));
}

}  // namespace vx_jobs::sounds
