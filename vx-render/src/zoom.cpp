#include "vx_render/zoom.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vx_core/files.hpp"
#include "vx_render/kept_frames.hpp"

namespace vx_render::video {
namespace {

constexpr double kZoomDegrees = 57.29577951308232;

float zoom_read_back(const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return 0.0f;
  return static_cast<float>(v);
}

std::expected<void, std::error_code> zoom_write(const std::filesystem::path& file,
                                                const std::string& text) {
  if (auto w = vx_core::files::write_atomic(file, text); !w)
    return std::unexpected(std::error_code(w.error().code, std::generic_category()));
  return {};
}

struct ZoomCover {
  Region region;
  double cover_w = 0;
  double cover_h = 0;
};

ZoomCover zoom_cover(std::uint32_t src_width, std::uint32_t src_height, std::uint16_t crop_x,
                     const OutFrame& frame) {
  const double sw = std::max<std::uint32_t>(src_width, 1);
  const double sh = std::max<std::uint32_t>(src_height, 1);
  const double ow = frame.width;
  const double oh = std::max<std::uint32_t>(frame.height, 1);
  ZoomCover c;
  if (sw / sh > ow / oh) {
    c.region.w = (sh * ow / oh) / sw;
    c.region.h = 1;
    c.region.x = (1 - c.region.w) * double(std::min<std::uint16_t>(crop_x, 1000)) / 1000.0;
    c.region.y = 0;
    c.cover_w = sw * oh / sh;
    c.cover_h = oh;
  } else {
    c.region.h = (sw * oh / std::max(ow, 1.0)) / sh;
    c.region.w = 1;
    c.region.x = 0;
    const double f =
        frame.crop_y ? double(std::min<std::uint16_t>(*frame.crop_y, 1000)) / 1000.0 : 0.5;
    c.region.y = (1 - c.region.h) * f;
    c.cover_w = ow;
    c.cover_h = sh * ow / sw;
  }
  return c;
}

std::pair<std::uint32_t, std::uint32_t> zoom_scaled(const ZoomCover& c, double max_zoom) {
  const double a = std::max(max_zoom, 1.0);
  return {static_cast<std::uint32_t>(2 * std::ceil(a * c.cover_w / 2)),
          static_cast<std::uint32_t>(2 * std::ceil(a * c.cover_h / 2))};
}

struct ZoomRun {
  std::size_t start;
  std::int64_t base;
  std::int64_t step;
};

std::string zoom_runs_expression(const std::vector<ZoomRun>& runs, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1)
    return fmt::format("({}+(N-{})*({}))", runs[lo].base, runs[lo].start, runs[lo].step);
  const std::size_t m = lo + (hi - lo) / 2;
  return fmt::format("if(lt(N,{}),{},{})", runs[m].start, zoom_runs_expression(runs, lo, m),
                     zoom_runs_expression(runs, m, hi));
}

}  // namespace

std::vector<ZoomCommand> zoom_commands(const std::vector<ZoomKey>& keys, const Region& region,
                                       const std::string& name) {
  const double xc = (region.x + region.w / 2) * 2 - 1;
  const double yc = (region.y + region.h / 2) * 2 - 1;
  std::vector<ZoomCommand> out;
  for (const auto& k : keys) {
    const double z = std::isnan(k.zoom) ? 1.0 : std::max(k.zoom, 1.0);
    const double j = k.cx * 2 - 1;
    const double i = k.cy * 2 - 1;
    const std::string h_fov = fmt::format("{:.7f}", 2 * std::atan(region.w / z) * kZoomDegrees);
    const std::string v_fov = fmt::format("{:.7f}", 2 * std::atan(region.h / z) * kZoomDegrees);
    const std::string h_off = fmt::format("{:.7f}", j + (xc - j) / z);
    const std::string v_off = fmt::format("{:.7f}", i + (yc - i) / z);
    std::string text =
        fmt::format("{0} h_fov {1}, {0} v_fov {2}, {0} h_offset {3}, {0} v_offset {4};", name,
                    h_fov, v_fov, h_off, v_off);
    if (!out.empty() && out.back().text == text) continue;
    out.push_back({std::move(text),
                   std::max(k.t - 0.0005, 0.0),
                   {zoom_read_back(h_fov), zoom_read_back(v_fov), zoom_read_back(h_off),
                    zoom_read_back(v_off)}});
  }
  return out;
}

