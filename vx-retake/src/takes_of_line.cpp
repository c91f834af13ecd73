#include "takes_of_line.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "rule_work.hpp"
#include "unfinished_lines.hpp"
#include "vx_retake/rules.hpp"

#include <fmt/format.h>

namespace vx_retake::fallback_takes {

namespace {

constexpr std::size_t kShortestCompared = 4;
constexpr std::size_t kLastWordsChecked = 4;

constexpr std::string_view kEarlierTakeNote =
    "an earlier take of the same line (owner rule: keep the LAST take)";
constexpr std::string_view kBrokenLaterNote =
    "a broken later take (owner rule: keep the last complete take)";

struct KeptLine {
  std::vector<std::size_t> at;
  std::vector<std::string> words;
};

std::vector<KeptLine> kept_lines(const Frame& f) {
  std::vector<KeptLine> lines;
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (f.label(p) != Label::Content || f.norm(p).empty()) continue;
    bool joins = !lines.empty();
    for (std::size_t q = joins ? lines.back().at.back() : p; joins && q < p; ++q)
      joins = !f.ends_sentence(q) && !f.long_pause(q);
    if (!joins) lines.emplace_back();
    lines.back().at.push_back(p);
    lines.back().words.push_back(f.norm(p));
  }
  return lines;
}

bool near_copy_of(const KeptLine& b, const KeptLine& other) {
  const std::size_t m = matched_words(b.words, other.words);
  return m >= 1 && m + 2 >= b.words.size();
}

// The line's last words neither double a word nor cut one off before saying
// it whole.
bool clean_ending(const std::vector<std::string>& words) {
  const std::size_t from = words.size() > kLastWordsChecked ? words.size() - kLastWordsChecked : 0;
  for (std::size_t k = from; k + 1 < words.size(); ++k) {
    const auto& w = words[k];
    const auto& next = words[k + 1];
    if (w == next) return false;
    if (w.size() >= 3 && w.size() < next.size() && next.starts_with(w)) return false;
  }
  return true;
}

std::string line_text(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) out += (k ? " " : "") + words[k];
  return out;
}

constexpr std::size_t kGatherReachSlots = 40;
constexpr std::size_t kStartCheckedSlots = 3;
constexpr std::size_t kLastSpanSlots = 80;
constexpr std::size_t kLongestGapSlots = 8;
constexpr std::size_t kLongestRepeat = 3;

constexpr std::array<std::string_view, 4> kTakeLinkWords = {"so", "or", "and", "but"};

constexpr std::string_view kOtherTakeNote =
    "another take of the line (owner rule: keep only the last complete take)";
constexpr std::string_view kNoTakeNote =
    "no take of this line is complete (owner rule: cut every take)";
constexpr std::string_view kBetweenTakesNote = "a restart or reaction between takes";
constexpr std::string_view kKeptRestartNote = "a restart of the kept take";

using OpeningKey = std::array<std::string, 3>;

// The real words, whatever the rules labelled them; takes are counted in
// slots of this list.
struct TakeSlots {
  Frame& f;
  std::vector<std::size_t> at;

  std::vector<std::optional<OpeningKey>> keys;

  explicit TakeSlots(Frame& frame) : f(frame) {
    for (std::size_t p = 0; p < f.size(); ++p)
      if (f.real_word(p)) at.push_back(p);
    // Every slot's key is asked for by each take gathered before it.
    keys.reserve(at.size());
    for (std::size_t t = 0; t < at.size(); ++t) keys.push_back(key_at(t));
  }
  std::size_t size() const { return at.size(); }
  const std::string& word(std::size_t t) const { return f.norm(at[t]); }

