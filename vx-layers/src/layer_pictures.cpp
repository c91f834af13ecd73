#include "vx_layers/layer_pictures.hpp"

#include <algorithm>
#include <cmath>

#include "vx_animate/animate_json.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace vx_jobs::layers {

namespace fs = std::filesystem;
namespace json = vx_core::json;

namespace {

constexpr std::string_view kStill[] = {"x", "y", "scale", "volume", "opacity", "rotation"};

json::Value value_or_null(const auto& record) {
  auto v = json::to_value(record);
  return v ? std::move(*v) : json::Value();
}

}  // namespace

bool is_comment(const Item& item) {
  if (item.kind != ItemKind::Text || !item.text) return false;
  const std::string_view style = item.text->style;
  if (style.size() < 5 || !style.starts_with("zad1:")) return false;
  auto box = json::parse(style.substr(5));
  if (!box || !box->is_object()) return false;
  const json::Value* comment = box->find("comment");
  return comment && !comment->is_null();
}

std::string png_key(const Item& item) {
  json::Object o;
  o.emplace("kind", value_or_null(item.kind));
  o.emplace("text", item.text ? value_or_null(*item.text) : json::Value());
  o.emplace("w", json::Value(static_cast<double>(std::round(item.transform.w))));
  o.emplace("h", json::Value(static_cast<double>(std::round(item.transform.h))));
  if (item.animation) o.emplace("animation", value_or_null(*item.animation));
  return vx_core::digest::blake3_hex(
             {json::write(json::Value(std::move(o)), json::Layout::Compact)})
      .substr(0, 20);
}

fs::path png_path(const analyze::Analysis& job, std::string_view key) {
  return job.dir.path() / "review" / "layer_png" / (std::string(key) + ".png");
}

std::optional<fs::path> comment_png(const analyze::Analysis& job, const Item& item) {
  if (!is_comment(item) || item.animation || item.mask) return std::nullopt;
  if (item.color && !item.color->is_identity()) return std::nullopt;
  for (const auto& [name, track] : item.keyframes)
    if (!track.keys.empty() &&
        std::find(std::begin(kStill), std::end(kStill), name) == std::end(kStill))
      return std::nullopt;
  fs::path path = png_path(job, png_key(item));
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

}  // namespace vx_jobs::layers
