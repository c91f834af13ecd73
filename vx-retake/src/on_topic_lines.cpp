#include "on_topic_lines.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace vx_retake::fallback_takes {

namespace {

constexpr std::size_t kFewestLineWords = 3;
constexpr std::size_t kFinishedLater = 4;
constexpr std::size_t kLaterSpan = 3;

bool holds_call_to_action(const std::vector<std::string>& words) {
  for (const auto& phrase : rules::CTA_PHRASES) {
    const auto p = phrase.view();
    for (std::size_t k = 0; k + p.size() <= words.size(); ++k)
      if (std::equal(p.begin(), p.end(), words.begin() + static_cast<std::ptrdiff_t>(k)))
        return true;
  }
  return false;
}

std::vector<std::size_t> real_in(const Frame& f, std::size_t s, std::size_t e) {
  std::vector<std::size_t> out;
  for (std::size_t p = s; p <= e; ++p)
    if (f.real_word(p)) out.push_back(p);
  return out;
}

std::vector<std::string> topic_texts(const Frame& f, std::span<const std::size_t> at) {
  std::vector<std::string> out;
  for (auto p : at) out.push_back(f.norm(p));
  return out;
}

bool candidate_line(Frame& f, std::size_t s, std::size_t e) {
  const auto real = real_in(f, s, e);
  const auto texts = topic_texts(f, real);
  if (holds_call_to_action(texts) || real.size() < kFewestLineWords) return false;
  if (!std::all_of(real.begin(), real.end(),
                   [&](std::size_t p) { return f.label(p) == Label::Retake; }))
    return false;
  if (!f.ends_sentence(e) ||
      std::any_of(real.begin(), real.end(), [&](std::size_t p) { return f.trails_off(p); }))
    return false;
  if (has_stutter(texts) ||
      std::any_of(real.begin(), real.end(), [&](std::size_t p) { return f.take_reaction(p); }))
    return false;
  if (auto r = f.next_real_word(e + 1); r && f.take_reaction(*r)) return false;
  return f.sounds_delivered(real);
}

}  // namespace

void on_topic_lines(Frame& f, Enforced& out) {
  const auto& sentences = f.sentences();
  std::vector<std::string> kept_topics;
  {
    std::vector<std::string> kept;
    for (std::size_t p = 0; p < f.size(); ++p)
      if (f.real_word(p) && f.label(p) == Label::Content) kept.push_back(f.norm(p));
    kept_topics = topic_words(kept);
  }
  for (std::size_t k = 0; k < sentences.size();) {
    if (!candidate_line(f, sentences[k].first, sentences[k].second)) {
      ++k;
      continue;
    }
    std::size_t last = k;
    while (last + 1 < sentences.size() &&
           candidate_line(f, sentences[last + 1].first, sentences[last + 1].second))
      ++last;
    const std::size_t g = last + 1;
    const std::size_t s = sentences[k].first, e = sentences[last].second;
    k = g;

    const auto line = topic_texts(f, real_in(f, s, e));
    const auto topics = topic_words(line);
    const auto r = f.next_real_word(e + 1);
    const bool reaction_after = r && (f.take_reaction(*r) || (f.main_speaker() && f.speaker(*r) &&
                                                              *f.speaker(*r) != *f.main_speaker()));
    const std::set<std::string> distinct(topics.begin(), topics.end());
    const auto on_topic = static_cast<std::size_t>(
        std::count_if(distinct.begin(), distinct.end(), [&](const std::string& t) {
          return std::any_of(kept_topics.begin(), kept_topics.end(),
                             [&](const std::string& kt) { return words_match(kt, t); });
        }));
    bool later_take = false;
    for (std::size_t j = g; j < sentences.size() && !later_take; ++j) {
      const auto real = real_in(f, sentences[j].first, sentences[j].second);
      const auto said = topic_texts(f, real);
      std::vector<std::string> around;
      for (std::size_t q = j; q < std::min(sentences.size(), j + kLaterSpan); ++q) {
        const auto more = topic_texts(f, real_in(f, sentences[q].first, sentences[q].second));
        around.insert(around.end(), more.begin(), more.end());
      }
      const bool prefix =
          said.size() >= line.size() && std::equal(line.begin(), line.end(), said.begin());
      later_take =
          same_line(line, said) || prefix ||
          (topics.size() >= 3 && 2 * matched_words(topics, topic_words(around)) >= topics.size());
      if (later_take) break;
      const bool finished_kept =
          real.size() >= kFinishedLater && f.ends_sentence(sentences[j].second) &&
          std::all_of(real.begin(), real.end(),
                      [&](std::size_t p) { return f.label(p) == Label::Content; });
      if (finished_kept) break;
    }
    const std::size_t needed = topics.size() > 2 ? 2 : 1;
    if (reaction_after || later_take || topics.empty() || on_topic < needed) continue;
    for (std::size_t p = s; p <= e; ++p)
      if (f.label(p) == Label::Retake) {
        f.label(p) = Label::Content;
        f.note(p).clear();
      }
    std::string text;
    for (std::size_t q = 0; q < line.size(); ++q) text += (q ? " " : "") + line[q];
    out.notes.push_back(fmt::format(
        "kept \"{}\": complete on-topic lines with no later take are not a retake", text));
  }
}

}  // namespace vx_retake::fallback_takes
