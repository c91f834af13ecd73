#include "vx_pipeline/update_plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/log.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::edits {

namespace plan = vx_core::schema::plan;
using corrections::Correction;
using vx_core::i128;

namespace {

// One edit at a time in the whole process: every job's "edits.json" and
// "history.json" are read, changed and written under it.
std::mutex& edits_lock() {
  static std::mutex m;
  return m;
}

constexpr std::string_view kTight = "user: tight cut through speech";

std::int64_t kept_length(Range64 span, const plan::EditPlan& p) {
  std::int64_t kept = 0;
  for (const auto& k : p.keeps)
    kept += std::max<std::int64_t>(
        0, std::min(span.second, k.a_out.value) - std::max(span.first, k.a_in.value));
  return kept;
}

bool word_cut(const WordSpan& w, const plan::EditPlan& p) {
  const auto len = std::max<std::int64_t>(1, w.span_end - w.span_start);
  return 2 * kept_length({w.span_start, w.span_end}, p) < len;
}

std::string sentence(std::string refusal) {
  if (!refusal.empty() && refusal[0] >= 'a' && refusal[0] <= 'z')
    refusal[0] = static_cast<char>(refusal[0] - 'a' + 'A');
  if (refusal.empty() || refusal.back() != '.') refusal += '.';
  return refusal;
}

std::string quoted_words(std::span<const std::string> texts,
                         const std::vector<std::size_t>& which) {
  std::string out = "\u201c";
  for (std::size_t i = 0; i < which.size(); ++i) {
    if (i > 0) out += ' ';
    if (which[i] < texts.size()) out += texts[which[i]];
  }
  return out + "\u201d";
}

const plan::Cut* exact_cut(const plan::EditPlan& p, std::int64_t a, std::int64_t b) {
  for (const auto& c : p.cuts)
    if (c.a_in.value == a && c.a_out.value == b && c.enabled) return &c;
  return nullptr;
}

const plan::Cut* first_over(const plan::EditPlan& p, std::int64_t a, std::int64_t b) {
  for (const auto& c : p.cuts)
    if (c.enabled && c.a_in.value < b && a < c.a_out.value) return &c;
  return nullptr;
}

double ms_of(std::int64_t samples, std::uint32_t rate) {
  return static_cast<double>(samples) * 1000.0 / rate;
}

// Why the planner did not do what the patch asked; none when it did.
std::optional<std::string> check_done(const PlanPatch& patch, const EditJob& job,
                                      const plan::EditPlan& p1, const PlanEdits& e1,
                                      const Changes& changes, std::uint32_t pause_ms) {
  if (const auto* cw = std::get_if<CutWords>(&patch)) {
    std::vector<std::size_t> kept;
    for (auto i = cw->first; i <= cw->last && i < job.words.size(); ++i)
      if (!word_cut(job.words[i], p1)) kept.push_back(i);
    if (kept.empty()) return std::nullopt;
    return fmt::format(
        "Can't cut {} on its own without clipping the words next to it: there's no pause "
        "around it. Cut it together with its neighbours, or the whole line.",
        quoted_words(job.texts, kept));
  }
  if (const auto* rw = std::get_if<RestoreWords>(&patch)) {
    std::vector<std::size_t> still;
    for (auto i = rw->first; i <= rw->last && i < job.words.size(); ++i)
      if (word_cut(job.words[i], p1)) still.push_back(i);
    if (still.empty()) return std::nullopt;
    return fmt::format(
        "Couldn't keep {}: the edit around it would clip a word. Try keeping the "
        "whole line.",
        quoted_words(job.texts, still));
  }
  if (const auto* sp = std::get_if<ShortenPause>(&patch)) {
    for (const auto& lp : long_pauses(p1, job.words, pause_ms))
      if (lp.a_in < sp->a_out && sp->a_in < lp.a_out) return pause_kept_because(p1, job.texts, lp);
    return std::nullopt;
  }
  if (std::holds_alternative<AddCut>(patch) || std::holds_alternative<MoveCut>(patch)) {
    for (const auto& u : e1.added) {
      if (std::find(changes.added.begin(), changes.added.end(), u) == changes.added.end()) continue;
      const auto len = u.a_out.value - u.a_in.value;
      if (len < 2 * kept_length({u.a_in.value, u.a_out.value}, p1))
        return std::string("the planner kept the cut's sound");
    }
  }
  return std::nullopt;
}

// The user's cuts the planner did not honour, made tight through the sound.
PlanEdits force_tight(const PlanEdits& e1, const Changes& changes, const EditJob& job,
                      const vx_core::profile::Profile& profile, std::uint32_t pause_ms,
                      const plan::EditPlan& p0) {
  const auto levels = job.level_track ? job.level_track() : std::nullopt;
  const LevelTrack* lv = levels ? &*levels : nullptr;
  const std::int64_t hop = std::max<std::int64_t>(lv ? lv->hop : 1, 1);
  const std::int64_t rate = p0.source_rate.get();
  const std::int64_t min_run = std::max<std::int64_t>(1, (rate / 40) / hop);
  const std::int64_t half = rate * pause_ms / 2000;
  const auto& fps = p0.fps.get();
  const auto tight = vx_plan::planner::tight_planner(profile.planner, pause_ms);
  const std::int64_t min_cut_ms = tight ? tight->min_cut_ms : profile.planner.min_cut_ms;
  const i128 frame = (static_cast<i128>(rate) * fps.den() + fps.num() - 1) / fps.num();
  const std::int64_t min_len = static_cast<std::int64_t>(frame) + min_cut_ms * rate / 1000;
  const std::span<const float> values =
      lv ? std::span<const float>(lv->levels) : std::span<const float>();

  PlanEdits out = e1;
  for (auto& u : out.added) {
    if (std::find(changes.added.begin(), changes.added.end(), u) == changes.added.end()) continue;
    std::vector<float> inside;
    for (auto k = u.a_in.value / hop; k < u.a_out.value / hop; ++k)
      if (k >= 0 && static_cast<std::size_t>(k) < values.size())
        inside.push_back(values[static_cast<std::size_t>(k)]);
    double t = job.lo_db;
    if (!inside.empty()) {
      std::sort(inside.begin(), inside.end());
      t = std::max(job.lo_db, static_cast<double>(inside[inside.size() / 2]) + 3.0);
    }
    const auto mid = u.a_in.value + (u.a_out.value - u.a_in.value) / 2;
    auto new_in = u.a_in.value;
    auto new_out = u.a_out.value;
    if (!u.pin[0]) {
      auto s = quiet_run_after(hop, min_run, values, u.a_in.value, mid, t);
      new_in = s ? std::min(mid, *s + half) : quietest_point(lv, u.a_in.value, mid);
    }
    if (!u.pin[1]) {
      auto e = quiet_run_before(hop, min_run, values, mid, u.a_out.value, t);
      new_out = e ? std::max(mid, *e - half) : quietest_point(lv, mid, u.a_out.value);
    }
    if (new_in < new_out) {
      u.a_in = SampleTime{new_in};
      u.a_out = SampleTime{new_out};
    }
    if (u.a_out.value - u.a_in.value < min_len) u.a_out = SampleTime{u.a_in.value + min_len};
    u.pin = {true, true};
    u.forced = true;
    if (u.label == CutLabel::Pause) u.label = CutLabel::Manual;
  }
  const std::int64_t w = rate / 5;
  for (auto& u : out.disabled) {
    if (std::find(changes.switched_off.begin(), changes.switched_off.end(), u) ==
        changes.switched_off.end())
      continue;
    if (!u.pin[0])
      if (auto e =
              quiet_run_before(hop, min_run, values, u.a_in.value - w, u.a_in.value, job.lo_db))
        u.a_in = SampleTime{*e};
    if (!u.pin[1])
      if (auto s =
              quiet_run_after(hop, min_run, values, u.a_out.value, u.a_out.value + w, job.lo_db))
        u.a_out = SampleTime{*s};
    u.pin = {true, true};
  }
  return out;
}

JobError review_io(std::string_view what, const std::filesystem::path& path, std::error_code ec) {
  return JobError(JobError::Io{path, "review", what, ec});
}

JobError file_error(const vx_core::files::FileError& e) {
  const std::string_view what =
      e.step == "creating review dir" ? "creating review dir" : "saving edits";
  return JobError(
      JobError::Io{e.path, "review", what, std::error_code(e.code, std::generic_category())});
}

}  // namespace

