#pragma once
// The words a look picks from the finished edit (its hook, its moments, its
// long words), the card boxes its export draws, the pieces it lists and the
// looks that stand behind the speaker.
//
// Positions index the output word list; a range [a, b) holds positions a to
// b - 1 and is cut to the list's end. A rate is the number of output-time
// steps per second.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_looks/looks.hpp"
#include "vx_layers/output_word.hpp"

namespace vx_jobs::looks {

// The text without the characters at either end that are not letters,
// digits or the apostrophe.
std::string_view trimmed(std::string_view text);

// Words in [a, b) said within the first three seconds, with a trimmed text.
std::vector<std::size_t> hook_candidates(std::span<const OutputWord> words, std::uint32_t rate,
                                         std::size_t a, std::size_t b);
// Words in [a, b) with a trimmed text.
std::vector<std::size_t> word_positions(std::span<const OutputWord> words, std::size_t a,
                                        std::size_t b);
// Words in [a, b) whose id is marked, timed within [from, to], with a text.
std::vector<std::size_t> marked_words(std::span<const OutputWord> words,
                                      const std::set<std::uint32_t>& marked, std::int64_t from,
                                      std::int64_t to, std::size_t a, std::size_t b);
// True when the word at `position` is timed within [from, to] and holds 5 or
// more letters or digits.
bool is_long_word(std::span<const OutputWord> words, std::int64_t from, std::int64_t to,
                  std::size_t position);
std::vector<std::size_t> long_words(std::span<const OutputWord> words, std::int64_t from,
                                    std::int64_t to, std::size_t a, std::size_t b);

struct Pick {
  std::uint64_t measure = 0;  // distance in time, or length in characters
  std::size_t position = 0;
  friend bool operator==(const Pick&, const Pick&) = default;
};
// Of the candidates at least `min_gap` away from every chosen word, the one
// closest to `target`; the earlier one on a tie. None when no candidate
// qualifies.
std::optional<Pick> nearest_spaced(std::span<const std::size_t> candidates,
                                   std::span<const std::size_t> chosen,
                                   std::span<const OutputWord> words, std::int64_t min_gap,
                                   std::int64_t target);
// The candidate with the longest trimmed text; the later one on a tie.
std::optional<Pick> longest_word(std::span<const std::size_t> candidates,
                                 std::span<const OutputWord> words);
// The moments of a look: `count` words spread evenly over [start s, end - 2 s],
// at least `gap` seconds apart, from the marked words or else the long ones,
// in ascending order.
std::vector<std::size_t> pick_moments(std::span<const OutputWord> words,
                                      const std::set<std::uint32_t>& marked, std::uint32_t rate,
                                      std::size_t count, double start_s, double gap_s,
                                      std::int64_t end);

// Every trimmed text in upper case, leaving out the empty ones.
std::vector<std::string> upper_words(std::span<const OutputWord> words);
// Positions past the end of `words` are left out.
std::vector<std::string> trimmed_texts(std::span<const std::size_t> positions,
                                       std::span<const OutputWord> words);
std::vector<std::uint32_t> word_ids(std::span<const std::size_t> positions,
                                    std::span<const OutputWord> words);
// The ids of the words said before `time`, in order.
std::vector<std::uint32_t> ids_before(std::span<const OutputWord> words, std::int64_t time);

// A card as the export draws it: seconds and whole pixels.
struct CardBox {
  std::string text;
  double start = 0;
  double end = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t w = 0;
  std::int64_t h = 0;
  double r = 0;
  friend bool operator==(const CardBox&, const CardBox&) = default;
};
// One box per card while both lists last.
std::vector<CardBox> card_boxes(std::span<const CardT> cards, std::span<const std::string> texts,
                                std::uint32_t rate);

// The spans of the blurred words, in order, then those of the B-roll
// entries, in output-time steps.
std::vector<Span> two_list_spans(std::span<const BlurT> blurs, std::span<const BrollT> brolls);
// When the look blurs the picture behind it, in seconds (a rate of 0 counts
// as 1): while a blurred word shows, and, for "glass_card", while a B-roll
// entry shows.
std::vector<std::pair<double, double>> span_seconds(const Timeline& timeline);

// A named piece of a look, placed by its centre.
struct Piece {
  std::string name;
  std::uint8_t flag = 0;
  double cx = 0;
  double cy = 0;
  double w = 0;
  double h = 0;
  double r = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};
// "<prefix>card:<n>" for each card, numbered from `first`.
std::vector<Piece> card_pieces(std::span<const CardT> cards, std::string_view prefix,
                               std::size_t first);

// Which looks stand behind the speaker and so need the speaker's cut-out.
std::vector<bool> needs_cutout(std::span<const std::string> look_ids);

}  // namespace vx_jobs::looks
