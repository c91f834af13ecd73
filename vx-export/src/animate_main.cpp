#include "vx_export/animate_main.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "vx_animate/eval.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_pipeline/plan_stage.hpp"

namespace vx_jobs::animate {

namespace plan_ns = vx_core::schema::plan;

const Entry* of_range(std::span<const Entry> entries, std::int64_t lo, std::int64_t hi) {
  const Entry* best = nullptr;
  std::int64_t most = 0;
  for (const Entry& e : entries) {
    const std::int64_t overlap = std::min(hi, e.a_out) - std::max(lo, e.a_in);
    if (overlap > 0 && overlap >= most) {
      best = &e;
      most = overlap;
    }
  }
  return best;
}

std::vector<TimedState> main_states(std::span<const Entry> entries, const plan_ns::EditPlan& plan,
                                    std::span<const std::pair<std::int64_t, std::size_t>> frames,
                                    std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint64_t> transition_joins,
                                    const vx_animate::Catalog& catalog) {
  std::vector<TimedState> out;
  if (entries.empty()) return out;
  const auto starts = plan.output_starts();
  const auto fps = plan.fps.get();
  const std::int64_t rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const auto joined = [&](std::size_t join) {
    return std::ranges::find(transition_joins, join) != transition_joins.end();
  };
  const double w = width, h = height;
  for (const auto& [position, k] : frames) {
    if (k >= plan.keeps.size() || k >= starts.size()) continue;
    const auto& keep = plan.keeps[k];
    const Entry* entry = of_range(entries, keep.a_in.value, keep.a_out.value);
    if (!entry) continue;
    vx_animate::Animation a = entry->animation;
    if (!entry->over_transitions) {
      if (k > 0 && joined(k - 1)) a.in.reset();
      if (joined(k)) a.out.reset();
    }
    if (!a.in && !a.out && !a.loop && !a.combo) continue;
    const vx_animate::Ctx ctx{{fps.num(), fps.den()},
                              {keep.a_out.value - keep.a_in.value, rate},
                              {w, h},
                              vx_animate::Geom{w / 2, h / 2, w, h, 0},
                              true};
    const double since = static_cast<double>(position - starts[k]) / static_cast<double>(rate);
    const auto frame = static_cast<std::int64_t>(
        std::floor(since * static_cast<double>(fps.num()) /
                       static_cast<double>(std::max<std::int64_t>(fps.den(), 1)) +
                   1e-6));
    const vx_animate::AnimState st = vx_animate::eval(catalog, a, ctx, frame);
    if (!st.is_rest()) out.emplace_back(static_cast<double>(position) / rate, st);
  }
  return out;
}

std::string balanced_sum(std::span<const std::string> texts) {
  if (texts.empty()) return "0";
  if (texts.size() == 1) return texts.front();
  const std::size_t half = texts.size() / 2;
  return "(" + balanced_sum(texts.first(half)) + "+" + balanced_sum(texts.subspan(half)) + ")";
}

std::optional<vx_render::video::Motion> merge_zoom(
    const std::optional<vx_render::video::Motion>& zoom, const std::vector<TimedState>& states,
    const vx_render::video::Region& window, std::uint32_t out_width, std::uint32_t out_height) {
  const auto moving = moving_states(states);
  if (moving.empty()) return zoom;
  std::vector<vx_render::video::ZoomKey> keys = zoom ? zoom->keys : decltype(keys){};
  const double cx = window.x + window.w / 2, cy = window.y + window.h / 2;
  for (const auto& [t, st] : moving) {
    auto at = std::ranges::find_if(keys, [t](const auto& k) { return std::abs(k.t - t) <= 5e-4; });
    const double s1 = at != keys.end() ? at->zoom : 1;
    const double c1x = at != keys.end() ? at->cx : cx;
    const double c1y = at != keys.end() ? at->cy : cy;
    const double s2 = (st.scale_x + st.scale_y) / 2;
    const double S = s1 * s2;
    if (S <= 1.000000001) continue;
    const double shift_x = window.w * st.dx / std::max<std::uint32_t>(out_width, 1);
    const double shift_y = window.h * st.dy / std::max<std::uint32_t>(out_height, 1);
    // The one point both scalings leave in place.
    const vx_render::video::ZoomKey merged{
        t, S, (c1x * (1 - s1) + s1 * (cx * (1 - s2) + shift_x)) / (1 - S),
        (c1y * (1 - s1) + s1 * (cy * (1 - s2) + shift_y)) / (1 - S)};
    if (at != keys.end())
      *at = merged;
    else
      keys.push_back(merged);
  }
  std::ranges::stable_sort(keys, [](const auto& a, const auto& b) {
    return std::strong_order(a.t, b.t) == std::strong_ordering::less;
  });
  double step = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const double gap = keys[i].t - keys[i - 1].t;
    if (gap > 1e-6 && (step == 0 || gap < step)) step = gap;
  }
  if (step == 0) step = 1.0 / 30;
  std::vector<std::pair<double, double>> spans;
  for (const auto& k : keys) {
    if (!(k.zoom > 1.000001)) continue;
    if (!spans.empty() && k.t - spans.back().second <= 1.5 * step)
      spans.back().second = k.t + step;
    else
      spans.emplace_back(k.t, k.t + step);
  }
  if (spans.empty()) return std::nullopt;
  vx_render::video::Motion out;
  out.expr = "1+" + balanced_sum(zoom_windows(spans));
  out.max_zoom = 1;
  for (const auto& k : keys) out.max_zoom = std::max(out.max_zoom, k.zoom);
  out.keys = std::move(keys);
  return out;
}