  bool repeat_at(std::size_t t, std::size_t a) const {
    if (t + 2 * a > size()) return false;
    for (std::size_t k = 0; k < a; ++k)
      if (word(t + k) != word(t + a + k)) return false;
    return a != 1 || !rules::in(rules::EMPHASIS_WORDS, word(t));
  }
  std::size_t repeat_length(std::size_t t) const {
    for (std::size_t a = 1; a <= kLongestRepeat; ++a)
      if (repeat_at(t, a)) return a;
    return 0;
  }
  // The three words a take opens with, past a doubled opening and a
  // linking word.
  const std::optional<OpeningKey>& opening_key(std::size_t t) const { return keys[t]; }
  std::optional<OpeningKey> key_at(std::size_t t) const {
    std::size_t b = t + repeat_length(t);
    if (b + 3 < size() && rules::in(kTakeLinkWords, word(b))) {
      ++b;
      b += repeat_length(b);
    }
    if (b + 2 >= size()) return std::nullopt;
    return OpeningKey{word(b), word(b + 1), word(b + 2)};
  }
  bool take_start(std::size_t t) const {
    const std::size_t w = at[t];
    if (w == 0) return true;
    if (f.ends_sentence(w - 1) || f.long_pause(w - 1) || f.hesitation(w - 1)) return true;
    return f.label(w) != f.label(w - 1);
  }
  std::vector<std::string> words(std::size_t from, std::size_t to) const {
    std::vector<std::string> out;
    for (std::size_t t = from; t < to; ++t) out.push_back(word(t));
    return out;
  }
  bool complete_take(std::size_t from, std::size_t to) const {
    if (!f.ends_sentence(at[to - 1])) return false;
    for (std::size_t t = from; t < to; ++t)
      if (f.trails_off(at[t])) return false;
    if (has_stutter(words(from, to))) return false;
    return to >= size() || !f.take_reaction(at[to]);
  }
};

bool keys_match(const OpeningKey& a, const OpeningKey& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!words_match(a[k], b[k])) return false;
  return true;
}

struct TakeSpan {
  std::size_t from, to;  // slots, `to` exclusive
  std::vector<std::string> words;
};

// Takes opening with the same three words as the take at t, none further than
// 40 slots from the one before.
std::vector<std::size_t> gather_takes(const TakeSlots& s, std::size_t t, const OpeningKey& key) {
  std::vector<std::size_t> takes{t};
  for (std::size_t d = t + 1; d < s.size() && d <= takes.back() + kGatherReachSlots; ++d) {
    if (d < takes.back() + kStartCheckedSlots && !s.take_start(d)) continue;
    if (const auto& other = s.opening_key(d); other && keys_match(*other, key)) takes.push_back(d);
  }
  return takes;
}

std::vector<TakeSpan> take_spans(const TakeSlots& s, const std::vector<std::size_t>& takes) {
  std::vector<TakeSpan> spans;
  for (std::size_t k = 0; k < takes.size(); ++k) {
    const std::size_t from = takes[k];
    const std::size_t bound =
        std::min(k + 1 < takes.size() ? takes[k + 1] : from + kLastSpanSlots, s.size());
    std::size_t to = bound;
    for (std::size_t x = from + 1; x < bound; ++x) {
      const std::size_t before = s.at[x - 1];
      if ((s.f.ends_sentence(before) && !s.f.trimmed(before).ends_with("...")) ||
          s.f.take_reaction(s.at[x])) {
        to = x;
        break;
      }
    }
    spans.push_back({from, to, s.words(from, to)});
  }
  return spans;
}

// Drops the takes from the first one whose gap to the span before is longer
// than 8 slots or holds a word that is neither talk between takes nor a word
// of the takes.
void drop_far_takes(const TakeSlots& s, std::vector<TakeSpan>& spans) {
  auto of_takes = [&](const std::string& w) {
    return std::any_of(spans.begin(), spans.end(), [&](const TakeSpan& span) {
      return std::any_of(span.words.begin(), span.words.end(),
                         [&](const std::string& x) { return words_match(w, x); });
    });
  };
  for (std::size_t k = 1; k < spans.size(); ++k) {
    const std::size_t gap_from = spans[k - 1].to, gap_to = spans[k].from;
    bool fits = gap_to - gap_from <= kLongestGapSlots;
    for (std::size_t x = gap_from; fits && x < gap_to; ++x)
      fits = s.f.between_takes(s.at[x]) || of_takes(s.word(x));
    if (!fits) {
      spans.resize(k);
      return;
    }
  }
}

