#include "vx_layers/transform_warnings.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_jobs::transform {

namespace {

bool overlap(const Edges& a, const Edges& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::string_view warning_name(Warning w) {
  switch (w) {
    case Warning::off_frame:
      return "off_frame";
    case Warning::face:
      return "face";
    case Warning::captions:
      return "captions";
  }
  return "off_frame";
}

Edges bounds(const FramePlace& p) {
  const double t = p.rotation_deg * std::numbers::pi / 180.0;
  const double c = std::cos(t);
  const double s = std::sin(t);
  const double half_w = (std::abs(p.w * c) + std::abs(p.h * s)) / 2;
  const double half_h = (std::abs(p.w * s) + std::abs(p.h * c)) / 2;
  return {p.x - half_w, p.y - half_h, p.x + half_w, p.y + half_h};
}

std::vector<Warning> warnings(const FramePlace& place, std::span<const Edges> faces,
                              std::optional<Edges> captions, double width, double height) {
  const Edges b = bounds(place);
  std::vector<Warning> out;
  if (b.bottom > height + 0.5 || b.right > width + 0.5 || b.left < -0.5 || b.top < -0.5)
    out.push_back(Warning::off_frame);
  if (std::any_of(faces.begin(), faces.end(), [&](const Edges& f) { return overlap(b, f); }))
    out.push_back(Warning::face);
  if (captions && overlap(b, *captions)) out.push_back(Warning::captions);
  return out;
}

}  // namespace vx_jobs::transform
