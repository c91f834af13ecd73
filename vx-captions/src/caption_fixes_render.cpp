// The user's caption fixes over the captions of an edit: the word bank and
// the word fixes first, then whole sections typed anew, then the lines whose
// timing was moved, resized or frozen by hand.

#include <algorithm>
#include <tuple>

#include "vx_captions/caption_fixes.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_fixes {

namespace {

using captions::Caption;

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

// The pieces as captions sharing [start, end) by their characters.
std::vector<Caption> spread(const std::vector<std::string>& pieces, std::int64_t start,
                            std::int64_t end) {
  const auto weights = char_weights(pieces);
  std::uint64_t total = 0;
  for (auto w : weights) total += w;
  std::vector<Caption> out;
  for (const TimedPiece& p : spread_times(pieces, weights, total, start, end)) {
    Caption c;
    c.text = std::string(p.text);
    c.start = p.start;
    c.end = p.end;
    out.push_back(std::move(c));
  }
  return out;
}

bool in_line(const Caption& c, std::uint32_t key, std::uint32_t last) {
  return c.word >= key && c.word <= last;
}

// A line moved or resized by hand: its captions follow the move, those its
// new span misses go, and the span's ends become the shown times.
void retime(std::vector<Caption>& out, std::vector<bool>& removed, std::uint32_t key,
            const LineTime& line) {
  const std::pair<std::uint32_t, std::uint32_t> range{key, line.last};
  const auto spans = spans_of_lines(std::span(&range, 1), out);
  if (spans.empty()) return;
  const std::int64_t new_start = spans[0].start + line.start_off;
  const std::int64_t new_end = spans[0].end + line.end_off;
  if (new_start >= new_end) return;
  const std::int64_t move =
      line.start_off == line.end_off ? line.shift.value_or(line.start_off) : line.shift.value_or(0);
  std::vector<std::size_t> staying;
  for (std::size_t k = 0; k < out.size(); ++k) {
    Caption& c = out[k];
    if (!in_line(c, key, line.last)) continue;
    c.start += move;
    c.end += move;
    c.spoken_start += move;
    if (c.end > new_start && c.start < new_end)
      staying.push_back(k);
    else
      removed[k] = true;
  }
  if (staying.empty()) return;
  std::size_t first = staying[0];
  std::size_t last = staying[0];
  for (std::size_t k : staying) {
    if (out[k].start < out[first].start) first = k;
    if (out[k].end >= out[last].end) last = k;
  }
  for (std::size_t k : staying) {
    Caption& c = out[k];
    const std::int64_t s = k == first ? new_start : std::max(c.start, new_start);
    std::int64_t e = k == last ? new_end : std::min(c.end, new_end);
    e = std::max(e, s + 1);
    if (s != c.start || e != c.end)
      c.own = std::pair{s, e};
    else
      c.own.reset();
  }
}

// A frozen line: its words leave the spoken timing for the places kept in
// the fix.
void detach_line(std::vector<Caption>& out, std::vector<bool>& removed, std::vector<Caption>& added,
                 std::uint32_t key, const LineTime& line) {
  const Detached& copy = *line.detached;
  const Caption* model = nullptr;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (in_line(out[k], key, line.last)) removed[k] = true;
    if (out[k].start <= copy.start && (!model || out[k].start >= model->start)) model = &out[k];
  }
  if (!model && !out.empty()) model = &out.front();
  const auto times = detached_times(copy);
  for (std::size_t k = 0; k < copy.words.size(); ++k) {
    Caption c;
    c.text = copy.words[k].text;
    c.word = copy.words[k].word;
    std::tie(c.start, c.end) = times[k];
    c.phrase = model ? model->phrase : 0;
    c.spoken_start = model ? model->spoken_start + (c.start - model->start) : c.start;
    added.push_back(std::move(c));
  }
}

}  // namespace

std::optional<std::string> fixed_text(const Caption& caption, const CaptionFixes& fixes,
                                      const captions::CaptionStyle& style) {
  const auto fix = fixes.fixes.find(caption.word);
  if (fix == fixes.fixes.end()) return caption.text;
  std::string text = captions::caption_text(fix->second, style);
  if (text.empty()) return std::nullopt;
  return text;
}

