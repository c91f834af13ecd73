#include "flagged_runs.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vx_retake::fallback_takes {

namespace {

constexpr std::size_t kMostAfterWords = 32;
constexpr std::size_t kMostLookBack = 12;

constexpr std::string_view kBrokenAttemptNote =
    "the broken attempt (step 4: keep the LAST complete good take)";

using RunTexts = std::vector<std::string>;

RunTexts said_between(const Frame& f, std::size_t a, std::size_t b) {
  RunTexts out;
  for (std::size_t p = a; p < b; ++p)
    if (!f.norm(p).empty()) out.push_back(f.norm(p));
  return out;
}

std::string joined_between(const Frame& f, std::size_t a, std::size_t b) {
  std::string out;
  for (std::size_t p = a; p < b; ++p) out += (p > a ? " " : "") + f.norm(p);
  return out;
}

bool is_prefix(const RunTexts& x, const RunTexts& y) {
  return y.size() >= x.size() && std::equal(x.begin(), x.end(), y.begin());
}

RunTexts followed_by(RunTexts first, const RunTexts& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

}  // namespace

void flagged_run_repairs(Frame& f, Enforced& out) {
  const std::size_t n = f.size();
  for (std::size_t p = 0; p < n;) {
    const Label run_label = f.label(p);
    if (run_label != Label::Retake && run_label != Label::Stumble) {
      ++p;
      continue;
    }
    std::size_t e = p;
    while (e < n && f.label(e) == run_label) ++e;
    const std::string run_note = f.note(p);

    std::size_t h = p;
    while (h > 0 && f.label(h - 1) == Label::Content) {
      if (h - 1 == 0) {
        h = 0;
        break;
      }
      if (f.ends_sentence(h - 2) || f.long_pause(h - 2)) {
        --h;
        break;
      }
      --h;
    }
    const bool flows =
        e < n && f.label(e) == Label::Content && !f.ends_sentence(e - 1) && !f.long_pause(e - 1);
    const bool closed = e == n || f.ends_sentence(e - 1) || flows;
    RunTexts after;
    for (std::size_t q = e; q < n && f.label(q) == Label::Content && after.size() < kMostAfterWords;
         ++q)
      if (!f.norm(q).empty()) after.push_back(f.norm(q));

    bool changed = false;
    for (std::size_t s = p + 1; flows && s < e; ++s) {
      std::size_t a = p;
      for (std::size_t q = s; q-- > p;)
        if (f.norm(q) == f.norm(s)) {
          a = q;
          break;
        }
      const auto first_take = said_between(f, a, s);
      const auto rest = said_between(f, s, e);
      const auto rest_on = followed_by(rest, after);
      const bool accepted =
          f.norm(s) == f.norm(p) && rest.size() < first_take.size() && !after.empty() &&
          after.front() != f.norm(s) &&
          (is_prefix(first_take, rest_on) ||
           (rest.size() <= 2 && first_take.size() >= 3 && rest_on.size() > first_take.size() &&
            rest_on[0] == first_take[0] && rest_on[1] == first_take[1]));
      if (!accepted) continue;
      for (std::size_t q = s; q < e; ++q) {
        f.label(q) = Label::Content;
        f.note(q).clear();
      }
      out.notes.push_back(fmt::format(
          "kept \"{}\": it starts the complete take (was cut with the attempts \"{}\": {})",
          joined_between(f, s, e), joined_between(f, p, s), run_note));
      changed = true;
      break;
    }

    if (!changed && closed && h < p) {
      const auto take = said_between(f, p, e);
      const auto take_on = followed_by(take, after);
      std::optional<std::pair<std::size_t, std::size_t>> attempt;
      if (const auto line = said_between(f, h, p); !line.empty() && is_prefix(line, take_on))
        attempt = {h, p};
      for (std::size_t t = h + 1; !attempt && t < p; ++t) {
        const auto tail = said_between(f, t, p);
        if (!tail.empty() && tail.size() >= take.size() && is_prefix(tail, take_on))
          attempt = {t, p};
      }
      if (!attempt) {
        std::size_t l = p;
        while (l > 0 && p - l < kMostLookBack && f.label(l - 1) == Label::Content) --l;
        for (std::size_t t = p; !attempt && t-- > l;) {
          if (!(t == 0 || t == l || f.ends_sentence(t - 1) || f.long_pause(t - 1))) continue;
          for (std::size_t x = t + 1; x < p; ++x) {
            const auto first_take = said_between(f, t, x);
            const auto later = followed_by(said_between(f, x, p), take_on);
            if (f.norm(x) == f.norm(t) && !first_take.empty() && first_take.size() < later.size() &&
                is_prefix(first_take, later)) {
              attempt = {t, x};
              break;
            }
          }
        }
      }
      if (attempt) {
        const auto [a, b] = *attempt;
        for (std::size_t q = a; q < b; ++q) {
          f.label(q) = run_label;
          f.note(q) = std::string(kBrokenAttemptNote);
        }
        for (std::size_t q = p; q < e; ++q) {
          f.label(q) = Label::Content;
          f.note(q).clear();
        }
        out.notes.push_back(
            fmt::format("kept the complete take \"{}\" and cut the broken attempt \"{}\" (was: {})",
                        joined_between(f, b, e), joined_between(f, a, b), run_note));
      }
    }
    p = e;
  }
}

}  // namespace vx_retake::fallback_takes
