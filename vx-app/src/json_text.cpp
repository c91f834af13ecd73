#include "json_text.hpp"

#include <cmath>
#include <cstdlib>

#include "vx_core/json.hpp"

namespace vx_app::json_text {

std::optional<vx_core::json::Value> parse(std::string_view text) {
  auto v = vx_core::json::parse(text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::string compact(const vx_core::json::Value& value) {
  return vx_core::json::write(value, vx_core::json::Layout::Compact);
}

double widen(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  return std::strtod(vx_core::json::format_f32(value).c_str(), nullptr);
}

}  // namespace vx_app::json_text
