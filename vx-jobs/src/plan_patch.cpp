#include "vx_jobs/plan_patch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vx_jobs::edits {

namespace plan = vx_core::schema::plan;
using vx_core::i128;

namespace {

constexpr std::int64_t kAfterLast = std::numeric_limits<std::int64_t>::max();
constexpr std::string_view kNotInPlan = "that cut isn't in the current plan; reload the review";
constexpr std::string_view kClipGone = "that clip isn't in the edit any more";
constexpr std::string_view kClipNotInEdit =
    "that clip isn't in the current edit; reload the review";
constexpr std::string_view kOutsideEdit = "that position is outside the edit";
constexpr std::string_view kGapTooLong = "a gap can't be longer than an hour";

using Refused = std::unexpected<std::string>;
Refused refuse(std::string_view text) {
  return Refused(std::string(text));
}

UserCut user_cut(std::int64_t a, std::int64_t b, CutLabel label = CutLabel::Manual,
                 CutOrigin origin = CutOrigin::User) {
  UserCut u;
  u.a_in = SampleTime{a};
  u.a_out = SampleTime{b};
  u.label = label;
  u.origin = origin;
  return u;
}

const plan::Cut* enabled_cut(const plan::EditPlan& p, std::int64_t a, std::int64_t b) {
  for (const auto& c : p.cuts)
    if (c.enabled && c.a_in.value == a && c.a_out.value == b) return &c;
  return nullptr;
}

const plan::Cut* first_overlapping_cut(const plan::EditPlan& p, std::int64_t a, std::int64_t b) {
  for (const auto& c : p.cuts)
    if (c.enabled && c.a_in.value < b && a < c.a_out.value) return &c;
  return nullptr;
}

std::optional<std::size_t> keep_index(const plan::EditPlan& p, std::int64_t a, std::int64_t b) {
  for (std::size_t i = 0; i < p.keeps.size(); ++i)
    if (p.keeps[i].a_in.value == a && p.keeps[i].a_out.value == b) return i;
  return std::nullopt;
}

// A range whose edges came from arithmetic on outside numbers: checked before
// it is narrowed to sample positions.
std::expected<void, std::string> check_wide_range(i128 s, i128 e, std::int64_t length) {
  if (0 <= s && s < e && e <= length) return {};
  return refuse(fmt::format("a cut needs 0 ≤ start < end ≤ {}", length));
}

struct Editing {
  PlanEdits edits;
  Changes changes;
  const PatchContext& ctx;

  std::uint32_t rate() const { return ctx.plan.source_rate.get(); }
  void push_added(UserCut u) {
    changes.added.push_back(u);
    edits.added.push_back(std::move(u));
  }
  void push_disabled(UserCut u) {
    changes.switched_off.push_back(u);
    edits.disabled.push_back(std::move(u));
  }
  // Words closer than 120 ms: a cut between them goes through the quietest
  // point rather than leaving a pause that isn't there.
  bool close(const WordSpan& earlier, const WordSpan& later) const {
    return (static_cast<i128>(later.span_start) - earlier.span_end) * 1000 <
           static_cast<i128>(rate()) * 120;
  }
  std::int64_t window_point(const WordSpan& e, const WordSpan& l) const {
    const auto mid = [](const WordSpan& w) { return (w.span_start + w.span_end) / 2; };
    const auto lo = std::max(std::min({e.span_end, e.end, l.span_start, l.start}), mid(e));
    const auto hi = std::min(std::max({e.span_end, e.end, l.span_start, l.start}), mid(l));
    return lo < hi ? quietest_point(ctx.levels, lo, hi) : lo + (hi - lo) / 2;
  }
  // The edge of word a towards its neighbour b, and whether it is tight.
  std::pair<std::int64_t, bool> edge_between_words(const WordSpan& a, const WordSpan& b,
                                                   bool right) const {
    if (right) {
      if (!close(a, b)) return {a.span_end, false};
      return {window_point(a, b), true};
    }
    if (!close(b, a)) return {a.span_start, false};
    return {window_point(b, a), true};
  }
  bool inside_enabled_cut(std::int64_t x) const {
    return std::any_of(ctx.plan.cuts.begin(), ctx.plan.cuts.end(), [&](const plan::Cut& c) {
      return c.enabled && c.a_in.value <= x && x < c.a_out.value;
    });
  }
  std::string words_missing(std::uint32_t first, std::uint32_t last) const {
    return fmt::format("words {}–{} aren't in the transcript ({} words)", first, last,
                       ctx.words.size());
  }
  std::int64_t max_gap_frames() const {
    const auto& fps = ctx.plan.fps.get();
    return static_cast<std::int64_t>(static_cast<i128>(kMaxGapSeconds) * fps.num() / fps.den());
  }
  i128 max_position() const {
    return static_cast<i128>(ctx.plan.output_len()) + static_cast<i128>(kMaxGapSeconds) * rate();
  }
  i128 to_frames_half_up(i128 samples) const {
    const auto& fps = ctx.plan.fps.get();
    const i128 d = static_cast<i128>(rate()) * fps.den();
    return (samples * fps.num() + d / 2) / d;
  }
  i128 frames_to_samples(i128 frames) const {
    const auto& fps = ctx.plan.fps.get();
    return (frames * rate() * fps.den() + fps.num() / 2) / fps.num();
  }
  void set_clip_gap(std::size_t clip, std::int64_t frames) {
    std::erase_if(edits.gaps,
                  [&](const GapSet& g) { return gap_clip_index(ctx.plan, g.at.value) == clip; });
    const auto at = clip < ctx.plan.keeps.size() ? ctx.plan.keeps[clip].a_in.value : kAfterLast;
    edits.gaps.push_back(GapSet{SampleTime{at}, static_cast<std::uint32_t>(frames)});
  }