std::expected<PatchOutcome, JobError> update_plan(const EditJob& job,
                                                  const vx_core::profile::Profile& profile,
                                                  std::uint32_t pause_ms, const PlanPatch& patch,
                                                  const std::optional<std::filesystem::path>& log) {
  std::lock_guard hold(edits_lock());
  const auto e0 = load_edits(job.review_dir);
  auto history = load_history(job.review_dir);
  auto p0 = job.plan_with_edits(e0);
  if (!p0) return std::unexpected(p0.error());
  PatchOutcome out;
  out.plan = *p0;
  const auto rate = p0->plan.source_rate.get();

  PlanEdits e1;
  Changes changes;
  std::optional<Correction> correction;
  const bool undo = std::holds_alternative<Undo>(patch);
  if (undo || std::holds_alternative<Redo>(patch)) {
    auto& from = undo ? history.undo : history.redo;
    auto& to = undo ? history.redo : history.undo;
    if (from.empty()) {
      out.message = std::string(undo ? kNothingToUndo : kNothingToRedo);
      return out;
    }
    Step taken = std::move(from.back());
    from.pop_back();
    std::optional<vx_core::json::Value> layers_now;
    if (taken.layers) {
      if (job.layers_now) layers_now = job.layers_now().value_or(vx_core::json::Value());
      if (job.restore_layers) job.restore_layers(*taken.layers);
    }
    to.push_back(Step{e0, taken.correction, taken.layers ? layers_now : std::nullopt});
    if (taken.correction && log)
      (void)corrections::update(*log, *taken.correction, [&](Correction& c) { c.undone = undo; });
    e1 = std::move(taken.edits);
  } else {
    auto len = job.media_len();
    if (!len) return std::unexpected(len.error());
    PlanPatch normal = patch;
    if (const auto* sp = std::get_if<ShortenPause>(&patch)) {
      const std::int64_t half = static_cast<std::int64_t>(rate) * pause_ms / 2000;
      if (2 * static_cast<i128>(half) >= static_cast<i128>(sp->a_out) - sp->a_in) {
        out.message = "This pause is already at your pause setting.";
        return out;
      }
      normal = ShortenPause{sp->a_in + half, sp->a_out - half};
    }
    const auto levels = job.level_track ? job.level_track() : std::nullopt;
    const PatchContext ctx{p0->plan, *len, job.words, levels ? &*levels : nullptr};
    auto applied = apply_with(e0, ctx, normal);
    if (!applied) {
      out.message = sentence(applied.error());
      return out;
    }
    if (log && job.correction_source)
      correction = correction_for(job.correction_source(), p0->plan, patch);
    Step step{e0, correction ? std::optional(correction->id) : std::nullopt, std::nullopt};
    if (history.undo.size() >= kUndoLimit) history.undo.erase(history.undo.begin());
    history.undo.push_back(std::move(step));
    history.redo.clear();
    e1 = std::move(applied->first);
    changes = std::move(applied->second);
  }

  auto restore_e0 = [&](JobError failure) -> std::expected<PatchOutcome, JobError> {
    if (auto back = save_edits(job.review_dir, e0); !back)
      return std::unexpected(file_error(back.error()));
    return std::unexpected(std::move(failure));
  };
  if (auto saved = save_edits(job.review_dir, e1); !saved)
    return std::unexpected(file_error(saved.error()));
  auto p1 = job.plan_with_edits(load_edits(job.review_dir));
  if (!p1) return restore_e0(p1.error());

  // The checks look at the patch as it was carried out: a trim that respects
  // words is checked as the elementary patch it became.
  PlanPatch done = patch;
  if (const auto* t = std::get_if<Trim>(&patch); t && !t->exact)
    if (auto inner = trim_inner(p0->plan, job.words, t->k_in, t->k_out, t->side, t->to, t->gap))
      done = *inner;
  if (const auto* sp = std::get_if<ShortenPause>(&patch)) {
    const std::int64_t half = static_cast<std::int64_t>(rate) * pause_ms / 2000;
    done = ShortenPause{sp->a_in + half, sp->a_out - half};
  }
  if (auto reason = check_done(done, job, p1->plan, e1, changes, pause_ms)) {
    const auto forced = force_tight(e1, changes, job, profile, pause_ms, p0->plan);
    if (auto saved = save_edits(job.review_dir, forced); !saved)
      return std::unexpected(file_error(saved.error()));
    auto p2 = job.plan_job();
    if (!p2) return restore_e0(p2.error());
    vx_core::log::emit(vx_core::log::Level::Info, "vx_jobs::edits",
                       "hand edit forced as a tight cut", {{"reason", *reason}});
    const auto fresh = new_tight_cuts(p0->plan, p2->plan);
    out.message = fresh.empty()
                      ? std::string("Done as closely as the sound allows: listen to the join.")
                      : fmt::format("Cut anyway as a tight cut at {}: listen to the join.",
                                    clock_text(fresh.front()));
    p1 = std::move(p2);
  }
  if (auto saved = save_history(job.review_dir, history); !saved)
    return std::unexpected(file_error(saved.error()));

  if (correction) {
    const auto tight = new_tight_cuts(p0->plan, p1->plan);
    for (std::size_t i = 0; i + 1 < tight.size(); i += 2)
      correction->tight_cuts.push_back({tight[i], tight[i + 1]});
    correction->forced_tight = !correction->tight_cuts.empty();
    // The edit itself is saved and planned: a correction that cannot be
    // recorded is logged, never turned into a failed edit.
    if (auto appended = corrections::append(*log, *correction); !appended) {
      const auto err = review_io("recording the correction", *log,
                                 std::error_code(appended.error().code, std::generic_category()));
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs::edits", "correction not recorded",
                         {{"error", err.message()}});
    }
  }

  if (const auto* t = std::get_if<Trim>(&patch); t && t->exact) {
    const auto edge = nearest_keep_edge(p1->plan, t->to);
    for (std::size_t i = 0; i < job.words.size() && i <= UINT32_MAX; ++i)
      if (job.words[i].span_start < edge && edge < job.words[i].span_end) {
        out.focus = static_cast<std::uint32_t>(i);
        break;
      }
  }
  out.correction = std::move(correction);
  out.plan = std::move(*p1);
  return out;
}

