#include "parts_of_lines.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vx_retake::fallback_takes {

namespace {

constexpr std::size_t kDeliveryAfter = 3;
constexpr std::size_t kLaterSentences = 3;
constexpr std::size_t kShortRestart = 4;
constexpr std::size_t kHangingPiece = 6;

std::vector<std::string> norms_at(const Frame& f, std::span<const std::size_t> at) {
  std::vector<std::string> out;
  for (auto p : at) out.push_back(f.norm(p));
  return out;
}

std::string words_joined(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) out += (k ? " " : "") + words[k];
  return out;
}

bool any_words_match(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (words_match(x, y)) return true;
  return false;
}

bool statement_mark(std::string_view t) {
  return t.ends_with('.') || t.ends_with('!') || t.ends_with('?') || t.ends_with("\u2026");
}

}  // namespace

bool opening_pair_match(Stretch a, Stretch b) {
  return a.size() >= 2 && b.size() >= 2 && words_match(a[0], b[0]) && words_match(a[1], b[1]);
}

void carried_openings(Frame& f, Enforced& out) {
  const auto& sentences = f.sentences();
  for (std::size_t si = 0; si < sentences.size(); ++si) {
    const auto [s, e] = sentences[si];
    std::vector<std::size_t> real;
    for (std::size_t p = s; p <= e; ++p)
      if (f.real_word(p)) real.push_back(p);
    std::size_t h = 0;
    while (h < real.size() && f.label(real[h]) != Label::Content) ++h;
    if (h < 2 || h >= real.size() || !f.ends_sentence(e)) continue;
    const bool opening_cut = std::all_of(
        real.begin(), real.begin() + static_cast<long>(h),
        [&](std::size_t p) { return f.label(p) == Label::Retake || f.label(p) == Label::Stumble; });
    const bool rest_kept = std::all_of(real.begin() + static_cast<long>(h), real.end(),
                                       [&](std::size_t p) { return f.label(p) == Label::Content; });
    if (!opening_cut || !rest_kept) continue;
    const std::span<const std::size_t> opening(real.data(), h);
    const std::span<const std::size_t> rest(real.data() + h, real.size() - h);
    const auto c = norms_at(f, opening);
    const auto k = norms_at(f, rest);
    const auto ct = topic_words(c);
    const auto kt = topic_words(k);
    const bool restart = words_match(c.front(), k.front()) || any_words_match(ct, kt);
    const bool joined_on = rules::in(CONNECTIVES, k.front());
    const bool broken = ends_dangling(c) || has_stutter(c) ||
                        std::any_of(opening.begin(), opening.end(), [&](std::size_t p) {
                          return f.take_reaction(p) || f.trails_off(p);
                        });
    const bool delivered = f.sounds_delivered(opening) && f.sounds_delivered(rest);
    bool retaken = false;
    for (std::size_t later = si + 1; !ct.empty() && !retaken && later < sentences.size(); ++later) {
      std::vector<std::string> said;
      for (std::size_t j = later; j < std::min(sentences.size(), later + kLaterSentences); ++j)
        for (std::size_t p = sentences[j].first; p <= sentences[j].second; ++p)
          if (f.real_word(p)) said.push_back(f.norm(p));
      retaken = 2 * matched_words(ct, topic_words(said)) >= ct.size();
    }
    if (!joined_on || !delivered || restart || broken || retaken) continue;
    for (std::size_t p = real.front(); p < rest.front(); ++p) {
      if (f.real_word(p)) {
        f.label(p) = Label::Content;
        f.note(p).clear();
      } else if (f.label(p) != Label::Content) {
        f.label(p) = Label::Filler;
        f.note(p) = "a hesitation inside a kept line";
      }
    }
    out.flagged.push_back(
        {f.word(s).i, f.word(e).i, "check: part of this finished line was cut; kept whole"});
    out.notes.push_back(fmt::format(
        "kept \"{}\": the kept rest of the sentence carries it on, and nothing retakes it",
        words_joined(c)));
  }
}