  std::expected<void, std::string> set_enabled(const SetEnabled& p);
  std::expected<void, std::string> move_cut(std::int64_t a, std::int64_t b, i128 new_in,
                                            i128 new_out);
  std::expected<void, std::string> cut_words(const CutWords& p);
  std::expected<void, std::string> restore_words(const RestoreWords& p);
  std::expected<void, std::string> trim_exact(const Trim& p);
  std::expected<void, std::string> place_clip(const PlaceClip& p);
  std::expected<void, std::string> set_gap(const SetGap& p);
  std::expected<void, std::string> move_clip(std::int64_t k_in, std::int64_t k_out, std::int64_t at,
                                             bool magnet);
  std::expected<void, std::string> apply(const PlanPatch& patch);
};

std::expected<void, std::string> Editing::set_enabled(const SetEnabled& p) {
  if (p.enabled) {
    const auto n = std::erase_if(edits.disabled, [&](const UserCut& u) {
      return u.a_in.value == p.a_in && u.a_out.value == p.a_out;
    });
    if (n == 0) return refuse("that cut isn't switched off");
    return {};
  }
  const auto* cut = enabled_cut(ctx.plan, p.a_in, p.a_out);
  if (!cut) return refuse(kNotInPlan);
  subtract_range(edits.added, p.a_in, p.a_out);
  subtract_range(edits.disabled, p.a_in, p.a_out);
  auto u = user_cut(p.a_in, p.a_out, cut->label, cut->origin);
  u.word_range = cut->word_range;
  push_disabled(u);
  return {};
}

std::expected<void, std::string> Editing::move_cut(std::int64_t a, std::int64_t b, i128 new_in,
                                                   i128 new_out) {
  if (auto ok = check_wide_range(new_in, new_out, ctx.media_len); !ok) return ok;
  const auto ni = static_cast<std::int64_t>(new_in);
  const auto no = static_cast<std::int64_t>(new_out);
  const auto* cut = enabled_cut(ctx.plan, a, b);
  if (!cut) return refuse(kNotInPlan);
  const bool tight = std::find(cut->signals.begin(), cut->signals.end(),
                               "user: tight cut through speech") != cut->signals.end();
  subtract_range(edits.added, a, b);
  subtract_range(edits.added, ni, no);
  for (auto [s, e] : range_minus({a, b}, {ni, no})) {
    auto u = user_cut(s, e, cut->label, cut->origin);
    u.word_range = cut->word_range;
    push_disabled(u);
  }
  subtract_range(edits.disabled, ni, no);
  auto u = user_cut(ni, no, cut->label == CutLabel::Pause ? CutLabel::Manual : cut->label);
  u.word_range = cut->word_range;
  if (tight) u.pin = {true, true};
  push_added(u);
  return {};
}

std::expected<void, std::string> Editing::cut_words(const CutWords& p) {
  const auto& w = ctx.words;
  if (p.last >= w.size() || p.last < p.first) return refuse(words_missing(p.first, p.last));
  std::int64_t start = 0, end = ctx.media_len;
  std::array<bool, 2> pin{};
  if (p.first > 0) {
    const auto& prev = w[p.first - 1];
    if (close(prev, w[p.first])) {
      start = window_point(prev, w[p.first]);
      pin[0] = true;
    } else {
      start = std::min(prev.span_end, w[p.first].span_start);
    }
  }
  if (p.last + 1 < w.size()) {
    const auto& next = w[p.last + 1];
    if (close(w[p.last], next)) {
      end = window_point(w[p.last], next);
      pin[1] = true;
    } else {
      end = std::max(next.span_start, w[p.last].span_end);
    }
  }
  if (start >= end) return refuse("those words are too short to cut cleanly");
  if (auto ok = check_cut_range(start, end, ctx.media_len); !ok) return ok;
  subtract_range(edits.disabled, start, end);
  subtract_range(edits.added, start, end);
  auto u = user_cut(start, end);
  u.word_range = WordRange{p.first, p.last};
  u.pin = pin;
  u.gap = p.gap;
  push_added(u);
  return {};
}

std::expected<void, std::string> Editing::restore_words(const RestoreWords& p) {
  const auto& w = ctx.words;
  if (p.last >= w.size() || p.last < p.first) return refuse(words_missing(p.first, p.last));
  auto start = w[p.first].span_start;
  auto end = w[p.last].span_end;
  std::array<bool, 2> pin{};
  if (p.first > 0 && inside_enabled_cut(w[p.first - 1].middle())) {
    auto [edge, tight] = edge_between_words(w[p.first], w[p.first - 1], false);
    start = edge;
    pin[0] = tight;
  }
  if (p.last + 1 < w.size() && inside_enabled_cut(w[p.last + 1].middle())) {
    auto [edge, tight] = edge_between_words(w[p.last], w[p.last + 1], true);
    end = edge;
    pin[1] = tight;
  }
  if (auto ok = check_cut_range(start, end, ctx.media_len); !ok) return ok;
  subtract_range(edits.added, start, end);
  const auto* over = first_overlapping_cut(ctx.plan, start, end);
  auto u = user_cut(start, end, over ? over->label : CutLabel::Manual,
                    over ? over->origin : CutOrigin::User);
  u.word_range = WordRange{p.first, p.last};
  u.pin = pin;
  subtract_range(edits.disabled, start, end);
  push_disabled(u);
  return {};
}

std::expected<void, std::string> Editing::trim_exact(const Trim& p) {
  if (!keep_index(ctx.plan, p.k_in, p.k_out)) return refuse(kClipNotInEdit);
  const bool in = p.side == Edge::In;
  const auto edge = in ? p.k_in : p.k_out;
  if (p.to == edge) return refuse("the edge didn't move");
  const bool shorten = in ? p.to > p.k_in : p.to < p.k_out;
  if (shorten) {
    const auto s = in ? p.k_in : p.to;
    const auto e = in ? p.to : p.k_out;
    if (static_cast<i128>(e) - s >= static_cast<i128>(p.k_out) - p.k_in)
      return refuse("that would take the whole clip out");
    if (auto ok = check_cut_range(s, e, ctx.media_len); !ok) return ok;
    subtract_range(edits.disabled, s, e);
    subtract_range(edits.added, s, e);
    auto u = user_cut(s, e);
    u.gap = p.gap;
    u.pin = in ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, false};
    push_added(u);
  } else {
    const auto s = in ? std::max<std::int64_t>(p.to, 0) : p.k_out;
    const auto e = in ? p.k_in : std::min(p.to, ctx.media_len);
    if (auto ok = check_cut_range(s, e, ctx.media_len); !ok) return ok;
    subtract_range(edits.added, s, e);
    const auto* over = first_overlapping_cut(ctx.plan, s, e);
    auto u = user_cut(s, e, over ? over->label : CutLabel::Manual,
                      over ? over->origin : CutOrigin::User);
    u.pin = in ? std::array<bool, 2>{true, false} : std::array<bool, 2>{false, true};
    subtract_range(edits.disabled, s, e);
    push_disabled(u);
  }
  std::erase_if(edits.exact, [&](std::int64_t x) { return x == edge || x == p.to; });
  edits.exact.push_back(p.to);
  std::sort(edits.exact.begin(), edits.exact.end());
  return {};
}

