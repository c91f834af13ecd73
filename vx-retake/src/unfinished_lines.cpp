#include "unfinished_lines.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include <fmt/format.h>

#include "vx_core/utf8.hpp"
#include "vx_retake/rules.hpp"

namespace vx_retake::fallback_takes {

namespace {

constexpr std::size_t kReactionReachSlots = 8;
constexpr std::size_t kRestartLongest = 5;
constexpr std::size_t kUnfinishedFewest = 3;

constexpr std::string_view kUnfinishedNote =
    "an unfinished line (owner rule: lines never finished are cut)";
constexpr std::string_view kRestartNote =
    "a restart of the line's opening (owner rule: the broken fragment is cut)";

// The text, past any leading marks, begins with a lower-case letter.
bool lower_case_start(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto d = vx_core::utf8::decode(text.substr(at));
    const auto c = static_cast<UChar32>(d.c);
    if (u_isalpha(c) || u_isdigit(c))
      return (c >= 'a' && c <= 'z') || (c > 0xA9 && u_hasBinaryProperty(c, UCHAR_LOWERCASE));
    at += d.len;
  }
  return false;
}

std::string restart_texts(const Frame& f, std::span<const std::size_t> at) {
  std::string out;
  for (std::size_t k = 0; k < at.size(); ++k) out += (k ? " " : "") + f.word(at[k]).text;
  return out;
}

}  // namespace

void cut_reaction_after(Frame& f, std::span<const std::size_t> at, std::size_t k) {
  if (k >= at.size() || !f.take_reaction(at[k])) return;
  const std::size_t reach = std::min(at.size(), k + kReactionReachSlots);
  bool first = true;
  for (std::size_t d = k; d < k + kReactionReachSlots;) {
    std::size_t i = d;
    while (i < reach && !f.ends_sentence(at[i]) && !f.long_pause(at[i])) ++i;
    const std::size_t l = std::min(i, at.size() - 1);
    std::size_t taken_end = d;  // exclusive
    while (taken_end <= l && f.between_takes(at[taken_end])) ++taken_end;
    const bool whole = taken_end > l;
    if (!whole && !first) return;
    for (std::size_t j = d; j < taken_end; ++j) {
      auto& label = f.label(at[j]);
      if (label == Label::Content || label == Label::Retake || label == Label::Stumble) {
        label = Label::Reaction;
        f.note(at[j]) = "a reaction after an abandoned take";
      }
    }
    first = false;
    if (!whole || l + 1 >= at.size()) return;
    d = l + 1;
  }
}

void unfinished_lines(Frame& f, Enforced& out) {
  std::vector<std::size_t> real;
  for (std::size_t p = 0; p < f.size(); ++p)
    if (f.real_word(p)) real.push_back(p);
  std::size_t g = 0;
  for (std::size_t p = 0; p < f.size(); ++p) {
    if (f.ends_sentence(p) && !f.trails_off(p)) {
      g = p + 1;
      continue;
    }
    const auto r = f.next_real_word(p + 1);
    const bool reaction = r && f.take_reaction(*r);
    const bool unfinished = (!r && f.trails_off(p)) || reaction ||
                            (r && f.trails_off(p) && !rules::in(CONNECTIVES, f.norm(*r)) &&
                             !lower_case_start(f.word(*r).text) && f.long_pause(p));
    if (!unfinished) continue;
    std::vector<std::size_t> line;
    for (std::size_t q = g; q <= p; ++q)
      if (f.real_word(q)) line.push_back(q);
    const bool some_kept = std::any_of(line.begin(), line.end(),
                                       [&](std::size_t q) { return f.label(q) == Label::Content; });
    if (line.size() >= kUnfinishedFewest && some_kept) {
      for (std::size_t q = g; q <= p; ++q)
        if (f.label(q) == Label::Content) {
          f.label(q) = Label::Stumble;
          f.note(q) = std::string(kUnfinishedNote);
        }
      out.notes.push_back(fmt::format("cut the unfinished line \"{}\"", restart_texts(f, line)));
      if (reaction)
        cut_reaction_after(f, real,
                           static_cast<std::size_t>(std::lower_bound(real.begin(), real.end(), *r) -
                                                    real.begin()));
    }
    g = p + 1;
  }
}

void restarted_openings(Frame& f, Enforced& out) {
  std::vector<std::size_t> k_pos;
  for (std::size_t p = 0; p < f.size(); ++p)
    if (f.real_word(p)) k_pos.push_back(p);
  const auto& K = k_pos;
  auto runs_on = [&](std::size_t from, std::size_t to) {  // indices, inclusive
    for (std::size_t j = from; j <= to; ++j)
      if (f.ends_line(K[j])) return false;
    return true;
  };
  for (std::size_t a = 0; a < K.size();) {
    if (a > 0 && !f.ends_line(K[a - 1])) {
      ++a;
      continue;
    }
    std::optional<std::size_t> accepted;
    for (std::size_t size = 1; size <= kRestartLongest; ++size) {
      if (K.size() < a + 2 * size + 2) break;
      const std::size_t y = a + size;
      const bool apart = f.ends_line(K[y - 1]) && (size == 1 || runs_on(a, y - 2));
      if (!apart && !(size >= 2 && runs_on(a, a + 2 * size - 2))) continue;
      std::vector<std::string> fragment;
      bool again = true;
      for (std::size_t j = 0; j < size; ++j) {
        fragment.push_back(f.norm(K[a + j]));
        again = again && f.norm(K[y + j]) == f.norm(K[a + j]);
      }
      if (!again || !runs_on(y, y + size)) continue;
      if (size == 1 && rules::in(rules::EMPHASIS_WORDS, fragment.front())) continue;
      if (!ends_dangling(fragment)) continue;
      bool all_kept = true;
      for (std::size_t j = a; j <= y; ++j) all_kept = all_kept && f.label(K[j]) == Label::Content;
      if (!all_kept) break;
      accepted = size;
      break;
    }
    if (!accepted) {
      ++a;
      continue;
    }
    const std::size_t y = a + *accepted;
    for (std::size_t p = K[a]; p <= K[y - 1]; ++p)
      if (f.label(p) == Label::Content) {
        f.label(p) = Label::Stumble;
        f.note(p) = std::string(kRestartNote);
      }
    out.notes.push_back(
        fmt::format("cut the restart \"{}\" before its full version",
                    restart_texts(f, std::span<const std::size_t>(K).subspan(a, *accepted))));
    a = y;
  }
}

}  // namespace vx_retake::fallback_takes
