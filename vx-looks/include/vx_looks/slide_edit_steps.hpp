#pragma once
// The steps that carry explainer slides between the two ways they name
// words: a shown slide points at positions in the current edit's word list,
// a stored one at transcript word indices, so that a stored edit survives a
// new plan; and the tidying of the list of shown slides.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vx_looks/explainer.hpp"
#include "vx_looks/slide_edits.hpp"

namespace vx_jobs::slide_edits {

// Where the stored word `w` stands now: the position of the word with the
// smallest transcript index at or above `w` (the earliest such position on
// a tie); none when every word comes before it. Works on a reordered edit.
std::optional<std::size_t> place_word(std::span<const ExplainerWord> words, std::uint32_t w);

// An element in stored form: its words as transcript indices. None when its
// word position lies outside the word list.
std::optional<ElementEdit> element_anchor(const explainer::Element& element,
                                          std::span<const ExplainerWord> words);
// A stored element placed on the current words, never before its slide at
// `slide_at`; none when its word cannot be placed.
std::optional<explainer::Element> element_place(const ElementEdit& element,
                                                std::span<const ExplainerWord> words,
                                                std::size_t slide_at);

// The stored form of each element that lies inside the word list.
std::vector<ElementEdit> anchor_elements(std::span<const explainer::Element> elements,
                                         std::span<const ExplainerWord> words);
// The transcript index of each element's word, skipping those outside.
std::vector<std::uint32_t> element_word_indices(std::span<const explainer::Element> elements,
                                                std::span<const ExplainerWord> words);
// The shown form of each stored element that can be placed.
std::vector<explainer::Element> place_elements(std::span<const ElementEdit> elements,
                                               std::span<const ExplainerWord> words,
                                               std::size_t slide_at);
// Per entry: none when empty or unplaceable, else its place but never
// before `floor`.
std::vector<std::optional<std::size_t>> place_word_indices(
    std::span<const std::optional<std::uint32_t>> indices, std::span<const ExplainerWord> words,
    std::size_t floor);

// What the overlay shows beside a slide.
struct Shown {
  bool user = false;  // one of the user's slides
  SlideInfo info;
  friend bool operator==(const Shown&, const Shown&) = default;
};
using ShownSlide = std::pair<explainer::Slide, Shown>;

// Of the sorted pairs, a slide on the same word as the one kept before it
// goes; the first of each run stays.
void drop_same_anchor(std::vector<ShownSlide>& pairs);
// The slides appended to `slides` and the shown records to `shown`, index
// by index.
void split_shown(std::vector<ShownSlide>&& pairs, std::vector<explainer::Slide>& slides,
                 std::vector<Shown>& shown);
// An equal list that shares nothing with `elements`.
std::vector<explainer::Element> clone_overlay(std::span<const explainer::Element> elements);

}  // namespace vx_jobs::slide_edits
