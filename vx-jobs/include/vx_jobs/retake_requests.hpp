#pragma once
// What the retake stage's decision hands the planner and the evidence lines:
// the words no cut range covers, the span a cut range may take without
// reaching into such a word, and the visual events seen over a range.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/transcript.hpp"
#include "vx_core/schema/visual.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::retake {

using WordRef = std::reference_wrapper<const vx_core::schema::transcript::Word>;

// The word numbers of every range that cuts, both ends included.
std::set<std::uint32_t> covered_words(std::span<const vx_retake::Range> ranges);
// The words, in transcript order, that no cutting range covers.
std::vector<WordRef> free_words(std::span<const vx_core::schema::transcript::Word> words,
                                const std::set<std::uint32_t>& covered);
// The free words that overlap the span from `first`'s start to `last`'s end.
std::vector<WordRef> overlapping_free_words(std::span<const WordRef> free,
                                            const vx_core::schema::transcript::Word& first,
                                            const vx_core::schema::transcript::Word& last);
// The span a cut range takes: from its first word's start to its last word's
// end, pulled back off every free word before or after the range that it
// overlaps, so a cut never reaches into speech no range cuts.
std::pair<std::int64_t, std::int64_t> narrowed_span(std::span<const WordRef> free,
                                                    const vx_core::schema::transcript::Word& first,
                                                    const vx_core::schema::transcript::Word& last);

// Every kind seen at each word from `first` to `last`, in word order, repeats
// kept.
std::vector<vx_core::schema::visual::VisualKind> range_visual_kinds(
    std::uint32_t first, std::uint32_t last,
    const std::map<std::uint32_t, std::vector<vx_core::schema::visual::VisualKind>>& seen);
std::vector<std::string_view> visual_kind_names(
    const std::set<vx_core::schema::visual::VisualKind>& kinds);

// Each word view's raw level (dB, loud part of the RMS envelope whose period
// is num/den samples) and voicing, measured over its transcript word's
// window: the aligned times when both are there and ordered, else start and
// end. A view whose number no transcript word has gets none; of two words
// with one number the first is measured.
std::vector<std::optional<float>> word_levels(
    std::span<const vx_retake::WordView> views,
    std::span<const vx_core::schema::transcript::Word> words, std::span<const float> rms,
    std::uint64_t num, std::uint64_t den);
std::vector<std::optional<float>> word_voicings(
    std::span<const vx_retake::WordView> views,
    std::span<const vx_core::schema::transcript::Word> words, std::span<const float> samples,
    std::uint32_t rate);

}  // namespace vx_jobs::retake
