#include "vx_retake/last_take.hpp"

#include <algorithm>
#include <optional>

#include "regroup.hpp"
#include "vx_core/utf8.hpp"
#include "vx_retake/fallback_takes.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/voice.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_retake::last_take {

namespace {

constexpr std::uint32_t kSentencePauseMs = 250;
constexpr std::uint32_t kFragmentPauseMs = 450;
constexpr float kMutteredDb = -10.0f;
constexpr float kLoudDb = -6.0f;
constexpr std::size_t kLookAhead = 12;
constexpr std::size_t kRestartWords = 3;
constexpr std::size_t kOverlapRestart = 4;
constexpr std::size_t kShortestReply = 2, kLongestReply = 5;
constexpr std::size_t kLongestFragment = 3;

constexpr std::string_view kOtherSpeakerNote =
    "another speaker (owner rule: only the main on-camera speaker is kept)";
constexpr std::string_view kMutteredNote = "a muttered fragment, not a delivered line (owner rule)";

using Texts = std::vector<std::string>;

std::string_view trimmed_end(std::string_view text) {
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && vx_core::utf8::is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    if (!vx_core::utf8::is_white_space(vx_core::utf8::decode(text.substr(start)).c)) break;
    text = text.substr(0, start);
  }
  return text;
}

bool ends_with_mark(std::string_view text) {
  const auto t = trimmed_end(text);
  return t.ends_with('.') || t.ends_with('!') || t.ends_with('?') || t.ends_with("\u2026");
}

bool trails_off(std::string_view text) {
  const auto t = trimmed_end(text);
  return t.ends_with("...") || t.ends_with("\u2026");
}

struct TakeWork {
  std::span<const WordView> words;
  std::vector<Label> label;
  std::vector<std::string> note;
  Texts norm;
  std::vector<bool> earlier;
  std::vector<std::optional<std::uint32_t>> filled;
  std::optional<std::uint32_t> main;
  Enforced out;

  std::size_t size() const { return words.size(); }
  bool hesitation(std::size_t k) const {
    return norm[k].empty() || rules::in(rules::HESITATIONS, norm[k]);
  }
  bool other_speaker(std::size_t k) const { return main && filled[k] && *filled[k] != *main; }
  bool ends_sentence(std::size_t k) const {
    return ends_with_mark(words[k].text) || words[k].pause_after_ms >= kSentencePauseMs;
  }
  bool muttered(std::size_t k) const {
    return words[k].level_db && *words[k].level_db <= kMutteredDb;
  }
  void note_over(std::string_view opening, const std::vector<std::size_t>& at,
                 std::string_view ending) {
    std::string line = std::string(opening) + "\"";
    for (std::size_t j = 0; j < at.size(); ++j) line += (j ? " " : "") + norm[at[j]];
    out.notes.push_back(line + "\"" + std::string(ending));
  }
};

// Two overlapping neighbours heard as one word twice (a cross-talk echo).
bool look_alike(std::string_view a, std::string_view b) {
  const auto has_digit = [](std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (has_digit(a) || has_digit(b)) return true;
  if (vx_core::utf8::count(a) < 2 || vx_core::utf8::count(b) < 2) return a == b;
  return a.substr(0, vx_core::utf8::prefix(a, 2)) == b.substr(0, vx_core::utf8::prefix(b, 2));
}

bool is_delivered(const TakeWork& w, std::size_t k) {
  if (w.hesitation(k) || w.other_speaker(k) || w.muttered(k)) return false;
  if (w.words[k].speaker) return true;
  const auto& word = w.words[k];
  for (std::size_t n : {k - 1, k + 1}) {
    if (n >= w.size()) continue;  // k - 1 wraps past the start
    const auto& other = w.words[n];
    if (other.start_s < word.end_s && word.start_s < other.end_s &&
        look_alike(w.norm[n], w.norm[k]))
      return false;
  }
  return true;
}

std::size_t common_subsequence(std::span<const std::string> a, std::span<const std::string> b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (const auto& x : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::size_t up = row[j + 1];
      row[j + 1] = x == b[j] ? diagonal + 1 : std::max(row[j], up);
      diagonal = up;
    }
  }
  return row[b.size()];
}

bool cut_in_group(Label l) {
  return l == Label::Retake || l == Label::Stumble || l == Label::Filler || l == Label::OffCamera ||
         l == Label::FalseStart;
}

