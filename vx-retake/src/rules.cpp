#include "vx_retake/rules.hpp"

#include <algorithm>

#include "rule_work.hpp"

#include "vx_retake/fallback_takes.hpp"
#include "vx_retake/voice.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_retake::rules {

namespace passes {

constexpr std::uint32_t kSentencePauseMs = 500;
constexpr std::uint32_t kPhrasePauseMs = 250;
constexpr std::uint32_t kRollPauseMs = 400;
constexpr double kStutterGapS = 0.25;
constexpr double kStutterShare = 0.6;

RuleWork::RuleWork(std::span<const WordView> w) : words(w) {
  const std::size_t n = w.size();
  token.reserve(n);
  for (const auto& word : w) token.push_back(vx_transcribe::words::normalize(word.text));
  filler.resize(n);
  sentence_start.resize(n);
  phrase_start.resize(n);
  label.assign(n, Label::Content);
  for (std::size_t k = 0; k < n; ++k) {
    filler[k] = w[k].is_filler || in(HESITATIONS, token[k]);
    if (k == 0) {
      sentence_start[k] = phrase_start[k] = true;
      continue;
    }
    const auto& before = w[k - 1];
    const bool ends =
        !before.text.empty() &&
        (before.text.back() == '.' || before.text.back() == '!' || before.text.back() == '?');
    sentence_start[k] = ends || before.pause_after_ms >= kSentencePauseMs;
    phrase_start[k] = sentence_start[k] || before.pause_after_ms >= kPhrasePauseMs || filler[k - 1];
  }
}

template <std::size_t N>
bool all_in(const std::array<std::string_view, N>& list, Stretch words) {
  return std::all_of(words.begin(), words.end(), [&](const auto& w) { return in(list, w); });
}

void pre_roll(RuleWork& w) {
  const std::size_t n = w.size();
  std::size_t p = 0;
  while (p < n && w.words[p].pause_after_ms < kRollPauseMs) ++p;
  if (p >= n || p + 1 == n) return;
  if (all_in(PRE_ROLL_WORDS, w.tokens(0, p + 1))) w.set(0, p + 1, Label::PreRoll);
}

void post_roll(RuleWork& w) {
  const std::size_t n = w.size();
  if (n < 2) return;
  for (std::size_t q = n - 1; q-- > 0;) {
    if (w.words[q].pause_after_ms < kRollPauseMs) continue;
    if (all_in(POST_ROLL_WORDS, w.tokens(q + 1, n))) w.set(q + 1, n, Label::PostRoll);
    return;
  }
}

void off_camera(RuleWork& w) {
  const std::size_t n = w.size();
  const auto main = voice::main_speaker(w.words);
  const auto& t = w.token;
  for (std::size_t k = 0; k < n;) {
    const bool cue = (k + 2 <= n && (t[k] == "ok" || t[k] == "okay") && t[k + 1] == "go") ||
                     (k + 3 <= n && ((t[k] == "from" && t[k + 1] == "the" && t[k + 2] == "top") ||
                                     (t[k] == "one" && t[k + 1] == "more" && t[k + 2] == "time")));
    const bool other = main && w.words[k].speaker && *w.words[k].speaker != *main;
    if (!cue && !other) {
      ++k;
      continue;
    }
    std::size_t j = k + 1;
    while (j < n && !(w.sentence_start[j] && (!main || w.words[j].speaker == main))) ++j;
    w.set(k, j, Label::OffCamera);
    k = j;
  }
}

void fillers(RuleWork& w) {
  for (std::size_t k = 0; k < w.size(); ++k)
    if (w.filler[k]) w.set(k, k + 1, Label::Filler);
}

void stutters(RuleWork& w) {
  for (std::size_t k = 0; k + 1 < w.size(); ++k) {
    const auto& a = w.words[k];
    const auto& b = w.words[k + 1];
    const auto& ta = w.token[k];
    const auto& tb = w.token[k + 1];
    const bool same = !ta.empty() && ta == tb;
    const bool close = b.start_s - a.end_s < kStutterGapS;
    bool stutter;
    if (a.text.ends_with('-') && !ta.empty())
      stutter = close && (same || tb.starts_with(ta));
    else
      stutter = close && same && (a.end_s - a.start_s) < kStutterShare * (b.end_s - b.start_s);
    if (stutter && !in(rules::EMPHASIS_WORDS, ta)) w.set(k, k + 1, Label::Stumble);
  }
}

void visual_reactions(RuleWork& w) {
  const std::size_t n = w.size();
  for (std::size_t k = 0; k < n;) {
    if (w.words[k].visual.empty()) {
      ++k;
      continue;
    }
    std::size_t j = k + 1;
    while (j < n && !w.words[j].visual.empty() && !w.sentence_start[j]) ++j;
    std::vector<std::string> said;
    for (std::size_t p = k; p < j; ++p)
      if (!w.token[p].empty()) said.push_back(w.token[p]);
    if (is_reaction_stretch(said)) w.set(k, j, Label::Visual);
    k = j;
  }
}

void cue_tails(RuleWork& w) {
  const std::size_t n = w.size();
  for (std::size_t r = 0; r < n;) {
    std::size_t e = r + 1;
    while (e < n && w.label[e] == w.label[r]) ++e;
    if (w.label[r] == Label::Retake) {
      for (std::size_t c = r + 1; c < e; ++c) {
        if (!is_cue_stretch(w.tokens(c, e))) continue;
        std::fill(w.label.begin() + static_cast<std::ptrdiff_t>(c),
                  w.label.begin() + static_cast<std::ptrdiff_t>(e), Label::Reaction);
        break;
      }
    }
    r = e;
  }
}

bool contains_phrase(Stretch words, std::span<const std::string_view> phrase) {
  if (phrase.size() > words.size()) return false;
  for (std::size_t k = 0; k + phrase.size() <= words.size(); ++k)
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(k)))
      return true;
  return false;
}

void repeated_ctas(RuleWork& w) {
  const auto sentences = w.sentences();
  for (const auto& phrase : CTA_PHRASES) {
    std::vector<std::pair<std::size_t, std::size_t>> with;
    for (auto [s, e] : sentences)
      if (contains_phrase(w.tokens(s, e + 1), phrase.view())) with.emplace_back(s, e);
    for (std::size_t k = 0; k + 1 < with.size(); ++k)
      w.set(with[k].first, with[k].second + 1, Label::RepeatedCta);
  }
}

std::vector<Range> rule_ranges(const RuleWork& w) {
  std::vector<Range> out;
  for (std::size_t k = 0; k < w.size(); ++k) {
    const auto i = w.words[k].i;
    if (!out.empty() && out.back().label == w.label[k] && std::uint64_t{out.back().last} + 1 == i) {
      out.back().last = i;
      continue;
    }
    out.push_back({i, i, w.label[k], "rules: " + std::string(label_name(w.label[k]))});
  }
  return out;
}

}  // namespace passes

std::vector<Range> rules(std::span<const WordView> words) {
  using namespace passes;
  RuleWork w(words);
  pre_roll(w);
  post_roll(w);
  off_camera(w);
  fillers(w);
  stutters(w);
  repeated_phrases(w);
  repeated_sentences(w);
  abandoned_lines(w);
  visual_reactions(w);
  cue_tails(w);
  repeated_ctas(w);
  auto ranges = rule_ranges(w);
  return fallback_takes::enforce_flagged(words, ranges).ranges;
}

}  // namespace vx_retake::rules
