#include <algorithm>
#include <limits>

#include "vx_jobs/caption_text.hpp"
#include "vx_captions/caption_presets.hpp"
#include "vx_captions/captions.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::caption_presets {

std::map<std::uint32_t, double> word_paces(std::span<const WordSound> words) {
  std::map<std::uint32_t, double> out;
  for (const WordSound& w : words) {
    const std::size_t letters = captions::char_count(folded_word(w.text));
    out[w.i] = static_cast<double>(std::max<std::int64_t>(w.end - w.start, 1)) /
               static_cast<double>(std::max<std::size_t>(letters, 1));
  }
  return out;
}

std::vector<double> paces_of(std::span<const captions::Caption> run,
                             const std::map<std::uint32_t, double>& paces) {
  std::vector<double> out;
  for (const auto& c : run)
    if (auto it = paces.find(c.word); it != paces.end()) out.push_back(it->second);
  return out;
}

std::vector<std::pair<double, std::uint32_t>> score_words(
    std::span<const captions::Caption> run, const std::map<std::uint32_t, double>& paces,
    double reference_pace, const std::map<std::string, std::int64_t, std::less<>>& learned) {
  std::vector<std::pair<double, std::uint32_t>> out;
  out.reserve(run.size());
  for (const auto& c : run) {
    auto it = paces.find(c.word);
    const std::optional<double> pace =
        it == paces.end() ? std::nullopt : std::optional<double>(it->second);
    out.emplace_back(score_word(c.text, pace, reference_pace, learned), c.word);
  }
  return out;
}

std::vector<std::uint8_t> keyword_flags(std::span<const std::size_t> positions,
                                        std::span<const captions::Caption> captions,
                                        const Preset& preset,
                                        const std::set<std::uint32_t>& keywords) {
  std::vector<std::uint8_t> out;
  out.reserve(positions.size());
  for (std::size_t p : positions)
    out.push_back(preset.keyword.has_value() && keywords.contains(captions[p].word));
  return out;
}

std::vector<std::string> cased_texts(std::span<const std::size_t> positions,
                                     std::span<const std::uint8_t> flags,
                                     std::span<const captions::Caption> captions,
                                     const Preset& preset) {
  std::vector<std::string> out;
  out.reserve(positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    Case c = preset.case_;
    if (flags[k] && preset.keyword && preset.keyword->case_) c = *preset.keyword->case_;
    out.push_back(cased_text(captions[positions[k]].text, c));
  }
  return out;
}

std::vector<std::string> preset_fonts(const Preset& preset) {
  std::vector<std::string> out = {preset.font};
  for (const Look* look : {&preset.upcoming, &preset.active, &preset.spoken})
    if (look->font) out.push_back(*look->font);
  return out;
}

std::vector<WordFont> word_fonts(std::span<const std::uint8_t> flags, const Preset& preset) {
  std::vector<WordFont> out;
  out.reserve(flags.size());
  for (std::uint8_t keyword : flags) {
    if (keyword && preset.keyword && preset.keyword->font) {
      out.push_back({*preset.keyword->font, {*preset.keyword->font}});
      continue;
    }
    out.push_back({preset.active.font.value_or(preset.font), preset_fonts(preset)});
  }
  return out;
}

std::vector<double> char_edges(std::string_view text, CharWidthFn width, const void* metrics,
                               double size, double tracking, double x) {
  std::vector<double> out;
  while (!text.empty()) {
    const auto d = vx_jobs::text::decode(text);
    x += width(metrics, text.substr(0, d.len), size);
    out.push_back(x);
    x += tracking * size;
    text.remove_prefix(d.len);
  }
  return out;
}

std::vector<std::size_t> visible_captions(std::pair<std::size_t, std::size_t> positions,
                                          std::span<const captions::Caption> captions,
                                          std::span<const DrawnWord> drawn) {
  std::vector<std::size_t> out;
  for (std::size_t p = positions.first; p < positions.second; ++p) {
    const captions::Caption& c = captions[p];
    if (c.text.empty()) continue;
    const bool elsewhere = std::ranges::any_of(drawn, [&](const DrawnWord& d) {
      return d.word == c.word && d.start < c.end && c.start < d.end;
    });
    if (!elsewhere) out.push_back(p);
  }
  return out;
}

std::vector<std::uint8_t> word_in_set_flags(std::span<const captions::Caption> captions,
                                            const std::set<std::string, std::less<>>& words) {
  std::vector<std::uint8_t> out;
  out.reserve(captions.size());
  for (const auto& c : captions) {
    const std::string f = folded_word(c.text);
    out.push_back(!f.empty() && words.contains(f));
  }
  return out;
}

std::vector<StackStep> stack_steps(std::span<const double> line_heights,
                                   std::span<const std::int64_t> line_starts, double gap,
                                   double available, double pad1, double pad2) {
  std::vector<StackStep> out;
  double h = 0;
  for (std::size_t i = 0; i < line_heights.size(); ++i) {
    h += line_heights[i] + (i > 0 ? gap : 0);
    const double m = (available - h) * 0.5;
    out.push_back({line_starts[i], m - pad1, m - pad2, h + m + pad2});
  }
  return out;
}

std::vector<captions::Caption> sample_caption_list(const captions::CaptionStyle& style,
                                                   std::int64_t per_word) {
  std::vector<captions::Caption> out;
  std::int64_t n = 0;
  for (std::string_view word : vx_jobs::text::split_white(kSampleSentence)) {
    captions::Caption c;
    c.text = captions::caption_text(word, style);
    c.start = n * per_word;
    c.end = n * per_word + per_word;
    c.spoken_start = n * per_word;
    c.word = n <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(n) : 0;
    out.push_back(std::move(c));
    ++n;
  }
  return out;
}

std::vector<SrtItem> srt_items(std::pair<std::size_t, std::size_t> positions,
                               std::span<const std::pair<std::int64_t, std::int64_t>> times,
                               std::span<const std::string> texts) {
  std::vector<SrtItem> out;
  for (std::size_t p = positions.first; p < positions.second; ++p)
    out.push_back({times[p].first, times[p].second, texts[p]});
  return out;
}

}  // namespace vx_jobs::caption_presets
