#include "vx_layers/motion_pieces.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "vx_core/int128.hpp"

#include "vx_captions/word_text.hpp"

namespace vx_jobs::motion {

std::int64_t Context::snap(std::int64_t t) const {
  auto it = std::lower_bound(snaps.begin(), snaps.end(), t);
  return it != snaps.end() ? *it : std::min(t, end);
}

std::int64_t Context::snap_near(std::int64_t t) const {
  if (snaps.empty()) return std::min(t, end);
  auto after = std::lower_bound(snaps.begin(), snaps.end(), t);
  if (after == snaps.begin()) return *after;
  if (after == snaps.end()) return snaps.back();
  const std::int64_t before = *(after - 1);
  return t - before < *after - t ? before : *after;
}

std::int64_t Context::to_out(std::int64_t src) const {
  for (const KeepSpan& k : keeps) {
    if (src < k.src_start) return k.out_start;
    if (src < k.src_end) return k.out_start + (src - k.src_start);
  }
  return end;
}

std::optional<double> Placed::z_at(std::int64_t t) const {
  if (t >= start && t < end) return z;
  return std::nullopt;
}

std::int64_t editor_frame(std::int64_t samples, std::uint32_t sample_rate, std::int64_t frame_num,
                          std::int64_t frame_den) {
  // frames = samples · den / (rate · num), halves up.
  const vx_core::i128 per = static_cast<vx_core::i128>(std::max<std::uint32_t>(sample_rate, 1)) *
                            std::max<std::int64_t>(frame_num, 1);
  const vx_core::i128 twice =
      2 * static_cast<vx_core::i128>(samples) * std::max<std::int64_t>(frame_den, 1) + per;
  vx_core::i128 q = twice / (2 * per);
  if (twice % (2 * per) != 0 && twice < 0) --q;  // floor for negatives
  return static_cast<std::int64_t>(q);
}

std::optional<std::vector<EditorKey>> editor_keys_reduced(std::vector<EditorKey> keys) {
  if (keys.empty()) return std::nullopt;
  const EditorKey& first = keys.front();
  const bool steady = std::all_of(keys.begin(), keys.end(), [&](const EditorKey& x) {
    return std::abs(x.z - first.z) < 1e-9 && std::abs(x.dx - first.dx) < 1e-9 &&
           std::abs(x.dy - first.dy) < 1e-9;
  });
  if (steady) {
    if (std::abs(first.z - 1.0) < 1e-9) return std::nullopt;
    return std::vector<EditorKey>{{0, first.z, first.dx, first.dy}};
  }
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const EditorKey& a, const EditorKey& b) { return a.frame == b.frame; }),
             keys.end());
  return keys;
}

std::vector<std::optional<std::vector<EditorKey>>> nle_keys(std::span<const KeepSpan> keeps,
                                                            std::span<const Placed> zooms,
                                                            std::span<const std::int64_t> key_times,
                                                            std::uint32_t sample_rate,
                                                            std::int64_t frame_num,
                                                            std::int64_t frame_den) {
  std::vector<std::optional<std::vector<EditorKey>>> out;
  out.reserve(keeps.size());
  for (const KeepSpan& k : keeps) {
    const std::int64_t s = k.out_start, e = k.out_end();
    std::vector<EditorKey> keys;
    for (std::int64_t t : key_times) {
      if (t < s || t >= e) continue;
      EditorKey key{editor_frame(t - s, sample_rate, frame_num, frame_den), 1.0, 0.0, 0.0};
      for (const Placed& p : zooms)
        if (auto z = p.z_at(t)) {
          key = editor_key(key.frame, *z, p.cx, p.cy);
          break;
        }
      keys.push_back(key);
    }
    out.push_back(editor_keys_reduced(std::move(keys)));
  }
  return out;
}

EditorKey editor_key(std::int64_t frame, double z, double x, double y) {
  return {frame, z, -(x - 0.5) * (z - 1), -(y - 0.5) * (z - 1)};
}

void keep_real_zooms(std::vector<Placed>& zooms) {
  std::erase_if(zooms, [](const Placed& p) { return !(p.z > 1.000001); });
}

std::optional<double> max_zoom(const std::vector<Placed>& zooms) {
  if (zooms.empty()) return std::nullopt;
  double top = 1.0;
  for (const Placed& p : zooms) top = std::max(top, p.z);
  return top;
}

std::vector<FaceBox> faces_between(std::span<const FaceSample> faces, std::int64_t start,
                                   std::int64_t end) {
  std::vector<FaceBox> out;
  for (const auto& [t, box] : faces)
    if (t >= start && t <= end) out.push_back(box);
  return out;
}

std::vector<ClipZoomPart> clip_zooms(std::span<const Resolved> zooms, std::int64_t clip_start,
                                     std::int64_t clip_len, std::int64_t offset,
                                     std::span<const FaceSample> faces) {
  std::vector<ClipZoomPart> out;
  for (const Resolved& z : zooms) {
    if (!(z.start < clip_start + clip_len && z.end > clip_start) || z.strength_pct <= 100) continue;
    ClipZoomPart part{z.kind,         z.strength_pct, z.start - offset,
                      z.end - offset, z.keys,         faces_between(faces, z.start, z.end)};
    for (Key& k : part.keys) k.at -= offset;
    out.push_back(std::move(part));
  }
  return out;
}

