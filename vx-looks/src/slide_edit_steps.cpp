#include "vx_looks/slide_edit_steps.hpp"

#include <algorithm>

namespace vx_jobs::slide_edits {

std::optional<std::size_t> place_word(std::span<const ExplainerWord> words, std::uint32_t w) {
  std::optional<std::size_t> best;
  for (std::size_t p = 0; p < words.size(); ++p)
    if (words[p].i >= w && (!best || words[p].i < words[*best].i)) best = p;
  return best;
}

std::optional<ElementEdit> element_anchor(const explainer::Element& e,
                                          std::span<const ExplainerWord> words) {
  if (e.appear_word >= words.size()) return std::nullopt;
  ElementEdit x;
  x.type = e.type;
  x.word = words[e.appear_word].i;
  x.tags = e.tags;
  x.counter_value = e.counter_value;
  x.counter_prefix = e.counter_prefix;
  x.counter_suffix = e.counter_suffix;
  x.counter_label = e.counter_label;
  x.cards = e.cards;
  x.rows = e.rows;
  x.progress_filled = e.progress_filled;
  x.progress_total = e.progress_total;
  x.progress_label = e.progress_label;
  // Items without their own words keep the list empty, as the AI sent them.
  if (std::any_of(e.item_words.begin(), e.item_words.end(), [](auto& w) { return w.has_value(); }))
    for (const auto& w : e.item_words)
      x.item_words.push_back(w && *w < words.size() ? std::optional(words[*w].i) : std::nullopt);
  return x;
}

std::optional<explainer::Element> element_place(const ElementEdit& e,
                                                std::span<const ExplainerWord> words,
                                                std::size_t slide_at) {
  const auto at = place_word(words, e.word);
  if (!at) return std::nullopt;
  explainer::Element out;
  out.type = e.type;
  out.appear_word = std::max(*at, slide_at);
  out.tags = e.tags;
  out.counter_value = e.counter_value;
  out.counter_prefix = e.counter_prefix;
  out.counter_suffix = e.counter_suffix;
  out.counter_label = e.counter_label;
  out.cards = e.cards;
  out.rows = e.rows;
  out.progress_filled = e.progress_filled;
  out.progress_total = e.progress_total;
  out.progress_label = e.progress_label;
  out.item_words = place_word_indices(e.item_words, words, slide_at);
  return out;
}

std::vector<ElementEdit> anchor_elements(std::span<const explainer::Element> elements,
                                         std::span<const ExplainerWord> words) {
  std::vector<ElementEdit> out;
  for (const auto& e : elements)
    if (auto x = element_anchor(e, words)) out.push_back(std::move(*x));
  return out;
}

std::vector<std::uint32_t> element_word_indices(std::span<const explainer::Element> elements,
                                                std::span<const ExplainerWord> words) {
  std::vector<std::uint32_t> out;
  for (const auto& e : elements)
    if (e.appear_word < words.size()) out.push_back(words[e.appear_word].i);
  return out;
}

std::vector<explainer::Element> place_elements(std::span<const ElementEdit> elements,
                                               std::span<const ExplainerWord> words,
                                               std::size_t slide_at) {
  std::vector<explainer::Element> out;
  for (const auto& e : elements)
    if (auto x = element_place(e, words, slide_at)) out.push_back(std::move(*x));
  return out;
}

std::vector<std::optional<std::size_t>> place_word_indices(
    std::span<const std::optional<std::uint32_t>> indices, std::span<const ExplainerWord> words,
    std::size_t floor) {
  std::vector<std::optional<std::size_t>> out;
  out.reserve(indices.size());
  for (const auto& w : indices) {
    std::optional<std::size_t> at;
    if (w)
      if (auto p = place_word(words, *w)) at = std::max(*p, floor);
    out.push_back(at);
  }
  return out;
}

void drop_same_anchor(std::vector<ShownSlide>& pairs) {
  auto last =
      std::unique(pairs.begin(), pairs.end(), [](const ShownSlide& kept, const ShownSlide& s) {
        return kept.first.appear_word == s.first.appear_word;
      });
  pairs.erase(last, pairs.end());
}

void split_shown(std::vector<ShownSlide>&& pairs, std::vector<explainer::Slide>& slides,
                 std::vector<Shown>& shown) {
  slides.reserve(slides.size() + pairs.size());
  shown.reserve(shown.size() + pairs.size());
  for (auto& [slide, record] : pairs) {
    slides.push_back(std::move(slide));
    shown.push_back(std::move(record));
  }
  pairs.clear();
}

std::vector<explainer::Element> clone_overlay(std::span<const explainer::Element> elements) {
  return {elements.begin(), elements.end()};
}

}  // namespace vx_jobs::slide_edits