std::vector<BakedKey> simplified(const std::vector<BakedKey>& keys) {
  if (keys.empty()) return {};
  constexpr double kTolerance = 1e-4;
  const auto values = [](const BakedKey& k) {
    return std::array<double, 5>{k.scale, k.x, k.y, k.rotation, k.opacity};
  };
  std::vector<BakedKey> kept{keys.front()};
  for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
    const BakedKey& a = kept.back();
    const BakedKey& b = keys[i + 1];
    const double w = static_cast<double>(keys[i].frame - a.frame) /
                     static_cast<double>(std::max<std::int64_t>(b.frame - a.frame, 1));
    const auto va = values(a), vb = values(b), v = values(keys[i]);
    bool off = false;
    for (std::size_t j = 0; j < v.size(); ++j)
      off = off || std::abs(v[j] - (va[j] + (vb[j] - va[j]) * w)) >= kTolerance;
    if (off) kept.push_back(keys[i]);
  }
  if (keys.size() > 1) kept.push_back(keys.back());
  const auto first = values(kept.front());
  const bool still = std::ranges::all_of(kept, [&](const BakedKey& k) {
    const auto v = values(k);
    for (std::size_t j = 0; j < v.size(); ++j)
      if (std::abs(v[j] - first[j]) >= kTolerance) return false;
    return true;
  });
  if (still) kept.resize(1);
  return kept;
}

namespace {

bool beyond_timelines(const vx_animate::AnimState& s) {
  constexpr double e = 1e-6;
  return s.blur > 0.01 || s.clip || s.glitch || std::abs(s.rot_x) > e || std::abs(s.rot_y) > e ||
         std::abs(s.skew_x) > e || std::abs(s.skew_y) > e || std::abs(s.hue) > e ||
         std::abs(s.scale_x - s.scale_y) > e;
}

// The keep of `plan` whose output holds `at`: the last one starting at or
// before it, else the first.
std::size_t keep_at(const std::vector<std::int64_t>& starts, std::int64_t at) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < starts.size(); ++i)
    if (starts[i] <= at) k = i;
  return k;
}

}  // namespace

