// Where a photo sits on the output frame: the window through which the frame
// sees a source, a photo's place in canvas and in output terms, and the
// plan's pictures of the photos the user placed.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/project_compose.hpp"

namespace vx_jobs::photos {

using transform::Box;
using transform::Place;

namespace {

double at_least_one(std::uint32_t v) {
  return static_cast<double>(std::max<std::uint32_t>(v, 1));
}

double down_share(const FrameCrop& crop) {
  return crop.y ? std::min<std::uint16_t>(*crop.y, 1000) / 1000.0 : 0.5;
}

// One photo's terms on its canvas: the canvas, the photo's size when it
// covers it, and the canvas's shorter side.
struct Terms {
  double width;
  double height;
  double r;
  double t;
  double m;
};

Terms terms_of(const Prepared& picture, const combine::Canvas& canvas) {
  const double w = canvas.width;
  const double h = canvas.height;
  const double pw = at_least_one(picture.width);
  const double ph = at_least_one(picture.height);
  const double s = std::max(w / pw, h / ph);
  return Terms{w, h, s * pw, s * ph, std::min(w, h)};
}

// The size a place gives against a frame whose shorter side is `m`, the
// photo's aspect kept where only one side is set.
std::pair<double, double> sized(const Place& place, double m, double r, double t) {
  if (place.w) {
    const double width = m * *place.w;
    return {width, place.h ? m * *place.h : width * t / std::max(r, 1e-9)};
  }
  if (place.h) {
    const double height = m * *place.h;
    return {height * r / std::max(t, 1e-9), height};
  }
  return {r * place.scale, t * place.scale};
}

std::int64_t round_to_int(double v) {
  return static_cast<std::int64_t>(std::round(v));
}

}  // namespace

std::vector<std::pair<combine::Part, Still>> photo_parts(const analyze::Analysis& job) {
  std::vector<std::pair<combine::Part, Still>> out;
  for (combine::Part& part : project::parts(job)) {
    auto folder = project::source_dir(job, part.source);
    if (!folder) continue;
    auto media = loaders::load<vx_core::schema::media::MediaInfo>(loaders::rows::media_photos,
                                                                  *folder / "probe" / "media.json")
                     .value_or(std::nullopt);
    if (!media) continue;
    if (auto still = load(media->path)) out.emplace_back(std::move(part), std::move(*still));
  }
  return out;
}

std::string element(std::uint64_t n) {
  return fmt::format("photo:{}", n);
}

Window Window::of(std::uint32_t width, std::uint32_t height, std::uint32_t out_width,
                  std::uint32_t out_height, const FrameCrop& crop) {
  const double ow = out_width;
  const double oh = out_height;
  const double scale = std::max(ow / at_least_one(width), oh / at_least_one(height));
  return Window{scale,
                std::max(width * scale - ow, 0.0) * std::min<std::uint16_t>(crop.x, 1000) / 1000.0,
                std::max(height * scale - oh, 0.0) * down_share(crop)};
}

OnFrame on_frame(const Prepared& picture, const combine::Canvas& canvas, const Window& window,
                 std::uint32_t out_width, std::uint32_t out_height,
                 const std::optional<Place>& place) {
  const Terms c = terms_of(picture, canvas);
  const double o = window.scale;
  const Box natural{o * c.width / 2 - window.x, o * c.height / 2 - window.y, o * c.r, o * c.t, 0};
  Box placed = natural;
  if (place) {
    const auto [w, h] = sized(*place, c.m, c.r, c.t);
    placed = Box{o * place->x * c.width - window.x, o * place->y * c.height - window.y, o * w,
                 o * h, place->rotation_deg};
  }
  Place in_output;
  in_output.x = placed.cx / at_least_one(out_width);
  in_output.y = placed.cy / at_least_one(out_height);
  in_output.scale = placed.w / std::max(natural.w, 1e-9);
  in_output.rotation_deg = placed.rotation;
  return OnFrame{natural, placed, in_output};
}

Place place_on_canvas(const Prepared& picture, const combine::Canvas& canvas, const Window& window,
                      std::uint32_t out_width, std::uint32_t out_height, const Place& place) {
  const Terms c = terms_of(picture, canvas);
  const double o = window.scale;
  const double shorter = std::min(out_width, out_height);
  const double width = place.w   ? shorter * *place.w
                       : place.h ? shorter * *place.h * (o * c.r) / std::max(o * c.t, 1e-9)
                                 : o * c.r * place.scale;
  Place out;
  out.scale = width / o / std::max(c.r, 1e-9);
  out.x = (place.x * out_width + window.x) / o / std::max(c.width, 1.0);
  out.y = (place.y * out_height + window.y) / o / std::max(c.height, 1.0);
  out.rotation_deg = place.rotation_deg;
  return out;
}

std::vector<Shown> shown_on_frame(const vx_core::schema::media::MediaInfo& source,
                                  const vx_core::schema::plan::EditPlan& plan,
                                  std::uint32_t out_width, std::uint32_t out_height,
                                  const FrameCrop& crop) {
  if (!source.video) return {};
  const auto& v = *source.video;
  const Window seen = Window::of(v.width, v.height, out_width, out_height, crop);
  const double a = seen.scale;
  const auto tb = v.time_base.get();
  const double tick = static_cast<double>(tb.num()) / static_cast<double>(tb.den());
  const double rate = static_cast<double>(std::max<std::uint32_t>(plan.source_rate.get(), 1));
  const std::vector<std::int64_t> starts = plan.output_starts();
  std::vector<Shown> out;
  for (std::size_t i = 0; i < plan.stills.size(); ++i) {
    const auto& still = plan.stills[i];
    const Box box{static_cast<double>(still.cx) * a - seen.x,
                  static_cast<double>(still.cy) * a - seen.y, still.w * a, still.h * a,
                  still.rotation_mdeg / 1000.0};
    for (std::size_t j = 0; j < plan.keeps.size(); ++j) {
      const auto& keep = plan.keeps[j];
      const std::int64_t from = std::max(keep.v_in_pts, still.v_in_pts);
      const std::int64_t to = std::min(keep.v_out_pts, still.v_out_pts);
      if (from >= to) continue;
      const double start =
          static_cast<double>(from - keep.v_in_pts) * tick + static_cast<double>(starts[j]) / rate;
      out.push_back(Shown{start, start + static_cast<double>(to - from) * tick, i, box});
    }
  }
  return out;
}

std::vector<vx_core::schema::plan::StillPicture> stills(const analyze::Analysis& job) {
  const auto parts = photo_parts(job);
  if (parts.empty()) return {};
  const layers::Layers doc = layers::load(job.dir.user_stage("review"));
  auto grid = plan::video_frames(job);
  if (!grid || !*grid) return {};
  const auto& frames = **grid;
  auto stamp = [&](std::int64_t n) {
    return n >= 0 && static_cast<std::size_t>(n) < frames.pts.size()
               ? frames.pts[static_cast<std::size_t>(n)]
               : frames.end_pts;
  };
  std::vector<vx_core::schema::plan::StillPicture> out;
  for (const auto& [part, still] : parts) {
    if (!still.prepared || !part.add) continue;
    auto found = doc.places.find(element(*part.add));
    if (found == doc.places.end()) continue;
    const Place& place = found->second;
    const Terms c = terms_of(*still.prepared, still.canvas);
    const auto [w, h] = sized(place, c.m, c.r, c.t);
    const std::int64_t a =
        std::max<std::int64_t>(combine::frame_at_or_before(part.at[0], still.canvas), 0);
    const std::int64_t b = combine::frame_at_or_before(part.at[1], still.canvas);
    if (!(a < b)) continue;
    auto even = [](double v) {
      return static_cast<std::uint32_t>(2 * std::max<std::int64_t>(1, round_to_int(v / 2)));
    };
    out.push_back({stamp(a), stamp(std::max<std::int64_t>(b, 0)), still.image.string(),
                   round_to_int(place.x * c.width), round_to_int(place.y * c.height), even(w),
                   even(h), static_cast<std::int32_t>(round_to_int(place.rotation_deg * 1000))});
  }
  return out;
}

}  // namespace vx_jobs::photos