// Neighbouring spans that are clauses of one sentence, items of a list or
// the two halves of a correlative ("the more you film, the more you learn")
// are not takes of one line: the rules left them whole on purpose.
bool joined_as_one(const TakeSlots& s, const std::vector<TakeSpan>& spans) {
  for (std::size_t k = 1; k < spans.size(); ++k) {
    const auto& a = spans[k - 1];
    const auto& b = spans[k];
    if (coordinated(a.words, b.words)) return true;
    if (rules::passes::correlative_pair(s.words(a.from, b.to), 0, b.from - a.from)) return true;
    const auto last = s.f.trimmed(s.at[a.to - 1]);
    if ((last.ends_with(',') || last.ends_with(';')) && list_items(a.words, b.words)) return true;
  }
  return false;
}

bool alike_takes(const TakeSlots& s, const std::vector<TakeSpan>& spans, std::size_t longest) {
  const auto& l = spans[longest];
  const bool longest_complete = s.complete_take(l.from, l.to);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const auto& span = spans[k];
    if (10 * matched_words(span.words, l.words) < 6 * std::min(span.words.size(), l.words.size()))
      return false;
    if (k != longest && longest_complete && s.complete_take(span.from, span.to) &&
        !same_line(span.words, l.words))
      return false;
  }
  return true;
}

void set_label(Frame& f, std::size_t p, Label label, std::string_view note) {
  f.label(p) = label;
  f.note(p) = std::string(note);
}

// Words between two takes: talk between takes becomes a reaction, a
// hesitation a filler, anything else kept a retake.
void cut_between(Frame& f, std::size_t after, std::size_t before) {
  for (std::size_t p = after + 1; p < before; ++p) {
    const Label l = f.label(p);
    if (f.between_takes(p)) {
      if (l == Label::Content || l == Label::Retake || l == Label::Stumble)
        set_label(f, p, Label::Reaction, kBetweenTakesNote);
    } else if (f.hesitation(p)) {
      if (l == Label::Content) set_label(f, p, Label::Filler, kBetweenTakesNote);
    } else if (l == Label::Content) {
      set_label(f, p, Label::Retake, kBetweenTakesNote);
    }
  }
}

// The kept take is given back the few words the rules cut from it after its
// opening; when the rules cut most of it, it is kept from past a doubled
// opening, which is cut.
void restore_kept(TakeSlots& s, const TakeSpan& kept) {
  Frame& f = s.f;
  const std::size_t from = kept.from, to = kept.to;
  const auto cut_by_rules = [](Label l) { return l == Label::Retake || l == Label::Stumble; };
  const std::size_t m = std::min(to - 1, from + s.repeat_length(from));
  std::size_t run = m;
  while (run < to && f.label(s.at[run]) != Label::Content) ++run;
  if (run - m >= 1 && run - m <= 3)
    for (std::size_t x = m; x < run; ++x)
      if (const Label l = f.label(s.at[x]); cut_by_rules(l) || l == Label::Reaction)
        set_label(f, s.at[x], Label::Content, "");
  std::size_t cut = 0;
  for (std::size_t x = from; x < to; ++x) cut += cut_by_rules(f.label(s.at[x])) ? 1 : 0;
  if (to - from >= 2 * cut) return;
  for (std::size_t p = s.at[m]; p <= s.at[to - 1]; ++p)
    if (cut_by_rules(f.label(p))) set_label(f, p, Label::Content, "");
  for (std::size_t p = s.at[from]; p < s.at[m]; ++p)
    if (f.label(p) == Label::Content) set_label(f, p, Label::Retake, kKeptRestartNote);
}

std::string joined_words(std::span<const std::string> words) {
  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) out += (k ? " " : "") + words[k];
  return out;
}

}  // namespace

