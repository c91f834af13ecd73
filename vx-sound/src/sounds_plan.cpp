// The sound plan: word spans on the edit, adopting automatic placements and
// placing every placement at a sample of the edit.

#include "vx_sound/sounds_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "vx_sound/sounds_render.hpp"

namespace vx_jobs::sounds {

namespace schema = vx_core::schema;

namespace {

std::int64_t samples(double seconds, std::uint32_t rate) {
  return std::llround(seconds * static_cast<double>(rate));
}

std::int64_t ms_samples(std::int64_t ms, std::uint32_t rate) {
  return static_cast<std::int64_t>(rate) * ms / 1000;
}

// A word's edge on the edit plus the placement's offset in milliseconds;
// none when the word did not survive.
std::optional<std::int64_t> word_time(const WordSpans& spans, std::uint32_t word, Anchor anchor,
                                      std::int64_t offset) {
  const auto it = spans.find(word);
  if (it == spans.end()) return std::nullopt;
  return (anchor == Anchor::Start ? it->second.first : it->second.second) + offset;
}

std::optional<std::int64_t> auto_time(const Placement& p, const WordSpans& spans,
                                      std::uint32_t rate) {
  return word_time(spans, p.word, p.anchor, ms_samples(p.offset_ms, rate));
}

}  // namespace

WordSpans word_spans(const schema::plan::EditPlan& plan,
                     std::span<const schema::transcript::Word> words) {
  WordSpans out;
  const std::vector<std::int64_t> starts = plan.output_starts();
  for (const auto& w : words) {
    std::int64_t start = w.start.value;
    std::int64_t end = w.end.value;
    if (w.aligned_start && w.aligned_end && w.aligned_start->value < w.aligned_end->value) {
      start = w.aligned_start->value;
      end = w.aligned_end->value;
    }
    std::int64_t sum = 0;
    std::int64_t best = 0;
    std::size_t chosen = 0;
    for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
      const std::int64_t ks = plan.keeps[k].a_in.value;
      const std::int64_t ke = plan.keeps[k].a_out.value;
      const std::int64_t overlap =
          std::max<std::int64_t>(0, std::min(end, ke) - std::max(start, ks));
      sum += overlap;
      if (overlap > 0 && overlap >= best) {
        best = overlap;
        chosen = k;
      }
    }
    if (2 * sum < std::max<std::int64_t>(end - start, 1) || best == 0) continue;
    const std::int64_t ks = plan.keeps[chosen].a_in.value;
    const std::int64_t ke = plan.keeps[chosen].a_out.value;
    const std::int64_t os = chosen < starts.size() ? starts[chosen] : 0;
    const std::int64_t a = os + (std::min(std::max(start, ks), ke) - ks);
    std::int64_t b = os + (std::min(std::max(end, ks), ke) - ks);
    if (b <= a) b = a + 1;
    out[w.i] = {a, b};
  }
  return out;
}

std::pair<std::vector<Placement>, bool> keep_autos(std::span<const Placement> automatic,
                                                   Edits& edits, const WordSpans& spans,
                                                   std::uint32_t rate) {
  const std::int64_t window = samples(0.4, rate);
  bool adopted = false;
  for (const Placement& a : automatic) {
    auto& kept = edits.kept;
    if (std::any_of(kept.begin(), kept.end(), [&](const Placement& k) { return k.key == a.key; }))
      continue;
    if (a.role == Role::Riser) {
      if (std::any_of(kept.begin(), kept.end(),
                      [](const Placement& k) { return k.role == Role::Riser; }))
        continue;
    } else {
      const auto t = auto_time(a, spans, rate);
      if (!t) continue;
      const bool crowded = std::any_of(kept.begin(), kept.end(), [&](const Placement& k) {
        if (k.role != a.role) return false;
        const auto tk = auto_time(k, spans, rate);
        return tk && std::llabs(*tk - *t) < window;
      });
      if (crowded) continue;
    }
    if (!spans.contains(a.word)) continue;
    kept.push_back(a);
    adopted = true;
  }
  return {edits.kept, adopted};
}

namespace {

struct Fit {
  std::int64_t start = 0;
  std::int64_t skip = 0;
  std::int64_t len = 0;
  std::int64_t fade_in = 0;
};

// Where a sound of `d` samples whose peak comes `p` samples in starts when
// its peak falls on `at`, `head` samples cut from its front.
Fit fit(std::int64_t at, std::int64_t d, std::int64_t p, std::int64_t head, std::int64_t total,
        std::uint32_t rate) {
  Fit f;
  const std::int64_t x = at - p;
  if (head + x >= 0) {
    f.start = head + x;
    f.skip = head;
  } else {
    // The sound would begin before the video: it comes in on a short fade.
    f.skip = -x;
    f.fade_in = std::min(d + x, samples(0.06, rate));
  }
  f.len = std::min(total - f.start, d - f.skip);
  return f;
}

}  // namespace

