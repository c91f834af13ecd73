// The caption words of an edit: each transcript word that survives the cut,
// placed on the edited timeline, then spaced so that no word flashes by.

#include <algorithm>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::captions {

namespace {

using vx_core::schema::transcript::Word;

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// One word on the output timeline, before the spacing passes.
struct Placed {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::size_t keep = 0;
  std::int64_t offset = 0;
  std::uint32_t word = 0;
  std::string text;
  std::string raw;  // the heard text with its punctuation
};

// Runs of spoken number words become one word in digits, shown until the
// run's last word ends; a run cut apart by the edit stays as it was said.
void write_digits(std::vector<Placed>& placed, const CaptionStyle& style) {
  std::vector<numbers::Tok> tokens;
  tokens.reserve(placed.size());
  for (const Placed& p : placed) tokens.push_back(numbers::Tok::of(p.raw));
  const auto rewrites = numbers::digits(tokens);
  for (auto d = rewrites.rbegin(); d != rewrites.rend(); ++d) {
    const auto first = placed.begin() + static_cast<std::ptrdiff_t>(d->start);
    const auto last = first + static_cast<std::ptrdiff_t>(d->count);
    if (std::any_of(first, last, [&](const Placed& p) { return p.keep != first->keep; })) continue;
    if (style.uppercase)
      first->text = caption_text::upper(d->text);
    else if (style.preset && style.preset->case_ == caption_presets::Case::Lower)
      first->text = caption_text::lower(d->text);
    else
      first->text = d->text;
    first->end = std::max(first->end, (last - 1)->end);
    placed.erase(first + 1, last);
  }
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> word_sounds(std::span<const Word> words,
                                                               std::int64_t step) {
  step = std::max<std::int64_t>(step, 1);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    std::int64_t start = w.start.value;
    std::int64_t end = std::max(w.end.value, start + 1);
    if (w.aligned_start && w.aligned_end && w.aligned_end->value > w.aligned_start->value &&
        (i + 1 == words.size() || w.aligned_end->value <= words[i + 1].end.value) &&
        (i == 0 || w.aligned_start->value > out.back().first)) {
      start = w.aligned_start->value;
      end = w.aligned_end->value;
    }
    if (i > 0) {
      start = std::max(start, out.back().first + step);
      end = std::max(end, start + 1);
    }
    out.emplace_back(start, end);
  }
  return out;
}

std::vector<Caption> captions(const vx_core::schema::plan::EditPlan& plan,
                              std::span<const Word> words, const CaptionStyle& style) {
  std::vector<Caption> out;
  const auto& keeps = plan.keeps;
  if (keeps.empty()) return out;
  const auto starts = plan.output_starts();
  const std::int64_t output_len = plan.output_len();
  const std::int64_t rate = plan.source_rate.get();
  const std::int64_t step = std::max<std::int64_t>(rate / 25, 1);
  const auto sounds = word_sounds(words, step);

  std::vector<Placed> placed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    std::int64_t r0 = w.start.value;
    std::int64_t r1 = w.end.value;
    if (w.aligned_start && w.aligned_end && w.aligned_start->value < w.aligned_end->value) {
      r0 = w.aligned_start->value;
      r1 = w.aligned_end->value;
    }
    std::int64_t kept = 0;
    for (const auto& k : keeps) kept += overlap(r0, r1, k.a_in.value, k.a_out.value);
    if (2 * kept < std::max<std::int64_t>(r1 - r0, 1)) continue;
    std::string text = caption_text(w.text, style);
    if (text.empty()) continue;

    const auto [x, y] = sounds[i];
    std::size_t best = 0;
    std::int64_t most = 0;
    for (std::size_t k = 0; k < keeps.size(); ++k) {
      const std::int64_t o = overlap(x, y, keeps[k].a_in.value, keeps[k].a_out.value);
      if (o > 0 && o >= most) {
        most = o;
        best = k;
      }
    }
    if (most == 0) continue;
    const std::int64_t ks = keeps[best].a_in.value;
    const std::int64_t ke = keeps[best].a_out.value;
    const std::int64_t os = starts[best];
    const std::int64_t offset = x < ks ? 0 : std::min(x, ke) - ks;
    const std::int64_t start = os + offset;
    const std::int64_t end = std::max(y < ks ? os : os + std::min(y, ke) - ks, start + 1);
    placed.push_back({start, end, best, offset, w.i, std::move(text), w.text + w.punct});
  }
  std::ranges::stable_sort(placed, [](const Placed& a, const Placed& b) {
    return std::pair(a.start, a.word) < std::pair(b.start, b.word);
  });
  if (style.digits) write_digits(placed, style);

  // A short pause keeps a caption up until the next word.
  const std::int64_t gap_hide = static_cast<std::int64_t>(style.gap_hide_ms) * rate / 1000;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    std::int64_t end = p.end;
    if (i + 1 < placed.size() && placed[i + 1].start - end <= gap_hide) end = placed[i + 1].start;
    if (!out.empty() && p.start < out.back().end)
      out.back().end = std::max(p.start, out.back().start + 1);
    end = std::min(std::max(end, p.start + 1), std::max(output_len, p.start + 1));
    Caption c;
    c.text = p.text;
    c.start = p.start;
    c.end = end;
    c.phrase = static_cast<std::int64_t>(p.keep);
    c.spoken_start = p.offset;
    c.word = p.word;
    out.push_back(std::move(c));
  }

  // Words closer than a step are pushed apart.
  for (std::size_t i = 1; i < out.size(); ++i) {
    Caption& prev = out[i - 1];
    Caption& c = out[i];
    if (c.start < prev.start + step) {
      const std::int64_t shift = prev.start + step - c.start;
      c.start = std::min(prev.start + step, std::max(output_len - 1, prev.start + 1));
      c.spoken_start += shift;
      c.end = std::max(c.end, c.start + 1);
    }
    prev.end = std::min(prev.end, c.start);
  }

  // A word shorter than a step is stretched forward, then started earlier.
  for (std::size_t i = 0; i < out.size(); ++i) {
    Caption& c = out[i];
    const std::int64_t next = i + 1 < out.size() ? out[i + 1].start : std::max(output_len, c.end);
    if (c.end - c.start < step) c.end = std::max(c.end, std::min(next, c.start + step));
    if (c.end - c.start < step) {
      const std::int64_t floor = i == 0 ? 0 : out[i - 1].start + step;
      const std::int64_t s2 = std::max(c.end - step, floor);
      if (s2 < c.start) {
        c.spoken_start = std::max<std::int64_t>(c.spoken_start + s2 - c.start, 0);
        c.start = s2;
        if (i > 0) out[i - 1].end = std::min(out[i - 1].end, s2);
      }
    }
  }
  return out;
}

}  // namespace vx_jobs::captions