std::expected<void, std::string> Editing::place_clip(const PlaceClip& p) {
  const auto j = keep_index(ctx.plan, p.k_in, p.k_out);
  if (!j) return refuse(kClipGone);
  if (p.to_index && *p.to_index != *j) return move_clip(p.k_in, p.k_out, p.at, false);
  if (p.at < 0 || p.at > max_position()) return refuse(kOutsideEdit);
  const auto starts = ctx.plan.output_starts();
  const auto& fps = ctx.plan.fps.get();
  const i128 d = static_cast<i128>(rate()) * fps.den();
  const i128 moved = (static_cast<i128>(p.at) - starts[*j]) * fps.num();
  // Nearest frame, halves away from zero.
  const i128 delta = moved >= 0 ? (moved + d / 2) / d : -((-moved + d / 2) / d);
  if (delta == 0) return refuse("the clip is already there");
  const i128 before = static_cast<i128>(ctx.plan.gap_frames_before(*j)) + delta;
  if (before < 0) return refuse("That would overlap the clip before it.");
  const bool last = *j + 1 == ctx.plan.keeps.size();
  const i128 next_gap = ctx.plan.gap_frames_before(*j + 1);
  const i128 after = last ? std::max<i128>(0, next_gap - delta) : next_gap - delta;
  if (after < 0) return refuse("That would overlap the clip after it.");
  if (before > max_gap_frames() || after > max_gap_frames()) return refuse(kGapTooLong);
  set_clip_gap(*j, static_cast<std::int64_t>(before));
  set_clip_gap(*j + 1, static_cast<std::int64_t>(after));
  std::stable_sort(edits.gaps.begin(), edits.gaps.end(),
                   [](const GapSet& a, const GapSet& b) { return a.at < b.at; });
  return {};
}

