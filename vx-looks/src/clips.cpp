#include "vx_looks/clips.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vx_core/json.hpp"
#include "vx_looks/clips_json.hpp"

namespace vx_jobs::clips {

namespace find {

std::uint8_t clamp_mark(std::int64_t mark) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(mark, 1, 5));
}

Scores clamped(const Scores& m) {
  return Scores{clamp_mark(m.hook), clamp_mark(m.standalone), clamp_mark(m.single_idea),
                clamp_mark(m.payoff), clamp_mark(m.energy)};
}

double overall(const Scores& s) {
  const double sum = double(s.hook) + s.standalone + s.single_idea + s.payoff + s.energy;
  return std::round(sum / 5.0 * 10.0) / 10.0;
}

std::string kind_of(const Scores& s) {
  if (s.hook >= s.single_idea && s.hook >= s.payoff) return "hook";
  return s.payoff < s.single_idea ? "single_idea" : "payoff";
}

Candidate next_best(std::uint32_t first, std::uint32_t last, std::size_t w0, std::size_t w1,
                    std::int64_t start, std::int64_t end) {
  return Candidate{first, last,        w0,
                   w1,    start,       end,
                   "",    "",          Scores{1, 1, 1, 1, 1},
                   0.0,   "next_best", std::string(kNextBestWhy)};
}

std::vector<std::string> taken_labels(
    std::span<const std::pair<std::uint32_t, std::uint32_t>> taken) {
  std::vector<std::string> out;
  out.reserve(taken.size());
  for (const auto& [first, last] : taken) out.push_back(fmt::format("s{:03}-s{:03}", first, last));
  return out;
}

std::vector<Raw> read_candidates(const vx_core::json::Value& answer) {
  std::vector<Raw> out;
  const auto* list = answer.find("candidates");
  if (!list || !list->is_array()) return out;
  for (const auto& element : list->as_array())
    if (auto raw = vx_core::json::from_value<Raw>(element)) out.push_back(std::move(*raw));
  return out;
}

std::optional<std::uint32_t> claimed_sentence(std::string_view id, std::size_t lines) {
  if (id.size() < 2 || id.front() != 's') return std::nullopt;
  std::uint32_t n = 0;
  const char* last = id.data() + id.size();
  auto [end, ec] = std::from_chars(id.data() + 1, last, n);
  if (ec != std::errc() || end != last || n == 0 || n > lines) return std::nullopt;
  return n;
}

}  // namespace find

namespace tighten {

std::string cut_summary(std::string_view summary) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    // A byte that does not continue a UTF-8 sequence starts a character.
    if ((static_cast<unsigned char>(summary[i]) & 0xC0) != 0x80 && chars++ == kSummaryChars)
      return std::string(summary.substr(0, i));
  }
  return std::string(summary);
}

std::expected<void, std::string> check_words(const Tightened& t, std::size_t w0, std::size_t w1) {
  auto outside = [&](std::size_t w) { return w < w0 || w > w1; };
  for (std::size_t i = 0; i < t.keep.size(); ++i) {
    if (outside(t.keep[i]))
      return std::unexpected(
          fmt::format("The tightening keeps word {}, which is not in the clip (words {} to {}).",
                      t.keep[i], w0, w1));
    if (i > 0 && t.keep[i] <= t.keep[i - 1])
      return std::unexpected(
          fmt::format("The tightening keeps word {} after word {}.", t.keep[i], t.keep[i - 1]));
  }
  if (t.hook &&
      (outside(t.hook->first) || outside(t.hook->second) || t.hook->first > t.hook->second))
    return std::unexpected(fmt::format(
        "The tightening's hook runs from word {} to word {}, which is not in the clip (words {} "
        "to {}).",
        t.hook->first, t.hook->second, w0, w1));
  return {};
}

}  // namespace tighten

namespace job {

std::vector<std::string> length_flags(double length_s, const text::LengthRange& range) {
  std::vector<std::string> out;
  if (length_s > range.max_s + 0.5) out.emplace_back("kept_longer");
  if (length_s < range.min_s - 1.0) out.emplace_back("kept_shorter");
  return out;
}

}  // namespace job

}  // namespace vx_jobs::clips