std::vector<LongPause> long_pauses(const plan::EditPlan& p, std::span<const WordSpan> words,
                                   std::uint32_t pause_ms) {
  const std::int64_t rate = p.source_rate.get();
  const std::int64_t min_len =
      rate * std::max<std::int64_t>(400, 2 * std::int64_t{pause_ms}) / 1000;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (!word_cut(words[i], p)) kept.push_back(i);
  std::vector<LongPause> out;
  auto push = [&](std::optional<std::size_t> before, std::optional<std::size_t> after,
                  std::int64_t a, std::int64_t b) {
    const auto ms = static_cast<i128>(b - a) * 1000 / rate;
    out.push_back(
        LongPause{before ? std::optional(static_cast<std::uint32_t>(*before)) : std::nullopt,
                  after ? std::optional(static_cast<std::uint32_t>(*after)) : std::nullopt, a, b,
                  ms > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(ms)});
  };
  for (const auto& k : p.keeps) {
    std::vector<std::size_t> in;
    for (auto i : kept)
      if (words[i].span_start < k.a_out.value && k.a_in.value < words[i].span_end) in.push_back(i);
    std::stable_sort(in.begin(), in.end(), [&](std::size_t a, std::size_t b) {
      return words[a].span_start < words[b].span_start;
    });
    std::int64_t l = k.a_in.value;
    std::optional<std::size_t> before;
    for (auto i : kept)
      if (words[i].span_end <= l) before = i;
    for (auto i : in) {
      if (words[i].span_start - l >= min_len) push(before, i, l, words[i].span_start);
      l = std::max(l, words[i].span_end);
      before = i;
    }
    if (k.a_out.value - l >= min_len) {
      std::optional<std::size_t> after;
      for (auto i : kept)
        if (words[i].span_start >= k.a_out.value) {
          after = i;
          break;
        }
      push(before, after, l, k.a_out.value);
    }
  }
  return out;
}