std::optional<ClipZoom> keep_zoom(std::span<const Resolved> zooms,
                                  std::span<const FaceSample> faces,
                                  const vx_core::schema::plan::EditPlan& plan, std::size_t keep) {
  if (keep >= plan.keeps.size()) return std::nullopt;
  const auto& k = plan.keeps[keep];
  const std::int64_t start = plan.output_starts()[keep];
  auto parts = clip_zooms(zooms, start, k.a_out.value - k.a_in.value, start, faces);
  if (parts.empty()) return std::nullopt;
  return ClipZoom{k, 0, std::move(parts)};
}

std::vector<KeyPlace> key_places(std::span<const HandKey> keys, const Context& ctx) {
  std::vector<KeyPlace> out;
  out.reserve(keys.size());
  for (const HandKey& k : keys)
    out.push_back({ctx.snap(ctx.to_out(k.src)), std::clamp(k.pct, 100.0, 150.0), k.ease});
  return out;
}

std::vector<KeySpan> key_spans(std::span<const Key> keys, std::size_t pos,
                               std::span<const std::pair<std::int64_t, std::int64_t>> spans,
                               std::uint32_t strength_pct, const Context& ctx) {
  const double strength = std::max<double>(strength_pct, 100.0);
  std::vector<KeySpan> out;
  out.reserve(keys.size());
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const std::int64_t t = keys[j].at;
    std::int64_t h = 0;
    if (j > 0) {
      h = ctx.snap(keys[j - 1].at + 1);
    } else {
      for (const KeepSpan& k : ctx.keeps)
        if (t >= k.out_start && t < k.out_end()) h = k.out_start;
      if (pos > 0) h = std::max(h, spans[pos - 1].second);
    }
    std::int64_t m = 0;
    if (j + 1 < keys.size()) {
      const std::int64_t next = keys[j + 1].at;
      auto it = std::lower_bound(ctx.snaps.begin(), ctx.snaps.end(), next);
      m = it == ctx.snaps.begin() ? next : *(it - 1);
    } else {
      m = spans[pos].second;
      if (t >= m) {
        m = ctx.end;
        for (const KeepSpan& k : ctx.keeps)
          if (t > k.out_start && t <= k.out_end()) m = k.out_end();
      }
      if (pos + 1 < spans.size()) m = std::min(m, spans[pos + 1].first);
    }
    out.push_back({t, 100.0 + keys[j].v * (strength - 100.0), std::min(t, ctx.snap(h)),
                   std::max(m, t), keys[j].ease, keys[j].linear});
  }
  return out;
}

std::vector<std::int64_t> moved_keys(std::span<const std::int64_t> times, std::ptrdiff_t step,
                                     std::int64_t shift, const Context& ctx) {
  std::vector<std::int64_t> out;
  out.reserve(times.size());
  const auto n = static_cast<std::ptrdiff_t>(ctx.snaps.size());
  for (std::int64_t t : times) {
    const std::ptrdiff_t at =
        std::lower_bound(ctx.snaps.begin(), ctx.snaps.end(), t) - ctx.snaps.begin() + step;
    const std::int64_t moved =
        at >= 0 && at < n ? ctx.snaps[static_cast<std::size_t>(at)] : ctx.snap_near(t + shift);
    out.push_back(ctx.to_out(moved));
  }
  return out;
}

std::vector<Key> keys_through_keeps(std::span<const Key> keys, const Context& ctx) {
  std::vector<Key> out(keys.begin(), keys.end());
  for (Key& k : out) k.at = ctx.to_out(k.at);
  return out;
}

std::vector<std::pair<std::string, std::string>> chosen_blocks(const PromptBlock& hook,
                                                               const PromptBlock& punch_lines,
                                                               const PromptBlock& lists) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const PromptBlock* b : {&hook, &punch_lines, &lists})
    if (b->include) out.emplace_back(b->title, b->text);
  return out;
}

std::vector<std::pair<std::size_t, LineSpan>> short_lines(std::span<const LineSpan> lines) {
  std::vector<std::pair<std::size_t, LineSpan>> out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (static_cast<std::int64_t>(lines[i].last) - lines[i].first + 1 <= 8)
      out.emplace_back(i, lines[i]);
  return out;
}

std::vector<std::uint64_t> list_items(const vx_core::json::Value& answer) {
  std::vector<std::uint64_t> out;
  if (!answer.is_object()) return out;
  const auto it = answer.as_object().find("items");
  if (it == answer.as_object().end() || !it->second.is_array()) return out;
  for (const auto& v : it->second.as_array())
    if (v.kind() == vx_core::json::Value::Kind::PosInt) out.push_back(v.as_pos_int());
  return out;
}

bool check_lists(std::span<const std::uint64_t> items, std::size_t word_count) {
  if (items.size() < 2) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] >= word_count) return false;
    if (i > 0 && items[i] <= items[i - 1]) return false;
  }
  return true;
}

std::vector<std::uint32_t> words_from(std::span<const std::uint32_t> words, const Context& ctx,
                                      std::int64_t earliest) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t w : words)
    if (w < ctx.words.size() && ctx.snap(ctx.words[w].start) >= earliest) out.push_back(w);
  return out;
}

std::vector<std::int64_t> snapped_starts(std::span<const std::uint32_t> words, const Context& ctx) {
  std::vector<std::int64_t> out;
  out.reserve(words.size());
  for (std::uint32_t w : words) out.push_back(ctx.snap(ctx.words[w].start));
  return out;
}

std::vector<std::string> text_tokens(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    if (i == text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !space(text[j])) ++j;
    out.push_back(detail::bare_word(text.substr(i, j - i)));
    i = j;
  }
  return out;
}

}  // namespace vx_jobs::motion