NleBaked nle_bake(const analyze::Analysis& job, const plan_ns::EditPlan& job_plan,
                  const plan_ns::EditPlan& timeline_plan,
                  std::vector<std::optional<vx_nle::ClipMotion>> motion,
                  std::span<const std::uint64_t> transition_joins,
                  const vx_animate::Catalog& catalog) {
  NleBaked out;
  motion.resize(timeline_plan.keeps.size());
  out.motion = std::move(motion);
  const auto& video = job.media.video;
  if (!video) return out;
  const auto entries = load(job.dir.user_stage("review")).clips;
  if (entries.empty()) return out;
  const auto grid = plan::video_frames(job);
  if (!grid || !*grid) return out;

  const auto tb = video->time_base.get();
  std::vector<std::pair<std::int64_t, std::size_t>> frames;
  for (const auto& f : motion::out_frames(job_plan, (*grid)->pts, tb.num(), tb.den()))
    frames.emplace_back(f.at, f.keep);
  const bool turned = video->rotation_deg % 180 == 90 || video->rotation_deg % 180 == -90;
  const std::uint32_t width = turned ? video->height : video->width;
  const std::uint32_t height = turned ? video->width : video->height;
  const auto states =
      main_states(entries, job_plan, frames, width, height, transition_joins, catalog);
  if (std::ranges::any_of(states, [](const auto& s) { return beyond_timelines(s.second); }))
    out.warnings.emplace_back(
        "Editor timelines can't carry some of the clips' animation (blur, masks, 3D, skew, "
        "glitch): it's left out there; the video exports have it.");

  const double rate = std::max<std::uint32_t>(job_plan.source_rate.get(), 1);
  const auto fps = job_plan.fps.get();
  const double frame_rate =
      static_cast<double>(fps.num()) / static_cast<double>(std::max<std::int64_t>(fps.den(), 1));
  const auto starts = timeline_plan.output_starts();
  const auto job_starts = job_plan.output_starts();
  if (job_plan.keeps.empty()) return out;
  static const std::vector<std::pair<vx_animate::Kind, std::string>> kNames{
      {vx_animate::Kind::In, "In"},
      {vx_animate::Kind::Out, "Out"},
      {vx_animate::Kind::Combo, "Combo"}};

  for (std::size_t k = 0; k < timeline_plan.keeps.size() && k < starts.size(); ++k) {
    const auto& keep = timeline_plan.keeps[k];
    const std::int64_t length = keep.a_out.value - keep.a_in.value;
    const double t0 = static_cast<double>(starts[k]) / rate;
    const double t1 = static_cast<double>(starts[k] + length) / rate;
    const std::int64_t middle = starts[k] + length / 2;
    const auto& source = job_plan.keeps[keep_at(job_starts, middle)];
    const Entry* entry = of_range(entries, source.a_in.value, source.a_out.value);
    const auto names = entry ? unsupported_parts(kNames, entry->animation)
                             : std::vector<std::pair<std::string, vx_core::json::Value>>{};
    std::vector<vx_nle::AnimationEffect> effects;
    for (const auto& [name, value] : names) effects.push_back({name, value});

    auto& clip = out.motion[k];
    const auto selected = items_in_span(states, t0, t1);
    if (selected.empty()) {
      if (effects.empty()) continue;
      if (!clip) clip.emplace();
      clip->effects = std::move(effects);
      continue;
    }
    std::vector<ZoomKey> zooms;
    if (clip)
      for (const auto& z : clip->keys) zooms.push_back({z.at, z.scale, z.x, z.y});
    const std::int64_t n = std::max<std::int64_t>(std::llround((t1 - t0) * frame_rate), 1);
    const auto baked = simplified(baked_keys(0, n, t0, frame_rate, selected, zooms, width, height));
    if (!clip) clip.emplace();
    clip->keys.clear();
    for (const auto& b : baked)
      clip->keys.push_back({b.frame, b.scale, b.x, b.y, b.rotation, b.opacity});
    clip->effects = std::move(effects);
  }
  return out;
}

}  // namespace vx_jobs::animate
