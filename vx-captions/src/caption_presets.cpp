#include "vx_captions/caption_presets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "vx_jobs/caption_text.hpp"
#include "vx_jobs/folder.hpp"
#include "vx_captions/caption_presets_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_captions/loaders.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_presets {

namespace fs = std::filesystem;

fs::path toggles_path(const fs::path& review_dir) {
  return review_dir / "caption_keywords.json";
}

Toggles load_toggles(const fs::path& review_dir) {
  return loaders::load_or_empty<Toggles>(loaders::rows::caption_toggles, toggles_path(review_dir));
}

std::expected<Toggles, vx_core::files::FileError> toggle(const fs::path& review_dir,
                                                         std::uint32_t word, bool on,
                                                         bool automatic) {
  Toggles t = load_toggles(review_dir);
  t.on.erase(word);
  t.off.erase(word);
  if (on != automatic) (on ? t.on : t.off).insert(word);
  if (auto made = detail::make_folder(review_dir, "creating review dir"); !made)
    return std::unexpected(made.error());
  if (auto saved = vx_core::files::save_json(toggles_path(review_dir), t,
                                             {vx_core::record::Layout::Compact});
      !saved)
    return std::unexpected(saved.error());
  return t;
}

std::string folded_word(std::string_view text) {
  return caption_text::lower(caption_text::trim_to_alphanumeric(vx_jobs::text::trim(text)));
}

std::string cased_text(std::string_view text, Case c) {
  switch (c) {
    case Case::Upper:
      return caption_text::upper(text);
    case Case::Lower:
      return caption_text::lower(text);
    case Case::Title:
      return vx_jobs::text::capitalised(text);
    case Case::AsIs:
      break;
  }
  return std::string(text);
}

namespace {
constexpr std::array<std::string_view, 28> kNumberWords = {
    "one",   "two",     "three",    "four",    "five",     "six",     "seven",
    "eight", "nine",    "ten",      "eleven",  "twelve",   "twenty",  "thirty",
    "fifty", "hundred", "thousand", "million", "millions", "billion", "billions",
    "first", "second",  "third",    "half",    "double",   "percent", "zero"};
constexpr std::array<std::string_view, 41> kCommonLongWords = {
    "about",    "after",     "again",     "always",   "because",    "being",   "before",
    "could",    "doing",     "every",     "going",    "gonna",      "having",  "might",
    "never",    "other",     "really",    "should",   "something",  "still",   "their",
    "there",    "these",     "thing",     "things",   "think",      "those",   "through",
    "where",    "which",     "while",     "would",    "you're",     "they're", "we're",
    "actually", "basically", "literally", "anything", "everything", "people"};

template <std::size_t N>
bool in_word_list(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}
}  // namespace

double score_word(std::string_view text, std::optional<double> pace, double reference_pace,
                  const std::map<std::string, std::int64_t, std::less<>>& learned) {
  const std::string t = folded_word(text);
  std::size_t letters = 0;
  vx_jobs::text::each_char(t, [&](char32_t c) { letters += caption_text::is_alphabetic(c); });
  double a = (std::ranges::any_of(t, [](char c) { return c >= '0' && c <= '9'; }) ||
              in_word_list(kNumberWords, t))
                 ? 3.0
                 : 0.0;
  if (letters > 4 && !in_word_list(kCommonLongWords, t))
    a += static_cast<double>(letters) * 0.08 + 1;
  if (a > 0 && pace && reference_pace * 1.3 < *pace) a += 1;
  double m = 0;
  if (auto it = learned.find(t); it != learned.end())
    m = 2.0 * static_cast<double>(std::clamp<std::int64_t>(it->second, -3, 3));
  return a + m;
}

std::vector<std::uint32_t> best_keywords(std::vector<std::pair<double, std::uint32_t>> scores,
                                         std::size_t run_length) {
  std::ranges::sort(scores, [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first > y.first : x.second < y.second;
  });
  const std::size_t take = run_length < 7 ? 1 : 2;
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < scores.size() && i < take; ++i)
    if (scores[i].first >= 1.5) out.push_back(scores[i].second);
  return out;
}

std::set<std::uint32_t> merge_keywords(const std::set<std::uint32_t>& automatic,
                                       const Toggles& toggles) {
  std::set<std::uint32_t> out;
  for (std::uint32_t w : automatic)
    if (!toggles.off.contains(w)) out.insert(w);
  out.insert(toggles.on.begin(), toggles.on.end());
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> split_around(std::size_t k, std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (auto r : {std::pair{std::size_t{0}, k}, std::pair{k, k + 1}, std::pair{k + 1, n}})
    if (r.first < r.second) out.push_back(r);
  return out;
}

std::vector<std::int64_t> reveal_times(std::pair<std::int64_t, std::int64_t> chars,
                                       std::int64_t start, std::int64_t duration,
                                       std::int64_t count, double speed, double limit) {
  std::vector<std::int64_t> out;
  const std::int64_t n = std::max<std::int64_t>(count, 1);
  for (std::int64_t k = chars.first; k < chars.second; ++k)
    out.push_back(speed > limit ? start : start + (std::max<std::int64_t>(k, 0) * duration) / n);
  return out;
}

std::vector<std::int64_t> inner_times(std::span<const std::int64_t> times, std::int64_t lo,
                                      std::int64_t hi) {
  std::vector<std::int64_t> out;
  for (std::int64_t t : times)
    if (lo < t && t < hi) out.push_back(t);
  return out;
}

namespace {
struct GradientRgb {
  double r = 0, g = 0, b = 0;
};
GradientRgb gradient_hex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  unsigned v = 0;
  for (std::size_t i = 0; i < 6 && i < hex.size(); ++i) {
    const char c = hex[i];
    const unsigned d = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                              : 0u;
    v = v * 16 + d;
  }
  return {static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
          static_cast<double>(v & 0xFF)};
}
}  // namespace

std::string gradient_at(std::span<const std::string> stops, double at) {
  if (stops.empty()) return "#FFFFFF";
  if (stops.size() == 1) return stops.front();
  const double pos = std::clamp(at, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  const auto i = std::min(static_cast<std::size_t>(pos), stops.size() - 2);
  const double f = pos - static_cast<double>(i);
  const GradientRgb a = gradient_hex(stops[i]);
  const GradientRgb b = gradient_hex(stops[i + 1]);
  auto mix = [f](double x, double y) {
    return static_cast<unsigned>(std::lround(x + (y - x) * f));
  };
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
  return out;
}

std::vector<GradientSlice> gradient_slices(std::pair<int, int> slices, double left, double width,
                                           double line_left, double line_width, std::int64_t top,
                                           std::int64_t bottom,
                                           std::span<const std::string> stops) {
  std::vector<GradientSlice> out;
  for (int k = slices.first; k < slices.second; ++k) {
    const auto x1 = static_cast<std::int64_t>(std::round(left + width * k / kGradientSlices));
    const auto x2 = static_cast<std::int64_t>(std::round(left + width * (k + 1) / kGradientSlices));
    const double at = ((static_cast<double>(x1) + static_cast<double>(x2)) / 2 - line_left) /
                      std::max(line_width, 1e-9);
    out.push_back({x1, top, x2, bottom, gradient_at(stops, at)});
  }
  return out;
}

}  // namespace vx_jobs::caption_presets
