#pragma once
// Captions: the timed caption of one spoken word, the caption styles of the
// built-in catalogue ("profiles/captions.toml", compiled into the program and
// read once), and the measuring and placing steps of the caption layout.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/transcript.hpp"
#include "vx_captions/caption_presets.hpp"
#include "vx_jobs/numbers.hpp"

namespace vx_core::schema::plan {
struct EditPlan;
}  // namespace vx_core::schema::plan

namespace vx_jobs::captions {

// One caption: the word it shows, its times in the caption clock and the
// phrase it belongs to. Own times, when set, are where the user moved it.
struct Caption {
  std::optional<std::pair<std::int64_t, std::int64_t>> own;
  std::string text;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t phrase = 0;  // the captions of one phrase share it
  std::int64_t spoken_start = 0;
  std::uint32_t word = 0;  // index of the transcript word

  std::int64_t shown_start() const { return own ? own->first : start; }
  std::int64_t shown_end() const { return own ? own->second : end; }
  friend bool operator==(const Caption&, const Caption&) = default;
};

// The phrase-highlight settings of the Highlight style: a phrase on one line
// with a box that moves from word to word.
struct Highlight {
  std::uint64_t min_words = 0;
  std::uint64_t max_words = 0;
  std::uint64_t target_words = 6;
  std::uint64_t line_chars = 0;
  std::uint64_t max_lines = 0;
  double max_line_width = 0;
  double cap_px = 0;
  double line_pitch = 0;
  std::string box_color;
  double box_radius_px = 0;
  double box_pad_x_px = 0;
  double box_pad_y_px = 0;
  std::string capcut_font_id;
  std::string capcut_font_path;
  double capcut_em_px_per_size = 0;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};

// One style of the catalogue. A classic style sets the keys from
// `words_per_caption` to `burn_word7_px_at_100`; a preset look sets `preset`.
struct CaptionStyle {
  std::string id;
  std::string name;
  std::uint32_t words_per_caption = 0;
  bool uppercase = false;
  std::string color;
  double y = 0;
  double word7_width = 0;
  std::uint32_t gap_hide_ms = 0;
  std::string shadow_color;
  double shadow_alpha = 0;
  double shadow_angle_deg = 0;
  double shadow_distance = 0;
  double shadow_softness = 0;
  double pop_from = 0;
  double pop_peak = 0;
  std::uint32_t pop_ms = 0;
  double pop_peak_share = 0;
  double pop_fit = 0;
  std::string capcut_font;
  bool capcut_bold = false;
  double capcut_font_size = 0;
  double capcut_scale = 0;
  double capcut_shadow_distance = 0;
  double capcut_shadow_smoothing = 0;
  std::string burn_font_family;
  std::string burn_font_file;
  double burn_word7_px_at_100 = 0;
  std::optional<Highlight> highlight;
  std::optional<caption_presets::Preset> preset;
  // Set after reading, never by the catalogue text.
  std::optional<double> own_line_height;  // a multiple of the font size
  std::optional<double> line_height;      // the user's override
  double letter_em = 0;                   // extra letter spacing in ems
  bool digits = false;                    // spoken numbers written as digits
  friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

// The whole catalogue text.
struct StyleFile {
  std::string default_id;  // "default"
  std::vector<CaptionStyle> style;
  friend bool operator==(const StyleFile&, const StyleFile&) = default;
};

// A style as the interface gets it: the catalogue keys, then the line height
// the style sets itself.
struct SentStyle {
  CaptionStyle style;
  std::optional<double> own_line_height;
  static SentStyle of(const CaptionStyle& s) { return {s, s.own_line_height}; }
};

// Laid-out caption phrases of the preview.
struct WordBox {
  std::uint64_t cue = 0;  // index in the result's cues
  double x = 0;
  double w = 0;
  friend bool operator==(const WordBox&, const WordBox&) = default;
};
struct PhraseLine {
  double baseline = 0;
  std::vector<WordBox> words;
  friend bool operator==(const PhraseLine&, const PhraseLine&) = default;
};
struct PhraseBox {
  std::uint64_t first = 0;  // first cue
  std::uint64_t last = 0;   // last cue, included
  std::int64_t start = 0;
  std::int64_t end = 0;
  double em = 0;
  double cap = 0;
  std::vector<PhraseLine> lines;
  friend bool operator==(const PhraseBox&, const PhraseBox&) = default;
};

// The built-in catalogue text, as compiled into the program.
std::string_view catalogue_text();
// Copies out of the catalogue, read once per process. `style` gives the first
// style with the id, or the default style when no style has it.
CaptionStyle style(std::string_view id);
std::vector<CaptionStyle> styles();
std::string default_style_id();

// The caption text of a word: white space trimmed, letters and digits kept at
// both ends, then upper-cased for an upper-case style, else lower-cased when
// its preset asks for lower case.
std::string caption_text(std::string_view word, const CaptionStyle& style);

// ---------------------------------------------------------------------------
// Layout steps

struct PlacedWord {
  std::size_t pos = 0;  // position in the caption list
  double x = 0;         // left edge, frame pixels
  double w = 0;         // width
  friend bool operator==(const PlacedWord&, const PlacedWord&) = default;
};
struct PlacedLine {
  std::vector<PlacedWord> words;  // left to right
  double y = 0;                   // baseline
  friend bool operator==(const PlacedLine&, const PlacedLine&) = default;
};

// What the line placement needs of the style, the font and the frame.
struct LineLayout {
  std::size_t offset = 0;      // position of the phrase's first caption in the widths
  std::size_t line_count = 0;  // lines of the whole phrase
  double available = 0;        // width the lines are centred in
  double scale = 1;            // applied to every width
  double spacing = 0;          // between words
  double pitch = 0;            // baseline to baseline
  double base_y = 0;           // baseline of the phrase's last line
};

// The advance width of the text plus the tracking between its characters.
using MeasureFn = double (*)(const void* metrics, std::string_view text, double size);
std::vector<double> word_widths(std::span<const Caption> captions, MeasureFn measure,
                                const void* metrics, double size, double tracking);
// Line pitch: the user's line height times the font size when set, else the
// font's line height at that size.
double line_pitch(const CaptionStyle& style, double font_size, double font_line_height);
std::vector<PlacedWord> place_words(std::pair<std::size_t, std::size_t> range,
                                    std::span<const double> widths, double x0, double scale,
                                    double spacing, std::size_t offset);
// One placed line per range [c, d) of the phrase; `first` is the index of the
// first of them among all the phrase's lines. Lines stack upwards so that the
// last line sits on the base.
std::vector<PlacedLine> place_lines(std::span<const std::pair<std::size_t, std::size_t>> ranges,
                                    std::size_t first, std::span<const double> widths,
                                    const LineLayout& layout);
std::vector<std::pair<std::size_t, std::size_t>> break_pairs(std::span<const std::size_t> breaks);
std::vector<std::string> line_texts(std::span<const PlacedLine> lines,
                                    std::span<const Caption> captions);

// The number token of the text at each position, for the spoken-number
// reader.
std::vector<numbers::Tok> number_tokens(std::span<const std::size_t> positions,
                                        std::span<const std::string> texts);

// Characters of a text, counted as Unicode scalar values.
std::size_t char_count(std::string_view text);

// Word number → the strength of the break the word ends: 2 after a sentence,
// 1 after a clause. Read from the word's text and punctuation, looking past
// closing quotes and brackets, so that "end.)" still ends a sentence.
using ClauseEnds = std::map<std::uint32_t, std::uint8_t>;
std::vector<std::pair<std::uint32_t, std::uint8_t>> clause_end_pairs(
    std::span<const vx_core::schema::transcript::Word> words);
ClauseEnds clause_ends(std::span<const vx_core::schema::transcript::Word> words);

// ---------------------------------------------------------------------------
// Caption cues of an edit and their subtitle texts

// Where each word is heard, in source samples: its aligned pair when that
// is usable, each start at least `step` after the one before it.
std::vector<std::pair<std::int64_t, std::int64_t>> word_sounds(
    std::span<const vx_core::schema::transcript::Word> words, std::int64_t step);

// The timed caption words of the edited video, in screen order; every time
// is an output sample of the plan. A word needs half of itself kept to be
// shown. `phrase` holds the index of the keep the word is heard in and
// `spoken_start` its start's distance from that keep's output start.
std::vector<Caption> captions(const vx_core::schema::plan::EditPlan& plan,
                              std::span<const vx_core::schema::transcript::Word> words,
                              const CaptionStyle& style);

// "&HAABBGGRR" of a "#RRGGBB" text at an opacity.
std::string ass_color(std::string_view hex, double opacity);

// The "Pop Up" script burned into a W × H video: one word at a time,
// centred, popping in; `size` is the ASS font size.
std::string ass(std::span<const Caption> captions, const CaptionStyle& style, std::uint32_t rate,
                std::uint32_t width, std::uint32_t height, double size);

// SRT text, one entry per caption.
std::string srt(std::span<const Caption> captions, std::uint32_t rate);

}  // namespace vx_jobs::captions