void earlier_and_broken_takes(Frame& f, Enforced& out) {
  const auto lines = kept_lines(f);
  std::size_t i = 0;
  while (i < lines.size()) {
    const auto& a = lines[i];
    if (a.words.size() < kShortestCompared) {
      ++i;
      continue;
    }
    std::optional<std::size_t> later, stop;
    for (std::size_t j = i + 1; j < lines.size() && !later && !stop; ++j) {
      const auto& b = lines[j];
      if (same_line(a.words, b.words)) {
        later = j;
        break;
      }
      const bool fillers_only =
          std::all_of(b.at.begin(), b.at.end(), [&](std::size_t p) { return f.hesitation(p); });
      if (f.ends_sentence(b.at.back())) {
        if (!fillers_only) stop = j;
        continue;
      }
      bool fragment = b.words.size() < a.words.size() && near_copy_of(b, a);
      for (std::size_t c = j + 1; !fragment && c < lines.size(); ++c)
        fragment = lines[c].words.size() > b.words.size() && near_copy_of(b, lines[c]);
      if (!fragment && !fillers_only) stop = j;
    }
    if (!later) {
      if (!stop) return;
      i = *stop;
      continue;
    }
    const auto& b = lines[*later];
    const auto r = f.next_real_word(b.at.back() + 1);
    const bool complete = 4 * b.at.size() >= 3 * a.words.size() && f.sounds_delivered(b.at) &&
                          clean_ending(b.words) && !(r && f.take_reaction(*r));
    if (complete) {
      for (std::size_t k = i; k < *later; ++k)
        for (auto p : lines[k].at) {
          f.label(p) = Label::Retake;
          f.note(p) = std::string(kEarlierTakeNote);
        }
      out.notes.push_back(fmt::format("cut the earlier take \"{}\", kept the last \"{}\"",
                                      line_text(a.words), line_text(b.words)));
      i = *later;
    } else {
      for (auto p : b.at) {
        f.label(p) = Label::Retake;
        f.note(p) = std::string(kBrokenLaterNote);
      }
      out.notes.push_back(fmt::format("cut the broken later take \"{}\", kept \"{}\"",
                                      line_text(b.words), line_text(a.words)));
      i = *later + 1;
    }
  }
}

void last_complete_takes(Frame& f, Enforced& out) {
  TakeSlots s(f);
  std::vector<bool> marked(s.size(), false);
  for (std::size_t t = 0; t < s.size(); ++t) {
    if (marked[t]) continue;
    const auto& key = s.opening_key(t);
    if (!key || !s.take_start(t)) continue;
    const auto takes = gather_takes(s, t, *key);
    if (takes.size() < 2) continue;
    auto spans = take_spans(s, takes);
    drop_far_takes(s, spans);
    if (spans.size() < 2 || joined_as_one(s, spans)) continue;
    std::size_t longest = 0;
    for (std::size_t k = 1; k < spans.size(); ++k)
      if (spans[k].to - spans[k].from > spans[longest].to - spans[longest].from) longest = k;
    if (!alike_takes(s, spans, longest)) continue;

    for (const auto& span : spans) marked[span.from] = true;
    std::vector<Label> before;
    before.reserve(f.size());
    for (std::size_t p = 0; p < f.size(); ++p) before.push_back(f.label(p));

    const std::size_t most = spans[longest].to - spans[longest].from;
    std::optional<std::size_t> chosen;
    for (std::size_t k = spans.size(); k-- > 0 && !chosen;) {
      const auto& span = spans[k];
      const std::span<const std::size_t> at(s.at.data() + span.from, span.to - span.from);
      if (s.complete_take(span.from, span.to) && f.sounds_delivered(at) &&
          4 * (span.to - span.from) >= 3 * most)
        chosen = k;
    }
    const std::string_view reason = chosen ? kOtherTakeNote : kNoTakeNote;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      if (chosen && k == *chosen) continue;
      for (std::size_t p = s.at[spans[k].from]; p <= s.at[spans[k].to - 1]; ++p)
        if (f.label(p) == Label::Content) set_label(f, p, Label::Retake, reason);
    }
    for (std::size_t k = 1; k < spans.size(); ++k)
      cut_between(f, s.at[spans[k - 1].to - 1], s.at[spans[k].from]);
    if (chosen) restore_kept(s, spans[*chosen]);
    if (!chosen || *chosen + 1 != spans.size()) cut_reaction_after(f, s.at, spans.back().to);

    bool changed = false;
    for (std::size_t p = 0; p < f.size() && !changed; ++p) changed = f.label(p) != before[p];
    if (!changed) continue;
    if (chosen)
      out.notes.push_back(fmt::format("kept the last complete take \"{}\" of {} takes",
                                      joined_words(spans[*chosen].words), spans.size()));
    else
      out.notes.push_back(fmt::format("cut all {} takes of \"{}\u2026\": none is complete",
                                      spans.size(), joined_words(*key)));
  }
}

}  // namespace vx_retake::fallback_takes