std::expected<void, std::string> Editing::set_gap(const SetGap& p) {
  if (p.before > ctx.plan.keeps.size()) return refuse("there's no clip there");
  if (ctx.plan.gap_frames_before(p.before) == p.frames)
    return refuse("the gap is already that long");
  if (p.frames > max_gap_frames()) return refuse(kGapTooLong);
  set_clip_gap(p.before, p.frames);
  std::stable_sort(edits.gaps.begin(), edits.gaps.end(),
                   [](const GapSet& a, const GapSet& b) { return a.at < b.at; });
  return {};
}

std::expected<void, std::string> Editing::move_clip(std::int64_t k_in, std::int64_t k_out,
                                                    std::int64_t at, bool magnet) {
  const auto& keeps = ctx.plan.keeps;
  const auto j = keep_index(ctx.plan, k_in, k_out);
  if (!j) return refuse(kClipGone);
  if (at > max_position()) return refuse(kOutsideEdit);
  const auto starts = ctx.plan.output_starts();
  auto len = [&](std::size_t i) { return keeps[i].a_out.value - keeps[i].a_in.value; };
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < keeps.size(); ++i)
    if (i != *j) others.push_back(i);
  std::vector<std::size_t> order;
  if (magnet) {
    const i128 drop = static_cast<i128>(at) + len(*j) / 2;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < others.size(); ++k)
      if (static_cast<i128>(starts[others[k]]) + len(others[k]) / 2 < drop) pos = k + 1;
    order = others;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), *j);
    bool same = true;
    for (std::size_t i = 0; i < order.size(); ++i) same = same && order[i] == i;
    if (same) return refuse("the clip is already there");
  } else {
    const i128 frame = to_frames_half_up(std::max<std::int64_t>(at, 0));
    const i128 new_start = frames_to_samples(frame);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < others.size(); ++k)
      if (starts[others[k]] < new_start) pos = k + 1;
    order = others;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), *j);
    auto out_start = [&](std::size_t i) {
      return i == *j ? new_start : static_cast<i128>(starts[i]);
    };
    if (pos > 0 && out_start(order[pos - 1]) + len(order[pos - 1]) > new_start)
      return refuse("That would overlap another clip: drop it in a free space.");
    if (pos + 1 < order.size() && out_start(order[pos + 1]) < new_start + len(*j))
      return refuse("That would overlap another clip: drop it in a free space.");
    std::erase_if(edits.gaps, [](const GapSet& g) { return g.at.value != kAfterLast; });
    i128 prev_end = 0;
    for (auto i : order) {
      const i128 frames = std::max<i128>(0, to_frames_half_up(out_start(i) - prev_end));
      if (frames > max_gap_frames()) return refuse(kGapTooLong);
      edits.gaps.push_back(GapSet{keeps[i].a_in, static_cast<std::uint32_t>(frames)});
      prev_end = out_start(i) + len(i);
    }
    std::stable_sort(edits.gaps.begin(), edits.gaps.end(),
                     [](const GapSet& a, const GapSet& b) { return a.at < b.at; });
  }
  edits.order.clear();
  bool in_source_order = true;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& keep = keeps[order[k]];
    edits.order.push_back(keep.a_in.value + len(order[k]) / 2);
    if (k > 0 && keep.a_in.value < keeps[order[k - 1]].a_out.value) in_source_order = false;
  }
  if (in_source_order) edits.order.clear();
  return {};
}