std::string clock_text(double seconds) {
  return fmt::format("{}:{:05.2f}", static_cast<std::int64_t>(std::floor(seconds / 60)),
                     std::fmod(seconds, 60.0));
}

std::string pause_kept_because(const plan::EditPlan& p, std::span<const std::string> texts,
                               const LongPause& pause) {
  constexpr std::string_view kTail =
      "and cutting there could clip it. Cut the words around it, or drag a cut over it on the "
      "timeline.";
  const auto rate = p.source_rate.get();
  auto word = [&](std::uint32_t i) {
    return fmt::format("\u201c{}\u201d", i < texts.size() ? texts[i] : "");
  };
  auto at = [&](std::int64_t x) { return kept_because_text(x, rate, p.keeps, rate); };
  const plan::Keep* keep = nullptr;
  for (const auto& k : p.keeps)
    if (k.a_in.value < pause.a_out && pause.a_in < k.a_out.value) {
      keep = &k;
      break;
    }
  if (keep && pause.before && pause.a_out == keep->a_out.value)
    return fmt::format(
        "Couldn't shorten the pause after {0} ({1}): the sound check still hears {0} until {2}, "
        "{3}",
        word(*pause.before), at(pause.a_in),
        clock_text(static_cast<double>(keep->a_out.value) / rate), kTail);
  if (keep && pause.after && pause.a_in == keep->a_in.value)
    return fmt::format(
        "Couldn't shorten the pause before {0} ({1}): the sound check hears {0} starting from {2}, "
        "{3}",
        word(*pause.after), at(pause.a_out),
        clock_text(static_cast<double>(keep->a_in.value) / rate), kTail);
  if (pause.before && pause.after)
    return fmt::format(
        "Couldn't shorten the pause between {0} and {1} ({2}): the sound check hears {0} or {1} "
        "still sounding in it, {3}",
        word(*pause.before), word(*pause.after), at(pause.a_in), kTail);
  return fmt::format("Couldn't shorten the pause at {0}: a word's sound is still heard in it, {1}",
                     at(pause.a_in), kTail);
}

