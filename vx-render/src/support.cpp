#include "vx_render/support.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "vx_core/spawn.hpp"

namespace vx_render::video {

std::optional<float> render_progress(std::optional<std::int64_t> position, double total) {
  if (!position) return std::nullopt;
  const float fraction = static_cast<float>(static_cast<double>(*position) / total);
  return std::clamp(fraction, 0.0f, 1.0f) * 0.9f;
}

bool tool_succeeded(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  using vx_core::spawn::Redirect;
  vx_core::spawn::Options options;
  options.redirects = {Redirect::nothing(0)};
  auto pid = vx_core::spawn::start(argv, options);
  if (!pid) return false;
  int status = 0;
  while (waitpid(*pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string frame_rate_text(const std::optional<vx_core::rational::Rational>& rate) {
  return rate ? fmt::format("{}/{}", rate->num(), rate->den()) : "30";
}

std::optional<std::int64_t> side_data_rotation(const vx_core::json::Value& side_data_list) {
  using Kind = vx_core::json::Value::Kind;
  if (!side_data_list.is_array()) return std::nullopt;
  for (const auto& entry : side_data_list.as_array()) {
    const auto* r = entry.find("rotation");
    if (!r) continue;
    if (r->kind() == Kind::NegInt) return r->as_neg_int();
    if (r->kind() == Kind::PosInt && r->as_pos_int() <= std::uint64_t(INT64_MAX))
      return static_cast<std::int64_t>(r->as_pos_int());
  }
  return std::nullopt;
}

bool dts_strictly_increasing(const std::vector<std::pair<std::int64_t, std::int64_t>>& packets) {
  for (std::size_t i = 1; i < packets.size(); ++i)
    if (packets[i].second <= packets[i - 1].second) return false;
  return true;
}

bool pts_all_distinct(const std::vector<std::pair<std::int64_t, std::int64_t>>& packets) {
  std::vector<std::int64_t> pts;
  for (const auto& p : packets) pts.push_back(p.first);
  std::sort(pts.begin(), pts.end());
  return std::adjacent_find(pts.begin(), pts.end()) == pts.end();
}

}  // namespace vx_render::video