std::string zoom_command_text(const std::vector<ZoomKey>& keys, const Region& region) {
  std::string out;
  for (const auto& c : zoom_commands(keys, region, "v360@mz"))
    out += fmt::format("{:.6f} [enter] {}\n", c.time, c.text);
  return out;
}

std::expected<std::string, std::error_code> Motion::full(
    const std::string& prefix, const std::string& suffix, std::uint32_t width, std::uint32_t height,
    const std::filesystem::path& commands) const {
  if (auto w = zoom_write(commands, zoom_command_text(keys, Region{})); !w)
    return std::unexpected(w.error());
  return fmt::format(
      "{0}split[mzb][mzs];[mzs]sendcmd=f='{1}',v360@mz=input=flat:output=flat:ih_fov=90:iv_fov=90:"
      "h_fov=90:v_fov=90:w={2}:h={3}:interp=lanczos[mzz];[mzb][mzz]overlay=x=0:y=0:enable='gt({4}"
      "\\,1.000001)':format=auto{5}",
      prefix, filter_path(commands), width, height, expr, suffix);
}

FrameViews Motion::mask_views(const Region& view, const std::vector<double>& frame_times,
                              double fps) const {
  std::vector<ZoomKey> moved = keys;
  for (auto& k : moved) {
    k.cx = (k.cx - view.x) / std::max(view.w, 1e-9);
    k.cy = (k.cy - view.y) / std::max(view.h, 1e-9);
  }
  return zoom_frame_params(moved, Region{}, frame_times, fps);
}

std::pair<Region, std::pair<std::uint32_t, std::uint32_t>> zoom_cover_region(
    std::uint32_t src_width, std::uint32_t src_height, std::uint16_t crop_x, const OutFrame& frame,
    double max_zoom) {
  const ZoomCover c = zoom_cover(src_width, src_height, crop_x, frame);
  return {c.region, zoom_scaled(c, max_zoom)};
}

std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>> zoom_prescale(
    const std::string& extra, std::uint32_t src_width, std::uint32_t src_height,
    std::uint32_t width, std::uint32_t height, double max_zoom) {
  const OutFrame frame{std::nullopt, width, height};
  const auto size = zoom_scaled(zoom_cover(src_width, src_height, 500, frame), max_zoom);
  return {fmt::format("scale={}:{}:flags=lanczos{}", size.first, size.second, extra), size};
}

std::expected<std::string, std::error_code> full_on_cover(
    const Motion& motion, const std::string& base, const std::string& extra,
    std::uint32_t src_width, std::uint32_t src_height, std::uint16_t crop_x, const OutFrame& frame,
    const std::filesystem::path& commands) {
  const auto [region, size] =
      zoom_cover_region(src_width, src_height, crop_x, frame, motion.max_zoom);
  if (auto w = zoom_write(commands, zoom_command_text(motion.keys, region)); !w)
    return std::unexpected(w.error());
  return fmt::format(
      "split[mzb][mzs];[mzb]{0}[mzbase];[mzs]scale={1}:{2}:flags=lanczos{3},sendcmd=f='{4}',"
      "v360@mz=input=flat:output=flat:ih_fov=90:iv_fov=90:h_fov=90:v_fov=90:w={5}:h={6}:interp="
      "lanczos[mzz];[mzbase][mzz]overlay=x=0:y=0:enable='gt({7}\\,1.000001)':format=auto",
      base, size.first, size.second, extra, filter_path(commands), frame.width, frame.height,
      motion.expr);
}

