#include "vx_retake/second_sign.hpp"

#include <algorithm>
#include <string>

#include "vx_retake/rules.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_retake::second_sign {

namespace {

constexpr std::size_t kLongCutSpan = 5;  // last position minus first position
constexpr std::size_t kFollowing = 40;
constexpr std::size_t kShortestWindow = 4;
constexpr std::size_t kLongestWindow = 6;
constexpr double kMatchedShare = 0.6;

using Texts = std::vector<std::string>;

struct SignWindow {
  std::size_t start;
  std::size_t length;
};

std::vector<SignWindow> sign_windows(const Texts& list) {
  std::vector<SignWindow> out;
  for (std::size_t p = 0; p + kShortestWindow <= list.size(); ++p)
    out.push_back({p, std::min(kLongestWindow, list.size() - p)});
  return out;
}

bool pair_stop(std::string_view word) {
  return rules::in(PAIR_STOP_WORDS, word);
}

// The window's first `k` entries that carry meaning; "number" always does.
Texts sign_content(const Texts& list, SignWindow w, std::size_t k) {
  Texts out;
  for (std::size_t j = w.start; j < w.start + k; ++j)
    if (list[j] == "number" || !pair_stop(list[j])) out.push_back(list[j]);
  return out;
}

bool windows_match(const Texts& xs, SignWindow x, const Texts& ys, SignWindow y) {
  const std::size_t k = std::min(x.length, y.length);
  const Texts a = sign_content(xs, x, k);
  Texts b = sign_content(ys, y, k);
  if (a.empty() || b.empty()) return false;
  const std::size_t larger = std::max(a.size(), b.size());
  std::size_t matched = 0;
  for (const auto& word : a) {
    auto found = std::find(b.begin(), b.end(), word);
    if (found == b.end()) continue;
    ++matched;
    b.erase(found);
  }
  return matched >= 2 &&
         static_cast<double>(matched) / static_cast<double>(larger) >= kMatchedShare;
}

bool has_second_sign(const Texts& cut, const Texts& joined) {
  const auto in_cut = sign_windows(cut);
  const auto in_joined = sign_windows(joined);
  for (const auto& x : in_cut)
    for (const auto& y : in_joined)
      if (windows_match(cut, x, joined, y)) return true;
  for (const auto& x : in_cut)
    for (const auto& y : in_cut)
      if (y.start >= x.start + x.length && windows_match(cut, x, cut, y)) return true;
  return false;
}

std::string kept_note(const Range& r, std::string_view why) {
  return std::string(kReason) + ": " + std::string(why) + " (was " +
         std::string(label_shown(r.label)) + ": " + r.note + ")";
}

}  // namespace

Applied apply(std::span<const WordView> words, std::span<const Range> ranges) {
  Applied out;
  if (words.empty()) {
    out.ranges.assign(ranges.begin(), ranges.end());
    return out;
  }
  const auto positions = word_positions(words);
  std::vector<std::string> normal;
  normal.reserve(words.size());
  for (const auto& w : words) normal.push_back(vx_transcribe::words::normalize(w.text));
  auto position = [&](std::uint32_t n) -> std::optional<std::size_t> {
    auto at = positions.find(n);
    if (at == positions.end()) return std::nullopt;
    return at->second;
  };

  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const Range& r = ranges[k];
    const bool examined =
        r.label == Label::Retake || r.label == Label::Stumble || r.label == Label::FalseStart;
    const auto a = position(r.first);
    const auto b = position(r.last);
    if (!examined || !a || !b || *b < *a || *b - *a < kLongCutSpan) {
      out.ranges.push_back(r);
      continue;
    }
    const Texts cut(normal.begin() + static_cast<std::ptrdiff_t>(*a),
                    normal.begin() + static_cast<std::ptrdiff_t>(*b) + 1);
    Texts following;
    for (std::size_t j = k + 1; j < ranges.size() && following.size() < kFollowing; ++j) {
      if (ranges[j].label != Label::Content) continue;
      const auto from = position(ranges[j].first);
      const auto to = position(ranges[j].last);
      if (!from || !to) continue;
      for (std::size_t p = *from; p <= *to && following.size() < kFollowing; ++p)
        if (!normal[p].empty()) following.push_back(normal[p]);
    }
    Texts joined(cut.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, cut.size())),
                 cut.end());
    joined.insert(joined.end(), following.begin(), following.end());

    if (has_second_sign(cut, joined)) {
      out.ranges.push_back(r);
      continue;
    }
    if (!following.empty() && following.front() == cut.back()) {
      const std::uint32_t before_last = words[*b - 1].i;
      out.ranges.push_back(
          {r.first, before_last, Label::Content, kept_note(r, "only its last word is said again")});
      out.ranges.push_back({r.last, r.last, r.label, r.note});
      out.flagged.push_back({r.first, before_last, std::string(kReason)});
      continue;
    }
    if (pair_stop(cut.back())) {
      out.ranges.push_back(r);
      continue;
    }
    out.ranges.push_back(
        {r.first, r.last, Label::Content, kept_note(r, "nothing after it says it again")});
    out.flagged.push_back({r.first, r.last, std::string(kReason)});
  }
  return out;
}

}  // namespace vx_retake::second_sign