Rendered render(std::span<const Caption> input, std::span<const caption_bank::Entry> bank,
                const CaptionFixes& fixes, const captions::CaptionStyle& style) {
  Rendered result;
  std::map<std::int64_t, std::vector<const Caption*>> keeps;
  for (const Caption& c : input) keeps[c.phrase].push_back(&c);

  std::map<std::int64_t, const SectionFix*> exact;
  std::set<std::int64_t> touched;
  for (const SectionFix& fix : fixes.sections) {
    bool matched = false;
    for (const auto& [keep, list] : keeps) {
      if (std::ranges::equal(list, fix.words, {}, &Caption::word)) {
        exact[keep] = &fix;
        matched = true;
      }
    }
    if (matched) continue;
    for (const auto& [keep, list] : keeps)
      if (std::ranges::any_of(list, [&](const Caption* c) {
            return std::ranges::find(fix.words, c->word) != fix.words.end();
          }))
        touched.insert(keep);
  }

  // Words of a re-typed section are out of the bank's reach.
  WordFixes working = fixes.fixes;
  for (const auto& [keep, fix] : exact)
    for (const Caption* c : keeps[keep]) working.try_emplace(c->word);
  const auto unfixed = caption_bank::apply(input, bank, {}, style);
  const auto banked = caption_bank::apply(input, bank, working, style);

  for (const auto& [keep, list] : keeps) {
    CaptionSection& section = result.sections[keep];
    for (const Caption* c : list) section.ids.push_back(c->word);
    section.partial = touched.contains(keep) && !exact.contains(keep);
  }
  for (const caption_bank::Banked& b : unfixed)
    result.sections[b.caption.phrase].units.push_back({b.ids, b.caption.text});

  std::vector<Caption> out;
  std::vector<std::optional<std::string>> labels;
  for (const caption_bank::Banked& b : banked) {
    if (exact.contains(b.caption.phrase)) continue;
    auto text = fixed_text(b.caption, fixes, style);
    if (!text) continue;
    const auto pieces = vx_jobs::text::split_white(*text);
    const bool spans_from_here = fixes.spans.contains(b.caption.word);
    if ((pieces.size() < 2 && !spans_from_here) || !fixes.fixes.contains(b.caption.word)) {
      out.push_back(b.caption);
      out.back().text = std::move(*text);
      labels.push_back(b.heard);
      continue;
    }
    std::int64_t end = b.caption.end;
    if (auto span = fixes.spans.find(b.caption.word); span != fixes.spans.end())
      for (const Caption* c : keeps[b.caption.phrase])
        if (c->word == span->second) end = std::max(end, c->end);
    end = std::max(end, b.caption.start + 1);
    std::vector<std::string> texts(pieces.begin(), pieces.end());
    for (Caption& piece : spread(texts, b.caption.start, end)) {
      piece.phrase = b.caption.phrase;
      piece.word = b.caption.word;
      piece.spoken_start = b.caption.spoken_start + (piece.start - b.caption.start);
      out.push_back(std::move(piece));
      labels.push_back(b.heard);
    }
  }

  for (const auto& [keep, fix] : exact) {
    const auto& list = keeps[keep];
    const Caption& first = *list.front();
    const std::int64_t end = std::max(list.back()->end, first.start + 1);
    const auto pieces = caption_texts_of(fix->text, style);
    auto made = spread(pieces, first.start, end);
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i].word = list[i * list.size() / made.size()]->word;
      made[i].phrase = keep;
      made[i].spoken_start = first.spoken_start + (made[i].start - first.start);
      out.push_back(std::move(made[i]));
      labels.push_back(std::nullopt);
    }
  }

  std::vector<bool> removed(out.size(), false);
  std::vector<Caption> added;
  for (const auto& [key, line] : fixes.lines) {
    if (line.detached)
      detach_line(out, removed, added, key, line);
    else
      retime(out, removed, key, line);
  }

  std::vector<std::pair<Caption, std::optional<std::string>>> kept;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (!removed[k]) kept.emplace_back(std::move(out[k]), std::move(labels[k]));
  for (Caption& c : added) kept.emplace_back(std::move(c), std::nullopt);
  std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
    return std::pair(a.first.start, a.first.word) < std::pair(b.first.start, b.first.word);
  });
  for (auto& [c, label] : kept) {
    result.captions.push_back(std::move(c));
    result.labels.push_back(std::move(label));
  }

  for (auto& [keep, section] : result.sections) {
    std::vector<std::string> units;
    for (const Unit& u : section.units) units.push_back(u.text);
    section.text = joined(units);
    std::vector<std::string> shown;
    for (const Caption& c : result.captions)
      if (c.phrase == keep) shown.push_back(c.text);
    section.shown = joined(shown);
    section.edited = exact.contains(keep) || std::ranges::any_of(section.ids, [&](auto id) {
                       return fixes.fixes.contains(id);
                     });
  }
  return result;
}

}  // namespace vx_jobs::caption_fixes
