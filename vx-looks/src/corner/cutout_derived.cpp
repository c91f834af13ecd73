#include "vx_looks/corner/cutout_derived.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>

#include "vx_core/background.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/corner/cutout_masks.hpp"
#include "vx_render/placement.hpp"
#include "vx_render/zoom_feed.hpp"

namespace vx_jobs::corner::cutout {

namespace fs = std::filesystem;
namespace sc = vx_media::sidecar;

namespace {

using Rate = std::pair<std::int64_t, std::int64_t>;

double per_second(Rate rate) {
  return static_cast<double>(rate.first) / static_cast<double>(rate.second < 2 ? 1 : rate.second);
}

fs::path derived_path(const fs::path& masks, std::string_view kind, std::string_view key_text) {
  return masks.parent_path() / fmt::format("masks_{}_{}.mkv", kind,
                                           vx_core::digest::blake3_hex({key_text}).substr(0, 16));
}

fs::path part_of(const fs::path& file) {
  fs::path part = file;
  part.replace_extension("mkv.part");
  return part;
}

bool complete(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

void remove_file(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

std::expected<fs::path, std::string> finish(const fs::path& part, const fs::path& file,
                                            std::string_view what) {
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) return std::unexpected(fmt::format("finishing the {} masks: {}", what, ec.message()));
  return file;
}

std::string json_number(double v) {
  return std::isfinite(v) ? vx_core::json::format_f64(v) : "null";
}

std::string place_text(const Place& p) {
  return fmt::format("{}, {}, {}, {}", number_text(p.x), number_text(p.y), number_text(p.scale),
                     number_text(p.rotation_deg));
}

// The frames of a mask video handed over one at a time on request, read by
// a thread of its own, at most two ahead.
class FramePull {
 public:
  FramePull(const sc::Sidecar& runner, const fs::path& masks, std::size_t frame_size)
      : size_(frame_size), thread_([this, &runner, masks] {
          (void)read_masks(runner, masks, 0,
                           [this](std::uint64_t, std::span<const std::uint8_t> f) {
                             std::unique_lock lock(mutex_);
                             changed_.wait(lock, [this] { return stop_ || queue_.size() < 2; });
                             if (stop_ || f.size() != size_) return false;
                             queue_.emplace_back(f.begin(), f.end());
                             changed_.notify_all();
                             return true;
                           });
          std::lock_guard lock(mutex_);
          done_ = true;
          changed_.notify_all();
        }) {}
  ~FramePull() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }
  FramePull(const FramePull&) = delete;
  FramePull& operator=(const FramePull&) = delete;

  // The next frame into `out`; false once the video has ended.
  bool next(std::vector<std::uint8_t>& out) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return true;
  }

 private:
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool stop_ = false;
  bool done_ = false;
  std::jthread thread_;  // last: joined before the state above goes
};

std::string_view bytes_of(std::span<const std::uint8_t> frame) {
  return {reinterpret_cast<const char*>(frame.data()), frame.size()};
}

}  // namespace

std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  const double a = std::fabs(v);
  if (v == 0 || (a >= 0.0001 && a < 1e16)) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, end);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string text(buf, end);
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "e" + sign + exponent;
}

namespace {

// Every frame of `source` rewritten through `frame_of` into the masks
// `file`, by way of its part file, which a failure removes.
using FrameOf = std::function<std::string_view(std::uint64_t, std::span<const std::uint8_t>)>;
std::expected<fs::path, std::string> rewrite_masks(const sc::Sidecar& runner,
                                                   const fs::path& source, const fs::path& file,
                                                   std::pair<std::uint64_t, std::uint64_t> size,
                                                   Rate rate, std::string_view what,
                                                   const FrameOf& frame_of) {
  const fs::path part = part_of(file);
  remove_file(part);
  const std::string writing = fmt::format("writing the {} masks: ", what);
  std::optional<std::string> read_failure;
  auto wrote = write_masks(
      runner, part, size.first, size.second, rate,
      [&](sc::StdinWriter& writer) -> std::optional<std::string> {
        std::optional<std::string> failure;
        auto read =
            read_masks(runner, source, 0, [&](std::uint64_t i, std::span<const std::uint8_t> f) {
              if (auto e = writer.write_all(frame_of(i, f))) {
                failure = writing + e.message();
                return false;
              }
              return true;
            });
        if (!read) read_failure = read.error();
        return read ? failure : read.error();
      },
      nullptr);
  if (read_failure) return std::unexpected(*read_failure);
  if (!wrote) {
    remove_file(part);
    return std::unexpected(wrote.error().starts_with(writing)
                               ? wrote.error()
                               : fmt::format("the {} masks couldn't be written", what));
  }
  return finish(part, file, what);
}

}  // namespace

