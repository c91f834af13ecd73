#include <cmath>
#include <numbers>

#include "values.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

using vx_core::json::Object;

struct PlacedClip {
  double scale, x, y;
};

struct PlaceFrame {
  double w, h, cos_t, sin_t;
  ClipPlace place;

  PlacedClip of(double s, double tx, double ty) const {
    double dx = tx * w / 2, dy = -ty * h / 2;
    double S = place.scale;
    return {s * S, (w * place.x + S * (dx * cos_t - dy * sin_t) - w / 2) / (w / 2),
            -(h * place.y + S * (dx * sin_t + dy * cos_t) - h / 2) / (h / 2)};
  }
};

// The points of the first keyframe entry of the type, if there is one.
const Value* capcut_entry_points(const Value& segment, std::string_view type) {
  const Value* entries = segment.find("common_keyframes");
  if (!entries || !entries->is_array()) return nullptr;
  for (const Value& e : entries->as_array()) {
    const Value* t = e.find("property_type");
    if (t && t->is_string() && t->as_string() == type) {
      const Value* list = e.find("keyframe_list");
      return list && list->is_array() ? list : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void apply_places(Value& document, const std::vector<std::size_t>& keep_of_segment,
                  const std::vector<std::optional<ClipPlace>>& places, DraftIds& ids) {
  const Value* canvas = document.find("canvas_config");
  double w = number_or(canvas ? canvas->find("width") : nullptr, 1080);
  double h = number_or(canvas ? canvas->find("height") : nullptr, 1920);
  if (!document.is_object()) return;
  Value& tracks = document.as_object()["tracks"];
  if (!tracks.is_array() || tracks.as_array().empty()) return;
  Value& segments = tracks.as_array()[0];
  if (!segments.is_object()) return;
  Value& list = segments.as_object()["segments"];
  if (!list.is_array()) return;

  for (std::size_t i = 0; i < list.as_array().size(); ++i) {
    if (i >= keep_of_segment.size()) break;
    std::size_t keep = keep_of_segment[i];
    if (keep >= places.size() || !places[keep]) continue;
    Value& segment = list.as_array()[i];
    if (!segment.is_object()) segment = Object{};
    const ClipPlace& place = *places[keep];
    double theta = place.rotation * std::numbers::pi / 180;
    PlaceFrame frame{w, h, std::cos(theta), std::sin(theta), place};

    Value& clip = segment.as_object()["clip"];
    if (!clip.is_object()) clip = Object{};
    const Value* scale = clip.find("scale");
    const Value* transform = clip.find("transform");
    PlacedClip now = frame.of(number_or(scale ? scale->find("x") : nullptr, 1),
                              number_or(transform ? transform->find("x") : nullptr, 0),
                              number_or(transform ? transform->find("y") : nullptr, 0));
    double degrees = turn_degrees(place.rotation);
    clip.as_object()["scale"] = Object{{"x", now.scale}, {"y", now.scale}};
    clip.as_object()["transform"] = Object{{"x", now.x}, {"y", now.y}};
    clip.as_object()["rotation"] = degrees;
    segment.as_object()["uniform_scale"] = Object{{"on", true}, {"value", 1.0}};

    const Value* s_list = capcut_entry_points(segment, "KFTypeScaleX");
    const Value* x_list = capcut_entry_points(segment, "KFTypePositionX");
    const Value* y_list = capcut_entry_points(segment, "KFTypePositionY");
    if (!s_list || !x_list || !y_list) continue;
    KeyPoints s_pts = read_keyframes(*s_list), x_pts = read_keyframes(*x_list),
              y_pts = read_keyframes(*y_list);
    if (s_pts.empty() || s_pts.size() != x_pts.size() || s_pts.size() != y_pts.size()) continue;
    KeyPoints scales, xs, ys;
    for (std::size_t k = 0; k < s_pts.size(); ++k) {
      PlacedClip p = frame.of(s_pts[k].second, x_pts[k].second, y_pts[k].second);
      scales.emplace_back(s_pts[k].first, p.scale);
      xs.emplace_back(s_pts[k].first, p.x);
      ys.emplace_back(s_pts[k].first, p.y);
    }
    Value keys = common_keyframes(ids, scales, xs, ys);
    for (Value& point : keys.as_array()[3].as_object()["keyframe_list"].as_array())
      point.as_object()["values"] = vx_core::json::Array{Value(degrees)};
    segment.as_object()["common_keyframes"] = std::move(keys);
  }
}

}  // namespace vx_jobs::capcut
