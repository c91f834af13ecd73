#include "vx_layers/layers_time.hpp"

#include <algorithm>
#include <cmath>

#include "vx_core/int128.hpp"
#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::layers {

namespace {

using vx_core::i128;

std::int64_t time_keep_len(const Keep& k) {
  return k.a_out.value - k.a_in.value;
}

bool time_member(const Compound& merged, std::uint64_t id) {
  return std::find(merged.items.begin(), merged.items.end(), id) != merged.items.end();
}

bool time_in_any_compound(const Layers& doc, std::uint64_t id) {
  return std::any_of(doc.compounds.begin(), doc.compounds.end(),
                     [&](const Compound& c) { return time_member(c, id); });
}

// Samples per frame as a fraction rate * den / num of the plan's frame rate.
i128 time_frames_from(const EditPlan& plan, i128 samples) {
  const auto fps = plan.fps.get();
  return samples * fps.num() / (i128{plan.source_rate.get()} * fps.den());
}
std::int64_t time_samples_of(const EditPlan& plan, i128 frames) {
  const auto fps = plan.fps.get();
  const i128 s = frames * plan.source_rate.get() * fps.den() / fps.num();
  return static_cast<std::int64_t>(std::clamp<i128>(s, vx_core::kI64Min, vx_core::kI64Max));
}

}  // namespace

std::int64_t output_at(const EditPlan& plan, std::int64_t source) {
  const auto starts = plan.output_starts();
  const std::size_t n = std::min(starts.size(), plan.keeps.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Keep& k = plan.keeps[i];
    if (k.a_in.value <= source && source < k.a_out.value) return source + starts[i] - k.a_in.value;
  }
  std::optional<std::size_t> next;
  for (std::size_t i = 0; i < n; ++i)
    if (plan.keeps[i].a_in.value > source &&
        (!next || plan.keeps[i].a_in.value < plan.keeps[*next].a_in.value))
      next = i;
  return next ? starts[*next] : plan.output_len();
}

std::optional<std::int64_t> source_at(const EditPlan& plan, std::int64_t output) {
  const auto starts = plan.output_starts();
  const std::size_t n = std::min(starts.size(), plan.keeps.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Keep& k = plan.keeps[i];
    if (starts[i] <= output && output < starts[i] + time_keep_len(k))
      return output + k.a_in.value - starts[i];
  }
  return std::nullopt;
}

std::optional<Anchor> anchor_at(const EditPlan& plan, std::int64_t output) {
  if (auto src = source_at(plan, output)) return Anchor{*src, 0};
  const auto starts = plan.output_starts();
  const std::size_t n = std::min(starts.size(), plan.keeps.size());
  for (std::size_t i = 0; i < n; ++i)
    if (starts[i] > output) return Anchor{plan.keeps[i].a_in.value, output - starts[i]};
  return std::nullopt;
}

std::int64_t item_start(const EditPlan& plan, const Item& item) {
  if (item.anchor_src) return output_at(plan, *item.anchor_src) + item.anchor_off;
  return item.at;
}

Span widen_extent(const Compound& merged, std::span<const Item* const> rest, const EditPlan& plan,
                  std::int64_t output_len, Span from) {
  for (const Item* item : rest) {
    if (!time_member(merged, item->id)) continue;
    const std::int64_t start = item_start(plan, *item);
    from.start = std::min(from.start, start);
    from.end = std::max(from.end, std::min(start + item->len, output_len));
  }
  return from;
}

std::optional<Span> extent(const Layers& doc, const EditPlan& plan, const Compound& merged) {
  if (!merged.clips.empty()) {
    const auto under = keeps_under_clips(merged, plan.keeps, 0, plan.keeps.size());
    if (under.empty()) return std::nullopt;
    const auto starts = plan.output_starts();
    const std::size_t last = under.back();
    return Span{starts[under.front()], starts[last] + time_keep_len(plan.keeps[last])};
  }
  const std::int64_t output_len = plan.output_len();
  std::vector<const Item*> items;
  for (const auto& row : doc.layers)
    for (const auto& item : row.items) items.push_back(&item);
  const auto first = std::find_if(items.begin(), items.end(),
                                  [&](const Item* i) { return time_member(merged, i->id); });
  if (first == items.end()) return std::nullopt;
  const std::int64_t start = item_start(plan, **first);
  const Span span = widen_extent(merged, std::span(first + 1, items.end()), plan, output_len,
                                 {start, std::min(start + (*first)->len, output_len)});
  if (span.start >= span.end) return std::nullopt;
  return span;
}

std::vector<CompoundSpan> item_compound_extents(std::span<const Compound> compounds,
                                                const Layers& doc, const EditPlan& plan) {
  std::vector<CompoundSpan> out;
  for (const auto& c : compounds)
    if (c.clips.empty())
      if (auto span = extent(doc, plan, c)) out.push_back({c.id, *span});
  return out;
}

std::int64_t frames_in(const EditPlan& plan, std::int64_t samples) {
  return static_cast<std::int64_t>(time_frames_from(plan, samples));
}

std::vector<std::pair<std::uint64_t, Span>> join_spans(std::span<const Item> items,
                                                       const Layers& doc, const EditPlan& plan) {
  const std::int64_t output_len = plan.output_len();
  std::vector<std::pair<std::uint64_t, Span>> out;
  for (const auto& item : items) {
    if (time_in_any_compound(doc, item.id)) continue;
    if (item.kind == ItemKind::Compound) {
      const auto merged = std::find_if(doc.compounds.begin(), doc.compounds.end(),
                                       [&](const Compound& c) { return c.id == item.id; });
      if (merged == doc.compounds.end()) continue;
      if (auto span = extent(doc, plan, *merged)) out.emplace_back(item.id, *span);
      continue;
    }
    const std::int64_t start = item_start(plan, item);
    const std::int64_t end = std::min(start + item.len, output_len);
    if (start < end) out.emplace_back(item.id, Span{start, end});
  }
  return out;
}