void finished_sentences(TakeWork& w) {
  const std::size_t n = w.size();
  for (std::size_t from = 0; from < n;) {
    std::size_t to = from;
    while (to + 1 < n && !ends_with_mark(w.words[to].text)) ++to;
    std::vector<std::size_t> d;
    for (std::size_t k = from; k <= to; ++k)
      if (is_delivered(w, k)) d.push_back(k);
    Texts delivered;
    for (auto k : d) delivered.push_back(w.norm[k]);
    const auto last = trimmed_end(w.words[to].text);
    const bool finished = (last.ends_with('.') || last.ends_with('!') || last.ends_with('?')) &&
                          !trails_off(last) && !d.empty() &&
                          !fallback_takes::ends_dangling(delivered);
    const auto kept = static_cast<std::size_t>(std::count_if(
        d.begin(), d.end(), [&](std::size_t k) { return w.label[k] == Label::Content; }));
    if (finished && kept > 0 && kept < d.size()) {
      std::vector<std::vector<std::size_t>> groups(1);
      for (auto k : d) {
        if (!w.earlier[k] && cut_in_group(w.label[k]))
          groups.back().push_back(k);
        else if (!groups.back().empty())
          groups.emplace_back();
      }
      std::vector<std::size_t> put_back;
      for (auto group : groups) {
        if (group.empty()) continue;
        Texts g;
        for (auto k : group) g.push_back(w.norm[k]);
        Texts a;
        for (std::size_t k = group.back() + 1; k < n && k <= group.back() + kLookAhead; ++k)
          if (w.label[k] == Label::Content && !w.hesitation(k)) a.push_back(w.norm[k]);
        auto goes_on = [&](std::size_t h) {
          if (a.empty()) return false;
          if (std::find(a.begin(), a.begin() + std::min(kRestartWords, a.size()), g[h]) !=
              a.begin() + std::min(kRestartWords, a.size()))
            return true;
          if (g.size() - h < 2 || a.size() < 2) return false;
          for (std::size_t j = 0; j + 1 < a.size(); ++j)
            if (a[j] == g[h] && a[j + 1] == g[h + 1]) return true;
          return false;
        };
        bool on = goes_on(0);
        const std::size_t first_size = group.size();
        const std::size_t after_group = group.back() + 1;
        if (g.size() >= 2) {
          for (std::size_t k = g.size() - 1; k >= 1; --k) {
            if (g[k] != g[0]) continue;
            const std::string* next =
                k + 1 < g.size() ? &g[k + 1] : (a.empty() ? nullptr : &a.front());
            bool restart = next && *next == g[1];
            if (!restart && k >= kOverlapRestart) {
              const auto inner = std::span<const std::string>(g).subspan(1, k - 1);
              const auto ahead = std::span<const std::string>(a).first(std::min(k + 1, a.size()));
              restart = 2 * common_subsequence(inner, ahead) >= k - 1;
            }
            if (!restart) continue;
            group.erase(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(k));
            on = goes_on(k);
            break;
          }
        }
        if (first_size == 1 && rules::in(rules::EMPHASIS_WORDS, g[0]) && !a.empty() &&
            a.front() == g[0] && after_group < n && w.label[after_group] == Label::Content) {
          if (!trails_off(w.words[group[0]].text)) {
            w.label[group[0]] = Label::Content;
            w.note[group[0]].clear();
            put_back.push_back(group[0]);
          }
          continue;
        }
        if (on) continue;
        for (auto k : group) {
          w.label[k] = Label::Content;
          w.note[k].clear();
          put_back.push_back(k);
        }
      }
      if (!put_back.empty()) {
        w.out.flagged.push_back({w.words[from].i, w.words[to].i,
                                 "check: part of this finished sentence was cut; kept whole"});
        w.note_over("kept ", put_back, ": a finished sentence is never cut partway");
      }
    }
    from = to + 1;
  }
}