std::expected<void, std::string> Editing::apply(const PlanPatch& patch) {
  return std::visit(
      [&](const auto& p) -> std::expected<void, std::string> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, SetEnabled>) {
          return set_enabled(p);
        } else if constexpr (std::is_same_v<P, MoveCut>) {
          return move_cut(p.a_in, p.a_out, p.new_in, p.new_out);
        } else if constexpr (std::is_same_v<P, AddCut>) {
          if (auto ok = check_cut_range(p.a_in, p.a_out, ctx.media_len); !ok) return ok;
          subtract_range(edits.disabled, p.a_in, p.a_out);
          auto u = user_cut(p.a_in, p.a_out);
          u.gap = p.gap;
          push_added(u);
          return {};
        } else if constexpr (std::is_same_v<P, CutWords>) {
          return cut_words(p);
        } else if constexpr (std::is_same_v<P, RestoreWords>) {
          return restore_words(p);
        } else if constexpr (std::is_same_v<P, NudgeEdge>) {
          if (!std::isfinite(p.delta_ms)) return refuse("a nudge needs a number of milliseconds");
          const double d = std::round(p.delta_ms * rate() / 1000);
          // No nudge moves an edge further than the whole video.
          if (!(std::abs(d) <= static_cast<double>(ctx.media_len)))
            return refuse("a nudge can't move an edge further than the video is long");
          const auto di = static_cast<i128>(d);
          return p.side == Edge::In ? move_cut(p.a_in, p.a_out, p.a_in + di, p.a_out)
                                    : move_cut(p.a_in, p.a_out, p.a_in, p.a_out + di);
        } else if constexpr (std::is_same_v<P, ShortenPause>) {
          if (auto ok = check_cut_range(p.a_in, p.a_out, ctx.media_len); !ok) return ok;
          subtract_range(edits.disabled, p.a_in, p.a_out);
          push_added(user_cut(p.a_in, p.a_out, CutLabel::Pause));
          return {};
        } else if constexpr (std::is_same_v<P, Trim>) {
          if (p.exact) return trim_exact(p);
          auto inner = trim_inner(ctx.plan, ctx.words, p.k_in, p.k_out, p.side, p.to, p.gap);
          if (!inner) return std::unexpected(inner.error());
          return apply(*inner);
        } else if constexpr (std::is_same_v<P, PlaceClip>) {
          return place_clip(p);
        } else if constexpr (std::is_same_v<P, SetGap>) {
          return set_gap(p);
        } else if constexpr (std::is_same_v<P, MoveClip>) {
          return move_clip(p.k_in, p.k_out, p.at, p.magnet);
        } else if constexpr (std::is_same_v<P, ClipToLayer>) {
          return refuse("clip_to_layer goes through the app's update_plan");
        } else if constexpr (std::is_same_v<P, LayerToMain>) {
          return refuse("layer_to_main goes through the app's update_plan");
        } else if constexpr (std::is_same_v<P, Reset>) {
          edits = PlanEdits{};
          return {};
        } else {
          return refuse("undo and redo go through update_plan");
        }
      },
      patch);
}

}  // namespace

