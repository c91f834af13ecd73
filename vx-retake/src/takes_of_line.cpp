#include "takes_of_line.hpp"

#include <algorithm>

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

}  // namespace vx_retake::fallback_takes