void place_pixels(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                  std::size_t bytes, std::span<std::uint8_t> out, const Place& place) {
  if (width == 0 || height == 0 || source.size() < width * height * bytes ||
      out.size() < width * height * bytes)
    return;
  const double theta = place.rotation_deg * std::numbers::pi / 180;
  const double sin = std::sin(theta), cos = std::cos(theta);
  const double s = std::isnan(place.scale) || place.scale < 0.000001 ? 0.000001 : place.scale;
  const double w = static_cast<double>(width), h = static_cast<double>(height);
  const double cx = place.x * w, cy = place.y * h;
  for (std::size_t j = 0; j < height; ++j) {
    for (std::size_t i = 0; i < width; ++i) {
      const double dx = static_cast<double>(i) + 0.5 - cx;
      const double dy = static_cast<double>(j) + 0.5 - cy;
      const double u = w / 2 + (cos * dx + sin * dy) / s - 0.5;
      const double v = h / 2 + (cos * dy - sin * dx) / s - 0.5;
      std::uint8_t* px = out.data() + (j * width + i) * bytes;
      if (!(u <= w - 0.5 && v <= h - 0.5 && u >= -0.5 && v >= -0.5)) {
        std::fill(px, px + bytes, std::uint8_t{0});
        continue;
      }
      const auto x0 = static_cast<std::size_t>(std::max(std::floor(u), 0.0));
      const auto y0 = static_cast<std::size_t>(std::max(std::floor(v), 0.0));
      const double fx = std::clamp(u - static_cast<double>(x0), 0.0, 1.0);
      const double fy = std::clamp(v - static_cast<double>(y0), 0.0, 1.0);
      const std::size_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
      const auto at = [&](std::size_t x, std::size_t y, std::size_t k) {
        return static_cast<double>(source[(y * width + x) * bytes + k]);
      };
      for (std::size_t k = 0; k < bytes; ++k) {
        const double value = (1 - fy) * ((1 - fx) * at(x0, y0, k) + fx * at(x1, y0, k)) +
                             fy * ((1 - fx) * at(x0, y1, k) + fx * at(x1, y1, k));
        px[k] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
      }
    }
  }
}

std::expected<fs::path, std::string> zoomed_masks(const sc::Sidecar& runner, const fs::path& masks,
                                                  const vx_render::video::Motion& zoom,
                                                  const vx_render::video::Region& rect, Rate rate) {
  const auto [width, height] = masks_size(runner, masks);
  std::string keys;
  for (const auto& k : zoom.keys)
    keys += fmt::format("{}[{},{},{},{}]", keys.empty() ? "" : ",", json_number(k.t),
                        json_number(k.zoom), json_number(k.cx), json_number(k.cy));
  const std::string key_text = fmt::format(
      "[{},[{}],[{},{},{},{}],[{},{}]]", vx_core::json::quote(zoom.expr), keys, json_number(rect.x),
      json_number(rect.y), json_number(rect.w), json_number(rect.h), rate.first, rate.second);
  const fs::path file = derived_path(masks, "zoom", key_text);
  if (complete(file)) return file;
  const double fps = per_second(rate);
  const unsigned threads = static_cast<unsigned>(
      vx_core::background::threads(std::max(std::thread::hardware_concurrency(), 2u) - 1));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height));
  return rewrite_masks(
      runner, masks, file, {width, height}, rate, "zoomed",
      [&](std::uint64_t i, std::span<const std::uint8_t> f) {
        const auto views = zoom.mask_views(rect, {static_cast<double>(i) / fps}, fps);
        if (views.empty() || !views.front()) return bytes_of(f);
        vx_render::video::zoom_sample(
            f.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
            out.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
            nullptr, *views.front(), threads);
        return bytes_of(out);
      });
}

