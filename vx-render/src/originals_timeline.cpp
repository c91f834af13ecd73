#include "vx_render/originals_timeline.hpp"

#include "vx_core/int128.hpp"
#include "vx_core/rational.hpp"

namespace vx_render::video {
namespace {

using vx_core::i128;

struct TimelineScale {
  i128 num;  // tb.num × rate_num
  i128 den;  // tb.den × rate_den
  std::int64_t start;

  // Nearest frame, ties to even; 0 when it does not fit.
  std::int64_t duration(std::int64_t d) const {
    auto q =
        vx_core::rational::div_round(i128{d} * num, den, vx_core::rational::Rounding::NearestEven);
    if (!q || *q < vx_core::kI64Min || *q > vx_core::kI64Max) return 0;
    return static_cast<std::int64_t>(*q);
  }
  std::int64_t time(std::int64_t t) const { return duration(t - start); }
};

}  // namespace

std::expected<OnOriginals, RenderError> originals_timeline(
    const vx_core::schema::media::MediaInfo& media, const vx_core::schema::plan::EditPlan& plan,
    const std::vector<std::int64_t>& times, std::int64_t rate_num, std::int64_t rate_den) {
  if (!media.video) return std::unexpected(RenderError::File{media.path, "this file has no video"});
  auto base = vx_core::time::TimeBase::from_parts(rate_den, rate_num);
  if (!base) return std::unexpected(RenderError::File{media.path, base.error().message()});
  const auto tb = media.video->time_base.get();
  const TimelineScale s{i128{tb.num()} * rate_num, i128{tb.den()} * rate_den,
                        media.video->start_pts};

  OnOriginals out{media, plan, {}};
  auto& v = *out.media.video;
  v.time_base = *base;
  v.start_pts = 0;
  if (v.duration_ts) v.duration_ts = s.duration(*v.duration_ts);
  for (auto& k : out.plan.keeps) {
    k.v_in_pts = s.time(k.v_in_pts);
    k.v_out_pts = s.time(k.v_out_pts);
  }
  for (auto& p : out.plan.stills) {
    p.v_in_pts = s.time(p.v_in_pts);
    p.v_out_pts = s.time(p.v_out_pts);
  }
  for (auto& p : out.plan.pictures) {
    p.v_in_pts = s.time(p.v_in_pts);
    p.v_out_pts = s.time(p.v_out_pts);
  }
  out.times.reserve(times.size());
  for (auto t : times) out.times.push_back(s.time(t));
  return out;
}

}  // namespace vx_render::video