std::vector<WordSpan> word_spans(const vx_core::schema::transcript::Transcript& t) {
  std::vector<WordSpan> out;
  out.reserve(t.words.size());
  for (const auto& w : t.words) {
    WordSpan s{w.start.value, w.end.value, w.start.value, w.end.value};
    if (w.aligned_start && w.aligned_end && *w.aligned_start < *w.aligned_end) {
      s.span_start = w.aligned_start->value;
      s.span_end = w.aligned_end->value;
    }
    out.push_back(s);
  }
  return out;
}

std::expected<Patched, std::string> apply_with(const PlanEdits& edits, const PatchContext& ctx,
                                               const PlanPatch& patch) {
  Editing e{edits, {}, ctx};
  if (auto ok = e.apply(patch); !ok) return std::unexpected(ok.error());
  auto by_range = [](const UserCut& a, const UserCut& b) {
    return std::pair(a.a_in, a.a_out) < std::pair(b.a_in, b.a_out);
  };
  std::stable_sort(e.edits.disabled.begin(), e.edits.disabled.end(), by_range);
  std::stable_sort(e.edits.added.begin(), e.edits.added.end(), by_range);
  return Patched{std::move(e.edits), std::move(e.changes)};
}

std::expected<PlanPatch, std::string> trim_inner(const plan::EditPlan& p,
                                                 std::span<const WordSpan> words, std::int64_t k_in,
                                                 std::int64_t k_out, Edge side, std::int64_t to,
                                                 bool gap) {
  if (!keep_index(p, k_in, k_out)) return refuse(kClipNotInEdit);
  const bool in = side == Edge::In;
  const auto edge = in ? k_in : k_out;
  if (to == edge) return refuse("the edge didn't move");
  const bool shorten = in ? to > edge : to < edge;
  if (auto r = word_range_in(words, std::min(edge, to), std::max(edge, to))) {
    if (shorten) return CutWords{r->first, r->second, gap};
    return RestoreWords{r->first, r->second};
  }
  if (shorten) {
    std::int64_t s = 0, e = 0;
    if (!in) {
      std::int64_t latest = std::numeric_limits<std::int64_t>::min();
      for (const auto& w : words)
        if (w.span_start < edge) latest = std::max(latest, w.span_end);
      s = std::max(to, latest);
      e = edge;
    } else {
      std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
      for (const auto& w : words)
        if (w.span_end > edge) earliest = std::min(earliest, w.span_start);
      s = edge;
      e = std::min(to, earliest);
    }
    if (s >= e) {
      s = std::min(edge, to);
      e = std::max(edge, to);
    }
    return AddCut{s, e, gap};
  }
  auto target = to;
  for (const auto& w : words)
    if (w.span_start < to && to < w.span_end) {
      target = in ? w.span_end : w.span_start;
      break;
    }
  if (in ? target >= edge : target <= edge) return refuse("there's nothing cut there to keep");
  const std::int64_t reach = p.source_rate.get() / 2;
  const plan::Cut* best = nullptr;
  i128 best_d = 0;
  for (const auto& c : p.cuts) {
    if (!c.enabled) continue;
    const auto x = in ? c.a_out.value : c.a_in.value;
    const i128 d = x > edge ? static_cast<i128>(x) - edge : static_cast<i128>(edge) - x;
    if (d <= reach && (!best || d < best_d)) {
      best = &c;
      best_d = d;
    }
  }
  if (!best) return refuse("there's no cut on that side of the clip");
  const auto a = best->a_in.value;
  const auto b = best->a_out.value;
  if (!in) {
    if (target < b) return MoveCut{a, b, target, b};
    return SetEnabled{a, b, false};
  }
  if (target > a) return MoveCut{a, b, a, target};
  return SetEnabled{a, b, false};
}

std::expected<void, std::string> check_cut_range(std::int64_t start, std::int64_t end,
                                                 std::int64_t length) {
  return check_wide_range(start, end, length);
}

std::vector<Range64> range_minus(Range64 a, Range64 b) {
  if (!(a.first < b.second && b.first < a.second)) return {a};
  std::vector<Range64> out;
  if (a.first < b.first) out.emplace_back(a.first, b.first);
  if (b.second < a.second) out.emplace_back(b.second, a.second);
  return out;
}