std::expected<fs::path, std::string> placed_masks(const sc::Sidecar& runner, const fs::path& masks,
                                                  const std::vector<export_::PlaceRun>& runs,
                                                  double seconds) {
  if (runs.empty()) return masks;
  const auto [width, height] = masks_size(runner, masks);
  std::string key_text = fmt::format("{}:{:.6f}", masks.string(), seconds);
  std::vector<vx_render::video::MainPlace> places;
  for (const auto& r : runs) {
    key_text += fmt::format("({}, {}, {})", number_text(r.start), number_text(r.end),
                            place_text({r.x, r.y, r.scale, r.rotation_deg}));
    places.push_back({r.start, r.end, {r.x, r.y, r.scale, r.rotation_deg}});
  }
  const fs::path file = derived_path(masks, "place", key_text);
  if (complete(file)) return file;
  const fs::path part = part_of(file);
  remove_file(part);
  const auto fits = [](std::uint64_t v, std::uint32_t or_else) {
    return v <= UINT32_MAX ? static_cast<std::uint32_t>(v) : or_else;
  };
  const std::string graph = "[0:v]format=gray" +
                            vx_render::video::main_place_chain_on(
                                places, fits(width, 1080), fits(height, 1920), "black", seconds) +
                            ",format=gray[out]";
  sc::RunOptions o;
  o.stage = "placing the cut-out";
  o.path = masks;
  o.timeout = std::chrono::seconds(3600);
  auto ran = runner.run_streaming(
      sc::Tool::Ffmpeg,
      {"-nostdin", "-v", "error", "-i", masks.string(), "-filter_complex", graph, "-map", "[out]",
       "-fps_mode", "passthrough", "-c:v", "ffv1", "-level", "3", "-f", "matroska", part.string()},
      std::move(o), [](std::string_view) -> std::expected<void, std::string> { return {}; });
  if (!ran) return std::unexpected(fmt::format("placing the cut-out: {}", ran.error().message()));
  return finish(part, file, "placed");
}

std::expected<fs::path, std::string> keyed_masks(const sc::Sidecar& runner, const fs::path& unmoved,
                                                 const fs::path& moved, Rate rate,
                                                 const KeyedPlace& key) {
  const auto [width, height] = masks_size(runner, unmoved);
  const double fps = per_second(rate);
  std::uint64_t count = 0;
  if (auto counted = read_masks(runner, unmoved, 0,
                                [&](std::uint64_t, std::span<const std::uint8_t>) {
                                  ++count;
                                  return true;
                                });
      !counted)
    return std::unexpected(counted.error());
  std::vector<std::optional<Place>> places;
  places.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) places.push_back(key(static_cast<double>(i) / fps));
  if (std::none_of(places.begin(), places.end(), [](const auto& p) { return p.has_value(); }))
    return moved;
  std::string list;
  for (const auto& p : places)
    list += (list.empty() ? "" : ", ") + (p ? fmt::format("Some([{}])", place_text(*p)) : "None");
  const fs::path file = derived_path(unmoved, "keyed",
                                     fmt::format("{}|{}|{}/{}[{}]", unmoved.string(),
                                                 moved.string(), rate.first, rate.second, list));
  if (complete(file)) return file;
  const std::size_t size = static_cast<std::size_t>(width * height);
  FramePull moved_frames(runner, moved, size);
  std::vector<std::uint8_t> moved_frame(size), placed(size);
  return rewrite_masks(runner, unmoved, file, {width, height}, rate, "keyed",
                       [&](std::uint64_t i, std::span<const std::uint8_t> f) {
                         // Both streams advance together whatever the frame shows.
                         const bool have_moved = moved_frames.next(moved_frame);
                         if (i < places.size() && places[i]) {
                           place_pixels(f, static_cast<std::size_t>(width),
                                        static_cast<std::size_t>(height), 1, placed, *places[i]);
                           return bytes_of(placed);
                         }
                         return have_moved ? bytes_of(moved_frame) : bytes_of(f);
                       });
}

}  // namespace vx_jobs::corner::cutout
