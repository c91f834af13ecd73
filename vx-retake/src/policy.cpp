#include "vx_retake/policy.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "regroup.hpp"
#include "vx_core/utf8.hpp"
#include "vx_retake/rules.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_retake::policy {

namespace {

constexpr std::uint32_t kOpenerPauseMs = 300;
constexpr std::uint32_t kSentencePauseMs = 500;
constexpr std::size_t kOpeningWords = 6;
constexpr double kRepeatWindowS = 20.0;
constexpr std::size_t kLeadingWords = 3;
constexpr double kSimilar = 0.6;

using Texts = std::vector<std::string>;

struct PolicyWork {
  std::span<const WordView> words;
  std::vector<Label> label;
  std::vector<std::string> note;
  Texts norm;
  std::vector<std::size_t> starts;

  std::size_t size() const { return words.size(); }
  void relabel(std::size_t k, Label l, std::string_view n) {
    label[k] = l;
    note[k] = std::string(n);
  }
  // (from, to) of every maximal run labelled `l`, to exclusive, on the labels
  // as they stand when the run is reached.
  template <typename F>
  void each_run(Label l, F&& f) {
    for (std::size_t a = 0; a < size();) {
      std::size_t b = a + 1;
      while (b < size() && label[b] == label[a]) ++b;
      if (label[a] == l) f(a, b);
      a = b;
    }
  }
  // The end (exclusive) of the sentence that begins at start index `s`.
  std::size_t sentence_end(std::size_t s) const {
    return s + 1 < starts.size() ? starts[s + 1] : size();
  }
  Texts non_empty(std::size_t from, std::size_t to, std::size_t most = SIZE_MAX) const {
    Texts out;
    for (std::size_t k = from; k < to && out.size() < most; ++k)
      if (!norm[k].empty()) out.push_back(norm[k]);
    return out;
  }
};

bool is_opener(std::string_view w) {
  return w == "ok" || w == "so" || w == "alright" || w == "okay";
}

bool ends_sentence_mark(std::string_view text) {
  const auto t = vx_core::utf8::trim(text);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?');
}

void opening(PolicyWork& w, bool trim_opening) {
  const std::size_t n = w.size();
  std::size_t f = 0;
  while (f < n && w.label[f] != Label::Content) ++f;
  std::size_t s = f;
  while (s > 0 && is_opener(w.norm[s - 1])) --s;
  if (s == n) return;
  std::size_t c = s;
  while (c < n && is_opener(w.norm[c])) ++c;
  if (c == s || c == n) return;
  if (trim_opening) {
    for (std::size_t k = s; k < c; ++k)
      if (w.label[k] == Label::Content)
        w.relabel(k, Label::PreRoll, "R2: opening okay/so trimmed for a stronger hook (setting)");
    return;
  }
  std::size_t q = s;
  for (std::size_t p = c; p-- > s;)
    if (w.words[p].pause_after_ms >= kOpenerPauseMs) {
      for (std::size_t k = s; k <= p; ++k)
        if (w.label[k] == Label::Content)
          w.relabel(k, Label::PreRoll,
                    fmt::format("R2: opening {} followed by a pause", w.norm[k]));
      q = p + 1;
      break;
    }
  if (q < c && w.label[c] == Label::Content)
    for (std::size_t k = q; k < c; ++k)
      if (w.label[k] != Label::Content)
        w.relabel(k, Label::Content, "R2: opening okay/so runs straight into the content");
}

void stutter_order(PolicyWork& w) {
  const std::size_t n = w.size();
  if (n < 2) return;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (w.norm[k].empty() || w.norm[k + 1] != w.norm[k] || w.label[k] != Label::Content) continue;
    if (w.label[k + 1] != Label::Stumble && w.label[k + 1] != Label::FalseStart) continue;
    if (k + 2 != n && w.label[k + 2] != Label::Content) continue;
    w.label[k] = w.label[k + 1];
    w.label[k + 1] = Label::Content;
    std::swap(w.note[k], w.note[k + 1]);
  }
}

void sentence_starts(PolicyWork& w) {
  for (std::size_t k = 0; k < w.size(); ++k)
    if (k == 0 || ends_sentence_mark(w.words[k - 1].text) ||
        w.words[k - 1].pause_after_ms >= kSentencePauseMs)
      w.starts.push_back(k);
}