void last_words_gone_on(Frame& f, Enforced& out) {
  const std::size_t n = f.size();
  auto in_run = [&](std::size_t p) {
    const auto l = f.label(p);
    return l == Label::Retake || l == Label::Stumble || l == Label::OffCamera ||
           l == Label::Reaction;
  };
  for (std::size_t p = 0; p < n;) {
    if (!in_run(p)) {
      ++p;
      continue;
    }
    std::size_t e = p;
    while (e < n && in_run(e)) ++e;
    const std::size_t start = p;
    p = e;
    if (e >= n || f.label(e) != Label::Content) continue;
    std::optional<std::size_t> h;
    for (std::size_t q = e; q-- > start;)
      if (f.real_word(q)) {
        h = q;
        break;
      }
    if (!h || *h == start || f.ends_sentence(*h) || f.long_pause(*h)) continue;
    std::optional<std::size_t> v;
    for (std::size_t q = *h; q-- > start;)
      if (f.real_word(q)) {
        v = q;
        break;
      }
    if (!v || f.norm(*v) != f.norm(*h)) continue;
    std::vector<std::size_t> d = {*h};
    for (std::size_t q = e; q < n && d.size() < 1 + kDeliveryAfter; ++q)
      if (!f.norm(q).empty()) d.push_back(q);
    if (!f.sounds_delivered(d)) continue;
    f.label(*h) = Label::Content;
    f.note(*h).clear();
    out.notes.push_back(
        fmt::format("kept the last \"{}\": the line goes on from it", f.word(*h).text));
  }
}

void whole_finished_lines(Frame& f, Enforced& out) {
  const std::size_t n = f.size();
  for (std::size_t s = 0; s < n;) {
    std::size_t e = s;
    while (e < n && !statement_mark(f.trimmed(e))) ++e;
    if (e >= n) return;
    const std::size_t next = e + 1;
    std::vector<std::size_t> real, kept;
    for (std::size_t p = s; p <= e; ++p)
      if (f.real_word(p)) {
        real.push_back(p);
        if (f.label(p) == Label::Content) kept.push_back(p);
      }
    if (kept.empty() || kept.size() >= real.size() || !f.finished_line(s, e) ||
        !f.sounds_delivered(kept)) {
      s = next;
      continue;
    }
    bool any_back = false;
    for (std::size_t a = 0; a < real.size();) {
      if (f.label(real[a]) == Label::Content) {
        ++a;
        continue;
      }
      std::size_t b = a;
      while (b < real.size() && f.label(real[b]) != Label::Content) ++b;
      const std::span<const std::size_t> run(real.data() + a, b - a);
      const auto u = norms_at(f, run);
      std::vector<std::string> rest;
      for (auto p : kept)
        if (p > run.back()) rest.push_back(f.norm(p));
      const bool conj =
          !rest.empty() &&
          (rest[0] == "so" || rest[0] == "or" || rest[0] == "and" || rest[0] == "but") &&
          rest[0] != u[0];
      const std::vector<std::string> rest2(rest.begin() + (conj ? 1 : 0), rest.end());
      auto near_copy = [&](const std::vector<std::string>& r) {
        if (u.size() >= r.size()) return false;
        const std::size_t m = matched_words(u, r);
        return m >= 1 && m + 2 >= u.size();
      };
      const bool restart =
          rest.empty() ? u.size() < kShortRestart
                       : near_copy(rest) || near_copy(rest2) || opening_pair_match(u, rest) ||
                             u.size() < kShortRestart || opening_pair_match(u, rest2);
      const bool hangs =
          a == 0 && !ends_dangling(u)
              ? u.size() < kHangingPiece && (rest.empty() || !rules::in(CONNECTIVES, rest[0]))
              : ends_dangling(u);
      const bool plain = std::none_of(run.begin(), run.end(), [&](std::size_t p) {
        const auto l = f.label(p);
        return l == Label::Stumble || l == Label::Filler || l == Label::OffCamera;
      });
      if (plain && !restart && !hangs && f.sounds_delivered(run)) {
        for (auto p : run) {
          f.label(p) = Label::Content;
          f.note(p).clear();
        }
        any_back = true;
      }
      a = b;
    }
    if (any_back) {
      out.flagged.push_back(
          {f.word(s).i, f.word(e).i, "check: a rule cut part of this finished line; kept whole"});
      std::string texts;
      for (std::size_t k = 0; k < real.size(); ++k) texts += (k ? " " : "") + f.word(real[k]).text;
      out.notes.push_back(fmt::format("kept the whole line \"{}\" (a rule cut part of it)", texts));
    }
    s = next;
  }
}

}  // namespace vx_retake::fallback_takes