JobWords job_words(const cache::JobDir& job) {
  JobWords out;
  auto file = transcribe::load_transcript_in(job.path());
  if (!file) return out;
  out.spans = word_spans(file->transcript);
  for (const auto& w : file->transcript.words) out.texts.push_back(w.text);
  return out;
}

std::optional<LevelTrack> level_track(const cache::JobDir& job, std::uint32_t hop) {
  auto array = vx_acoustic::arrays::read(job.acoustic("rms.vxf"));
  if (!array) return std::nullopt;
  return LevelTrack{std::move(array->values), std::max<std::int64_t>(hop, 1)};
}

std::vector<double> new_tight_cuts(const plan::EditPlan& before, const plan::EditPlan& after) {
  auto tight = [](const plan::Cut& c) {
    return c.enabled && std::find(c.signals.begin(), c.signals.end(), kTight) != c.signals.end();
  };
  std::vector<double> out;
  const double rate = after.source_rate.get();
  for (const auto& c : after.cuts) {
    if (!tight(c)) continue;
    const bool old = std::any_of(before.cuts.begin(), before.cuts.end(), [&](const plan::Cut& o) {
      return tight(o) && o.a_in == c.a_in && o.a_out == c.a_out;
    });
    if (old) continue;
    out.push_back(static_cast<double>(c.a_in.value) / rate);
    out.push_back(static_cast<double>(c.a_out.value) / rate);
  }
  return out;
}