std::vector<Join> item_joins(const Layers& doc, const EditPlan& plan) {
  // Half a frame, in samples, rounded down.
  const std::int64_t half_frame = time_samples_of(plan, 1) / 2;
  const auto frames_of_side = [&](const Span& s, std::uint64_t id, bool as_a) {
    std::int64_t frames = frames_in(plan, s.end - s.start);
    // A side already giving frames to a transition on its other end has
    // only half of itself left for this one.
    const bool shared =
        std::any_of(doc.item_transitions.begin(), doc.item_transitions.end(),
                    [&](const ItemTransition& t) { return as_a ? t.b == id : t.a == id; });
    if (shared) frames /= 2;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, 30));
  };
  std::vector<Join> out;
  for (const auto& row : doc.layers) {
    if (row.kind != Kind::User) continue;
    auto spans = join_spans(row.items, doc, plan);
    std::stable_sort(spans.begin(), spans.end(), [](const auto& l, const auto& r) {
      return std::pair(l.second.start, l.second.end) < std::pair(r.second.start, r.second.end);
    });
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const auto& [a, sa] = spans[i - 1];
      const auto& [b, sb] = spans[i];
      const i128 gap = static_cast<i128>(sb.start) - sa.end;
      if ((gap < 0 ? -gap : gap) > half_frame) continue;
      out.push_back(
          Join{row.id, a, b, sb.start, frames_of_side(sa, a, true), frames_of_side(sb, b, false)});
    }
  }
  return out;
}

Span window(const EditPlan& plan, std::int64_t at, std::uint32_t frames_a, std::uint32_t frames_b) {
  // The nearest frame, a half rounding up.
  const auto fps = plan.fps.get();
  const i128 per = i128{plan.source_rate.get()} * fps.den();
  const i128 scaled = static_cast<i128>(at) * fps.num() * 2 + per;
  const i128 twice = per * 2;
  i128 frame = scaled / twice;
  if (scaled % twice != 0 && scaled < 0) frame -= 1;
  const std::int64_t start = time_samples_of(plan, std::max<i128>(frame - frames_a, 0));
  const std::int64_t end = std::min(time_samples_of(plan, frame + frames_b), plan.output_len());
  return {start, end};
}

Features Features::from_bits(std::uint32_t bits) {
  return {(bits & 1u) != 0, (bits & (1u << 8)) != 0, (bits & (1u << 16)) != 0};
}

std::uint32_t Features::bits() const {
  return (captions ? 1u : 0u) | (explainer ? 1u << 8 : 0u) | (green_screen ? 1u << 16 : 0u);
}

std::vector<Layer> row_copies(const Layers& doc, Features f) {
  std::vector<Layer> out;
  for (const auto& row : doc.layers) {
    const bool keep = row.kind == Kind::User || (row.kind == Kind::Captions && f.captions) ||
                      (row.kind == Kind::Explainer && f.explainer) ||
                      (row.kind == Kind::GreenScreen && f.green_screen);
    if (keep) out.push_back(row);
  }
  return out;
}

std::vector<Layer> ordered(const Layers& doc, Features f) {
  std::vector<Layer> out = row_copies(doc, f);
  const auto has = [&](Kind k) {
    return std::any_of(out.begin(), out.end(), [&](const Layer& l) { return l.kind == k; });
  };
  if (f.green_screen && !has(Kind::GreenScreen))
    out.push_back(Layer{0, Kind::GreenScreen, "Green Screen", false, false, false, {}});
  if (f.explainer && !has(Kind::Explainer))
    out.push_back(Layer{0, Kind::Explainer, "Explainer", false, false, false, {}});
  if (f.captions && !has(Kind::Captions)) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].kind == Kind::Explainer || out[i].kind == Kind::GreenScreen) at = i + 1;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
               Layer{0, Kind::Captions, "Captions", false, false, false, {}});
  }
  return out;
}

Transform auto_transform(const Item& item) {
  if (item.kind == ItemKind::Compound)
    return Transform{540, 960, 1080, 1920, 0, item.transform.opacity, std::nullopt};
  if (item.kind == ItemKind::Graphic) return Transform{540, 960, 1080, 1920, 0, 1, std::nullopt};
  Transform t{540, 960, 864, 192, 0, item.transform.opacity, std::nullopt};
  if (item.source && item.source->width > 0 && item.source->height > 0) {
    const double w = item.source->width, h = item.source->height;
    const double s = std::min(1080 / w, 1920 / h);
    t.w = w * s;
    t.h = h * s;
  }
  return t;
}

bool graphic_clash(const Layers& doc, const EditPlan& plan, std::optional<std::uint64_t> leave_out,
                   std::int64_t t0, std::int64_t t1) {
  for (const auto& row : doc.layers) {
    if (row.hidden) continue;
    for (const auto& item : row.items) {
      if (!item.graphic || item.graphic->template_id == "logo_watermark") continue;
      if (leave_out && item.id == *leave_out) continue;
      const std::int64_t start = item_start(plan, item);
      if (start < t1 && start + item.len > t0) return true;
    }
  }
  return false;
}

}  // namespace vx_jobs::layers
