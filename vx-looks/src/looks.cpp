#include "vx_looks/looks.hpp"

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/looks_json.hpp"

namespace vx_jobs::looks {

std::expected<std::string, vx_core::record::Error> layer_key(const Timeline& timeline) {
  auto text = vx_core::json::to_json(timeline, vx_core::record::Layout::Compact);
  if (!text) return std::unexpected(std::move(text.error()));
  return vx_core::digest::blake3_hex({"looks-v6", *text});
}

}  // namespace vx_jobs::looks