std::optional<Correction> correction_for(const CorrectionSource& src, const plan::EditPlan& before,
                                         const PlanPatch& patch) {
  const auto rate = before.source_rate.get();
  std::vector<WordSpan> timing;
  for (const auto& w : src.spans) timing.push_back(WordSpan{w.start, w.end, w.start, w.end});
  auto words_in = [&](std::int64_t lo, std::int64_t hi) { return word_range_in(timing, lo, hi); };
  Correction c;
  std::int64_t lo = 0, hi = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> words;
  const plan::Cut* cut = nullptr;
  auto word_stretch = [&](std::uint32_t first, std::uint32_t last) -> bool {
    if (last >= src.spans.size() || first > last) return false;
    lo = src.spans[first].span_start;
    hi = src.spans[last].span_end;
    words = std::pair(first, last);
    return true;
  };
  bool made = std::visit(
      [&](const auto& p) -> bool {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, SetEnabled>) {
          c.action = p.enabled ? corrections::Action::Cut : corrections::Action::Restore;
          lo = p.a_in, hi = p.a_out;
          words = words_in(lo, hi);
          cut = exact_cut(before, p.a_in, p.a_out);
        } else if constexpr (std::is_same_v<P, MoveCut>) {
          c.action = corrections::Action::Nudge;
          lo = std::min(p.a_in, p.new_in), hi = std::max(p.a_out, p.new_out);
          words = words_in(lo, hi);
          c.delta_ms = ms_of(p.a_in == p.new_in ? p.new_out - p.a_out : p.new_in - p.a_in, rate);
          cut = exact_cut(before, p.a_in, p.a_out);
        } else if constexpr (std::is_same_v<P, AddCut>) {
          c.action = corrections::Action::Cut;
          lo = p.a_in, hi = p.a_out;
          words = words_in(lo, hi);
        } else if constexpr (std::is_same_v<P, CutWords>) {
          c.action = corrections::Action::Cut;
          if (!word_stretch(p.first, p.last)) return false;
        } else if constexpr (std::is_same_v<P, RestoreWords>) {
          c.action = corrections::Action::Restore;
          if (!word_stretch(p.first, p.last)) return false;
          cut = first_over(before, lo, hi);
        } else if constexpr (std::is_same_v<P, NudgeEdge>) {
          if (!std::isfinite(p.delta_ms)) return false;
          const double d = std::round(p.delta_ms * rate / 1000);
          if (!(std::abs(d) < 9e18)) return false;
          const auto di = static_cast<std::int64_t>(d);
          c.action = corrections::Action::Nudge;
          lo = p.side == Edge::In ? std::min(p.a_in, p.a_in + di) : p.a_in;
          hi = p.side == Edge::Out ? std::max(p.a_out, p.a_out + di) : p.a_out;
          words = words_in(lo, hi);
          c.delta_ms = p.delta_ms;
          cut = exact_cut(before, p.a_in, p.a_out);
        } else if constexpr (std::is_same_v<P, ShortenPause>) {
          c.action = corrections::Action::Shorten;
          lo = p.a_in, hi = p.a_out;
          std::optional<std::uint32_t> last_before, first_after;
          for (std::size_t i = 0; i < timing.size(); ++i) {
            const auto m = timing[i].start + (timing[i].end - timing[i].start) / 2;
            if (m < p.a_in) last_before = static_cast<std::uint32_t>(i);
            if (m >= p.a_out && !first_after) first_after = static_cast<std::uint32_t>(i);
          }
          if (last_before || first_after)
            words =
                std::pair(last_before.value_or(*first_after), first_after.value_or(*last_before));
          c.delta_ms = -ms_of(p.a_out - p.a_in, rate);
          c.tag = "timing";
        } else if constexpr (std::is_same_v<P, Trim>) {
          const bool in = p.side == Edge::In;
          const auto edge = in ? p.k_in : p.k_out;
          c.action = corrections::Action::Trim;
          lo = std::min(edge, p.to), hi = std::max(edge, p.to);
          c.delta_ms = ms_of(p.to - edge, rate);
          const bool shorter = in ? p.to > edge : p.to < edge;
          c.trim = corrections::Trim{in ? "start" : "end", shorter ? "in" : "out"};
          if (p.exact) {
            words = words_in(lo, hi);
          } else {
            auto inner = trim_inner(before, src.spans, p.k_in, p.k_out, p.side, p.to, p.gap);
            if (!inner) return false;
            if (const auto* cw = std::get_if<CutWords>(&*inner)) {
              words = std::pair(cw->first, cw->last);
              cut = first_over(before, lo, hi);
            } else if (const auto* rw = std::get_if<RestoreWords>(&*inner)) {
              words = std::pair(rw->first, rw->last);
              cut = first_over(before, lo, hi);
            } else if (const auto* se = std::get_if<SetEnabled>(&*inner)) {
              cut = exact_cut(before, se->a_in, se->a_out);
            } else if (const auto* mc = std::get_if<MoveCut>(&*inner)) {
              cut = exact_cut(before, mc->a_in, mc->a_out);
            }
          }
        } else {
          return false;
        }
        return true;
      },
      patch);
  if (!made) return std::nullopt;
  c.at_ms = corrections::now_ms();
  c.id = corrections::next_id(c.at_ms);
  c.media_blake3 = src.media_blake3;
  c.clip = src.clip;
  c.start_s = static_cast<double>(lo) / rate;
  c.end_s = static_cast<double>(hi) / rate;
  c.versions = src.versions;
  c.app.source = src.retake_source;
  if (cut) {
    c.app.cut_label = std::string(plan::name(cut->label));
    c.app.cut_origin = std::string(plan::name(cut->origin));
  }
  if (words) {
    c.words = std::array<std::uint32_t, 2>{words->first, words->second};
    std::size_t dropped = 0;
    for (auto i = words->first; i <= words->second && i < src.spans.size(); ++i) {
      if (!c.text.empty()) c.text += ' ';
      if (i < src.texts.size()) c.text += src.texts[i];
      if (word_cut(src.spans[i], before)) ++dropped;
      if (src.retake) {
        std::string label = "content";
        for (const auto& r : *src.retake)
          if (r.first <= i && i <= r.last) {
            label = r.label;
            break;
          }
        if (std::find(c.app.labels.begin(), c.app.labels.end(), label) == c.app.labels.end())
          c.app.labels.push_back(label);
      }
    }
    c.app.plan_dropped = dropped;
  }
  return c;
}

}  // namespace vx_jobs::edits