std::vector<Placed> resolve(const Library& library, std::span<const Placement> kept,
                            const Edits& edits, const WordSpans& spans, std::int64_t total,
                            std::uint32_t rate, double voice_db, double sound_db) {
  std::vector<Entry> entries;
  for (const Placement& k : kept) {
    const auto change = edits.changed.find(k.key);
    if (change == edits.changed.end()) {
      entries.push_back({k, true, false});
      continue;
    }
    const Change& c = change->second;
    auto changed = apply_change(c, k);
    if (!changed) continue;
    const bool moved = c.word && c.anchor;
    const bool hand = c.hand.touched && c.hand.hand && !c.hand.hand->is_default();
    entries.push_back({std::move(*changed), true, moved || hand});
  }
  hand_entries(edits.added, entries);

  std::vector<Placed> out;
  for (const Entry& e : entries) {
    const Placement& p = e.placement;
    const Sound* sound = find(library, p.sound);
    if (!sound) continue;
    std::optional<std::int64_t> at = p.hand.at;
    if (!at)
      at =
          word_time(spans, p.word, p.anchor, p.hand.offset.value_or(ms_samples(p.offset_ms, rate)));
    if (!at) continue;
    const std::int64_t d = samples(sound->duration_s, rate);
    const std::int64_t h = std::clamp<std::int64_t>(p.hand.head, 0, std::max<std::int64_t>(d, 0));
    Fit f = fit(*at, d, samples(sound->peak_s, rate), h, total, rate);
    if (p.hand.len && *p.hand.len < f.len) f.len = *p.hand.len;
    if (*at > total || f.len < 1) continue;
    Placed placed;
    placed.key = p.key;
    placed.sound = sound->id;
    placed.role = sound->role;
    placed.auto_ = e.automatic && !e.changed;
    placed.word = p.word;
    placed.at = *at;
    placed.start = f.start;
    placed.skip = f.skip;
    placed.len = f.len;
    placed.fade_in = f.fade_in;
    placed.gain_db = voice_db + sound_db - sound->level_db;
    placed.volume_db = p.volume_db;
    placed.muted = p.muted;
    placed.head = h;
    placed.lane = p.hand.lane;
    placed.linked = !p.hand.at;
    out.push_back(std::move(placed));
  }
  std::stable_sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.at, a.key) < std::tie(b.at, b.key);
  });

  // Automatic swooshes crowding the one before them, or a pop, go.
  const std::int64_t swoosh_gap = samples(0.4, rate);
  std::optional<std::int64_t> last_swoosh;
  std::erase_if(out, [&](const Placed& p) {
    if (p.role != Role::Swoosh) return false;
    if (p.auto_ && last_swoosh && p.at - *last_swoosh < swoosh_gap) return true;
    last_swoosh = p.at;
    return false;
  });
  std::vector<std::int64_t> pops;
  for (const Placed& p : out)
    if (p.role == Role::Pop && p.auto_) pops.push_back(p.at);
  const std::int64_t pop_gap = samples(0.15, rate);
  std::erase_if(out, [&](const Placed& p) {
    return p.role == Role::Swoosh && p.auto_ &&
           std::any_of(pops.begin(), pops.end(),
                       [&](std::int64_t t) { return std::llabs(p.at - t) < pop_gap; });
  });

  std::vector<std::uint32_t> lanes;
  for (const Placed& p : out) lanes.push_back(p.lane);
  std::sort(lanes.begin(), lanes.end());
  lanes.erase(std::unique(lanes.begin(), lanes.end()), lanes.end());
  for (Placed& p : out)
    p.lane = static_cast<std::uint32_t>(std::lower_bound(lanes.begin(), lanes.end(), p.lane) -
                                        lanes.begin());
  return out;
}

std::optional<Placed> place_at(const Library& library, std::string_view key, std::string_view sound,
                               std::int64_t at, std::int64_t total, std::uint32_t rate,
                               double voice_db, double sound_db) {
  const Sound* s = find(library, sound);
  if (!s || total < at) return std::nullopt;
  Fit f = fit(at, samples(s->duration_s, rate), samples(s->peak_s, rate), 0, total, rate);
  if (f.len <= 0) return std::nullopt;
  Placed p;
  p.key = std::string(key);
  p.sound = s->id;
  p.role = s->role;
  p.at = at;
  p.start = f.start;
  p.skip = f.skip;
  p.len = f.len;
  p.fade_in = f.fade_in;
  p.gain_db = voice_db + sound_db - s->level_db;
  p.linked = true;
  return p;
}

}  // namespace vx_jobs::sounds