FrameViews zoom_frame_params(const std::vector<ZoomKey>& keys, const Region& region,
                             const std::vector<double>& frame_times, double fps) {
  const auto commands = zoom_commands(keys, region, "v360@mz");
  std::vector<double> key_times;
  for (const auto& k : keys) key_times.push_back(k.t);
  const double k = 0.5 / std::max(fps, 1.0);
  ZoomView current;
  std::size_t next = 0;
  FrameViews out;
  out.reserve(frame_times.size());
  for (double f : frame_times) {
    while (next < commands.size() && commands[next].time <= f) current = commands[next++].view;
    const auto at = std::lower_bound(key_times.begin(), key_times.end(), f - k);
    if (at != key_times.end() && std::abs(*at - f) <= k)
      out.emplace_back(current);
    else
      out.emplace_back(std::nullopt);
  }
  return out;
}

std::string zoom_from_frames(const Motion& motion, const std::string& base, std::uint64_t input,
                             std::int64_t tb_num, std::int64_t tb_den, const std::string& setpts,
                             const std::string& extra) {
  return fmt::format(
      "{0}[mzbase];[{1}:v]settb={2}/{3},setpts='{4}'{5}[mzz];[mzbase][mzz]overlay=x=0:y=0:enable="
      "'gt({6}\\,1.000001)':format=auto",
      base, input, tb_num, tb_den, setpts, extra, motion.expr);
}

std::vector<std::string> zoom_decoder_args(const std::filesystem::path& source,
                                           const std::filesystem::path& graph_file,
                                           const vx_core::schema::plan::EditPlan& plan,
                                           const vx_core::schema::media::VideoInfo& video) {
  std::vector<std::string> a{"-nostdin", "-v", "error", "-copyts", "-noautorotate"};
  if (auto seek = seek_seconds(plan, video))
    a.insert(a.end(), {"-ss", fmt::format("{:.6f}", *seek)});
  if (auto len = read_for(plan, video)) a.insert(a.end(), {"-t", fmt::format("{:.6f}", *len)});
  a.insert(a.end(),
           {"-i", source.string(), "-/filter_complex", graph_file.string(), "-map", "[zin]",
            "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"});
  return a;
}

std::string motion_blur_chain(const std::optional<std::vector<BlurSample>>& samples) {
  if (!samples || samples->empty()) return "";
  const auto& s = *samples;
  double step = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const double d = s[i].t - s[i - 1].t;
    if (d > 1e-6 && (step == 0 || d < step)) step = d;
  }
  if (step == 0) step = 1.0 / 30.0;
  std::vector<std::pair<double, double>> windows;
  std::string commands;
  for (const auto& b : s) {
    if (!windows.empty() && b.t - windows.back().second <= 1.5 * step)
      windows.back().second = b.t + step;
    else
      windows.emplace_back(b.t, b.t + step);
    if (!commands.empty()) commands += ' ';
    commands += fmt::format("{:.6f} [enter] gblur@mb sigma {:.4f};", std::max(b.t - 0.0005, 0.0),
                            std::max(b.sigma, 0.01));
  }
  std::vector<std::string> terms;
  for (const auto& [a, b] : windows)
    terms.push_back(fmt::format("between(t,{:.6f},{:.6f})", a - 0.0005, b - 0.0005));
  return fmt::format(",sendcmd=c='{}',gblur@mb=sigma={:.4f}:enable='{}'", commands,
                     std::max(s.front().sigma, 0.01), balanced_join(terms, '+', "0"));
}

std::string frame_expression(const std::vector<std::int64_t>& values) {
  if (values.empty()) return "0";
  std::vector<ZoomRun> runs;
  std::size_t j = 0;
  while (j < values.size()) {
    const std::int64_t step = j + 1 < values.size() ? values[j + 1] - values[j] : 0;
    std::size_t k = j + 1;
    while (k < values.size() && values[k] - values[k - 1] == step) ++k;
    runs.push_back({j, values[j], step});
    j = k;
  }
  return zoom_runs_expression(runs, 0, runs.size());
}

}  // namespace vx_render::video
