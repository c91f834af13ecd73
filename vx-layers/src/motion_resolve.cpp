#include "vx_layers/motion_resolve.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vx_jobs::motion {

std::optional<std::int64_t> next_cut(const Context& ctx, std::int64_t t) {
  std::vector<std::int64_t> cuts;
  for (std::size_t i = 0; i < ctx.keeps.size(); ++i) {
    if (i + 1 < ctx.keeps.size()) cuts.push_back(ctx.keeps[i].out_end());
    if (i > 0) cuts.push_back(ctx.keeps[i].out_start);
  }
  std::sort(cuts.begin(), cuts.end());
  const auto it = std::lower_bound(cuts.begin(), cuts.end(), t);
  if (it == cuts.end()) return std::nullopt;
  return ctx.snap(*it);
}

std::optional<Zoom> from_hand(const Context& ctx, const std::string& key, Kind kind,
                              std::uint32_t word, std::span<const HandKey> keys,
                              std::optional<std::int64_t> end_src) {
  auto places = key_places(keys, ctx);
  std::stable_sort(places.begin(), places.end(),
                   [](const KeyPlace& a, const KeyPlace& b) { return a.at < b.at; });
  places.erase(std::unique(places.begin(), places.end(),
                           [](const KeyPlace& a, const KeyPlace& b) { return a.at == b.at; }),
               places.end());
  if (places.size() < 2) return std::nullopt;
  double top = 100;
  for (const KeyPlace& p : places) top = std::max(top, p.pct);
  const auto amount = static_cast<std::uint32_t>(std::ceil(top));
  Zoom z;
  z.key = key;
  z.kind = kind;
  z.word = word;
  z.hand = true;
  z.amount_pct = amount;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const KeyPlace& p = places[i];
    const double v = amount == 100 ? 0.0 : (p.pct - 100) / (amount - 100.0);
    z.keys.push_back({p.at, v, i > 0 && p.ease != Ease::Instant, i > 0 && p.ease == Ease::Linear});
  }
  z.start = places.front().at;
  z.end = places.back().at;
  if (places.back().pct > 100.000000001) {
    std::int64_t g = places.back().at;
    if (end_src) g = std::max(g, ctx.to_out(*end_src));
    const std::int64_t c = next_cut(ctx, g).value_or(ctx.end);
    if (places.back().at < c) {
      z.keys.push_back({c, 0, false, false});
      z.end = c;
    }
  }
  return z;
}

std::vector<Zoom> resolve(const Context& ctx, const Edits& edits, std::vector<Zoom> autos) {
  std::vector<Zoom> manual;
  for (const Added& a : edits.added)
    if (a.keys)
      if (auto z = from_hand(ctx, a.key, a.kind.value_or(Kind::Custom), a.word, *a.keys, a.end_src))
        manual.push_back(std::move(*z));
  for (const auto& [key, change] : edits.changed) {
    if (!change.keys || change.deleted) continue;
    const auto found =
        std::find_if(autos.begin(), autos.end(), [&](const Zoom& z) { return z.key == key; });
    const Zoom* a = found == autos.end() ? nullptr : &*found;
    const Kind kind = change.kind ? *change.kind : a ? a->kind : Kind::Custom;
    const std::uint32_t word = change.word ? *change.word : a ? a->word : 0;
    auto z = from_hand(ctx, key, kind, word, *change.keys, change.end_src);
    if (!z) continue;
    if (a) {
      z->steps = a->steps;
      z->step_words = a->step_words;
      z->step_pct = a->step_pct;
    }
    manual.push_back(std::move(*z));
  }
  std::vector<Zoom> out;
  for (Zoom& z : autos) {
    const auto change = edits.changed.find(z.key);
    if (change != edits.changed.end() && (change->second.deleted || change->second.keys)) continue;
    const bool overlapped = std::any_of(manual.begin(), manual.end(), [&](const Zoom& m) {
      return m.start < z.end && z.start < m.end;
    });
    if (overlapped) continue;
    if (change != edits.changed.end() && change->second.amount_pct)
      z.amount_pct = *change->second.amount_pct;
    out.push_back(std::move(z));
  }
  std::stable_sort(manual.begin(), manual.end(),
                   [](const Zoom& a, const Zoom& b) { return a.start < b.start; });
  std::optional<std::int64_t> last_end;
  for (Zoom& z : manual) {
    if (last_end && z.start < *last_end) continue;
    last_end = z.end;
    out.push_back(std::move(z));
  }
  std::stable_sort(out.begin(), out.end(), [](const Zoom& a, const Zoom& b) {
    return std::tie(a.start, a.key) < std::tie(b.start, b.key);
  });
  return out;
}

}  // namespace vx_jobs::motion