bool says_again(const Texts& a, const Texts& b) {
  std::size_t lead = 0;
  while (lead < a.size() && lead < b.size() && a[lead] == b[lead]) ++lead;
  const std::size_t needed = std::min({kLeadingWords, a.size(), b.size()});
  return (lead >= 2 && lead >= needed) || rules::word_similarity(a, b) >= kSimilar;
}

void callbacks(PolicyWork& w) {
  w.each_run(Label::Retake, [&](std::size_t a, std::size_t b) {
    const auto first = std::lower_bound(w.starts.begin(), w.starts.end(), a);
    if (first == w.starts.end() || *first != a || !ends_sentence_mark(w.words[b - 1].text)) return;
    const Texts line = w.non_empty(a, b, kOpeningWords);
    if (line.size() < 2) return;
    const auto from = static_cast<std::size_t>(
        std::lower_bound(w.starts.begin(), w.starts.end(), b) - w.starts.begin());
    for (std::size_t s = from; s < w.starts.size(); ++s) {
      const std::size_t t = w.starts[s];
      if (w.words[t].start_s - w.words[a].start_s > kRepeatWindowS) continue;
      if (!says_again(line, w.non_empty(t, w.sentence_end(s), kOpeningWords))) continue;
      for (std::size_t u = from; u < s; ++u) {
        const std::size_t end = std::min(w.sentence_end(u), t);
        bool kept = false;
        for (std::size_t k = w.starts[u]; k < end; ++k) kept = kept || w.label[k] == Label::Content;
        if (!kept || rules::is_cue_stretch(w.non_empty(w.starts[u], end))) continue;
        for (std::size_t k = a; k < b; ++k)
          w.relabel(k, Label::Content, "R5: callback (complete line, other content between)");
        break;
      }
      return;
    }
  });
}

void visual_cuts(PolicyWork& w) {
  w.each_run(Label::Visual, [&](std::size_t a, std::size_t b) {
    for (std::size_t k = a; k < b; ++k)
      if (!w.words[k].visual.empty()) return;
    for (std::size_t k = a; k < b; ++k)
      w.relabel(k, Label::Content, "R7: kept, no visual event during these words");
  });
}

void repeated_cta(PolicyWork& w) {
  w.each_run(Label::RepeatedCta, [&](std::size_t a, std::size_t b) {
    const Texts cta = w.non_empty(a, b);
    for (std::size_t s = 0; s < w.starts.size(); ++s)
      if (w.starts[s] >= b && rules::repeats(cta, w.non_empty(w.starts[s], w.sentence_end(s))))
        return;
    for (std::size_t s = 0; s < w.starts.size(); ++s) {
      const std::size_t u = w.starts[s], end = w.sentence_end(s);
      if (end > a) break;
      bool all_kept = true;
      for (std::size_t k = u; k < end; ++k) all_kept = all_kept && w.label[k] == Label::Content;
      const Texts earlier = w.non_empty(u, end);
      if (!all_kept || !rules::repeats(earlier, cta) || !rules::repeats(cta, earlier)) continue;
      for (std::size_t k = u; k < end; ++k)
        w.relabel(k, Label::RepeatedCta,
                  "R5: an earlier copy of the call to action; the last one is kept");
      for (std::size_t k = a; k < b; ++k)
        w.relabel(k, Label::Content, "R5: the last call to action is kept");
      return;
    }
  });
}

}  // namespace

std::vector<Range> apply(std::span<const WordView> words, std::span<const Range> ranges,
                         bool trim_opening) {
  if (words.empty()) return {ranges.begin(), ranges.end()};
  PolicyWork w{words,
               std::vector<Label>(words.size(), Label::Content),
               std::vector<std::string>(words.size()),
               {},
               {}};
  const regroup::Positions positions(words);
  for (const auto& r : ranges)
    positions.each(r.first, r.last, [&](std::size_t k) { w.relabel(k, r.label, r.note); });
  w.norm.reserve(words.size());
  for (const auto& word : words) w.norm.push_back(vx_transcribe::words::normalize(word.text));

  opening(w, trim_opening);
  stutter_order(w);
  sentence_starts(w);
  callbacks(w);
  visual_cuts(w);
  repeated_cta(w);

  std::vector<Range> out;
  for (std::size_t k = 0; k < words.size(); ++k)
    regroup::extend(out, words[k].i, w.label[k], w.note[k]);
  return out;
}

}  // namespace vx_retake::policy