void speaker_runs(TakeWork& w, const std::vector<std::size_t>& spoken) {
  if (!w.main) return;
  for (std::size_t e = 0; e < spoken.size();) {
    if (!w.other_speaker(spoken[e])) {
      ++e;
      continue;
    }
    std::size_t end = e;
    while (end < spoken.size() && w.other_speaker(spoken[end])) ++end;
    const std::vector<std::size_t> run(spoken.begin() + static_cast<std::ptrdiff_t>(e),
                                       spoken.begin() + static_cast<std::ptrdiff_t>(end));
    const bool self_contained = (e == 0 || w.ends_sentence(spoken[e - 1])) &&
                                (w.ends_sentence(run.back()) || end == spoken.size());
    std::vector<float> levels;
    for (auto k : run)
      if (w.words[k].level_db) levels.push_back(*w.words[k].level_db);
    const auto median = voice::median(levels);
    const bool loud = median && *median >= kLoudDb;
    const bool after_main_line = e > 0 && !w.other_speaker(spoken[e - 1]) &&
                                 w.label[spoken[e - 1]] == Label::Content &&
                                 w.ends_sentence(spoken[e - 1]);
    const auto first_i = w.words[run.front()].i, last_i = w.words[run.back()].i;
    if (after_main_line && self_contained && loud && run.size() >= kShortestReply &&
        run.size() <= kLongestReply) {
      for (auto k : run)
        if (w.label[k] == Label::Content || w.label[k] == Label::OffCamera) {
          w.label[k] = Label::Content;
          w.note[k].clear();
        }
      w.out.flagged.push_back(
          {first_i, last_i,
           "check: diarized as another speaker, but as loud as the main speaker right after "
           "their line; kept"});
      w.note_over("kept ", run,
                  ": another speaker by diarization, but as loud as the main speaker right after "
                  "their line");
    } else if (run.size() >= 2 || self_contained) {
      std::vector<std::size_t> kept;
      for (auto k : run)
        if (w.label[k] == Label::Content) kept.push_back(k);
      if (!kept.empty()) {
        for (auto k : kept) {
          w.label[k] = Label::OffCamera;
          w.note[k] = std::string(kOtherSpeakerNote);
        }
        if (run.size() == 1 || loud)
          w.out.flagged.push_back({w.words[kept.front()].i, w.words[kept.back()].i,
                                   "check: another speaker by diarization, but it sounds like the "
                                   "main speaker"});
        w.note_over("cut another speaker's words ", kept, "");
      }
    }
    e = end;
  }
}

void mutter_fragments(TakeWork& w, const std::vector<std::size_t>& spoken) {
  for (std::size_t e = 0; e < spoken.size();) {
    std::size_t end = e;
    while (end + 1 < spoken.size() && w.words[spoken[end]].pause_after_ms < kFragmentPauseMs) ++end;
    std::vector<std::size_t> f;
    for (std::size_t j = e; j <= end; ++j)
      if (!w.hesitation(spoken[j])) f.push_back(spoken[j]);
    const bool cut = !f.empty() && f.size() <= kLongestFragment &&
                     std::any_of(f.begin(), f.end(), [&](auto k) { return w.muttered(k); }) &&
                     std::none_of(f.begin(), f.end(), [&](auto k) { return w.other_speaker(k); });
    if (cut) {
      std::vector<std::size_t> kept;
      for (auto k : f)
        if (w.label[k] == Label::Content) kept.push_back(k);
      for (auto k : kept) {
        w.label[k] = Label::OffCamera;
        w.note[k] = std::string(kMutteredNote);
      }
      if (!kept.empty()) {
        w.out.flagged.push_back({w.words[kept.front()].i, w.words[kept.back()].i,
                                 "check: a short fragment with a muttered word, cut"});
        w.note_over("cut the muttered fragment ", kept, "");
      }
    }
    e = end + 1;
  }
}

}  // namespace

Enforced enforce_with_takes(std::span<const WordView> words, std::span<const Range> ranges,
                            std::span<const TakeLine> takes) {
  TakeWork w{words,
             std::vector<Label>(words.size(), Label::Content),
             std::vector<std::string>(words.size()),
             {},
             std::vector<bool>(words.size()),
             voice::filled_speakers(words),
             voice::main_speaker(words),
             {}};
  if (words.empty()) return {};
  const regroup::Positions positions(words);
  for (const auto& r : ranges)
    positions.each(r.first, r.last, [&](std::size_t k) {
      w.label[k] = r.label;
      w.note[k] = r.note;
    });
  w.norm.reserve(words.size());
  for (const auto& word : words) w.norm.push_back(vx_transcribe::words::normalize(word.text));
  for (const auto& line : takes) {
    if (line.unsure) continue;
    for (const auto& attempt : line.attempts)
      if (attempt.kind != "last complete")
        positions.each(attempt.first, attempt.last, [&](std::size_t k) { w.earlier[k] = true; });
  }

  finished_sentences(w);
  std::vector<std::size_t> spoken;
  for (std::size_t k = 0; k < words.size(); ++k)
    if (!w.norm[k].empty()) spoken.push_back(k);
  speaker_runs(w, spoken);
  mutter_fragments(w, spoken);

  for (std::size_t k = 0; k < words.size(); ++k)
    regroup::extend(w.out.ranges, words[k].i, w.label[k], w.note[k]);
  return std::move(w.out);
}

}  // namespace vx_retake::last_take