void subtract_range(std::vector<UserCut>& cuts, std::int64_t a, std::int64_t b) {
  std::vector<UserCut> out;
  out.reserve(cuts.size() + 1);
  for (auto& c : cuts) {
    if (!(c.a_in.value < b && a < c.a_out.value)) {
      out.push_back(std::move(c));
      continue;
    }
    for (auto [s, e] : range_minus({c.a_in.value, c.a_out.value}, {a, b})) {
      auto piece = c;
      piece.a_in = SampleTime{s};
      piece.a_out = SampleTime{e};
      piece.pin[0] = c.pin[0] && s == c.a_in.value;
      piece.pin[1] = c.pin[1] && e == c.a_out.value;
      out.push_back(std::move(piece));
    }
  }
  cuts = std::move(out);
}

namespace {
bool quiet_frame(std::span<const float> levels, std::int64_t k, double threshold) {
  if (k < 0 || static_cast<std::size_t>(k) >= levels.size()) return false;
  return static_cast<double>(levels[static_cast<std::size_t>(k)]) < threshold;
}
bool quiet_frames(std::span<const float> levels, std::int64_t from, std::int64_t n,
                  double threshold) {
  for (auto k = from; k < from + n; ++k)
    if (!quiet_frame(levels, k, threshold)) return false;
  return true;
}
}  // namespace

std::optional<std::int64_t> quiet_run_after(std::int64_t hop, std::int64_t run,
                                            std::span<const float> levels, std::int64_t a,
                                            std::int64_t b, double threshold) {
  const auto end = std::max<std::int64_t>(b / hop - run, 0);
  for (auto i = a / hop; i < end; ++i)
    if (quiet_frames(levels, i, run, threshold)) return i * hop;
  return std::nullopt;
}

std::optional<std::int64_t> quiet_run_before(std::int64_t hop, std::int64_t run,
                                             std::span<const float> levels, std::int64_t a,
                                             std::int64_t b, double threshold) {
  for (auto i = b / hop; i >= a / hop + run; --i)
    if (quiet_frames(levels, i - run, run, threshold)) return i * hop;
  return std::nullopt;
}

std::int64_t quietest_point(const LevelTrack* lv, std::int64_t a, std::int64_t b) {
  const auto mid = static_cast<std::int64_t>((static_cast<i128>(a) + b) / 2);
  if (!lv || lv->hop <= 0) return mid;
  const auto count = static_cast<std::int64_t>(lv->levels.size());
  const auto from = std::max<std::int64_t>(a, 0) / lv->hop;
  const auto to =
      std::min(std::max<std::int64_t>(b, 0) / lv->hop, std::max<std::int64_t>(count - 1, 0));
  if (to < from || count == 0) return mid;
  auto best = from;
  auto key = [&](std::int64_t k) {
    // The IEEE total order: -0 below +0, not-a-number last.
    const float v = lv->levels[static_cast<std::size_t>(k)];
    std::int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? ~(bits & 0x7fffffff) : bits;
  };
  for (auto k = from + 1; k <= to; ++k)
    if (key(k) < key(best)) best = k;
  return std::clamp(best * lv->hop + lv->hop / 2, a, b);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> word_range_in(
    std::span<const WordSpan> words, std::int64_t low, std::int64_t high) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto m =
        static_cast<std::int64_t>((static_cast<i128>(words[i].span_start) + words[i].span_end) / 2);
    if (low <= m && m < high) {
      if (!out) out = std::pair(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
      out->second = static_cast<std::uint32_t>(i);
    }
  }
  return out;
}

std::string kept_because_text(std::int64_t position, std::uint32_t rate,
                              std::span<const plan::Keep> keeps, std::uint32_t output_rate) {
  std::int64_t out = 0;
  for (const auto& k : keeps) {
    if (k.a_out.value <= position) {
      out += k.a_out.value - k.a_in.value;
      continue;
    }
    if (position - k.a_in.value >= 0) out += position - k.a_in.value;
    break;
  }
  auto clock = [](double t) {
    return fmt::format("{}:{:05.2f}", static_cast<std::int64_t>(std::floor(t / 60)),
                       std::fmod(t, 60.0));
  };
  return fmt::format("{} in the original, {} in the edit",
                     clock(static_cast<double>(position) / rate),
                     clock(static_cast<double>(out) / output_rate));
}

}  // namespace vx_jobs::edits
