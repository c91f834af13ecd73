#pragma once
// Caption presets: the preset looks of the caption style catalogue (how words
// are grouped, sized, coloured and animated), the user's keyword toggles, the
// laid-out captions that preview and burn-in both draw, and the small scoring
// and measuring steps of that layout.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_jobs::captions {
struct Caption;
struct CaptionStyle;
}  // namespace vx_jobs::captions

namespace vx_jobs::caption_presets {

enum class Reveal : std::uint8_t { Full, Progressive };
enum class Case : std::uint8_t { AsIs, Upper, Lower, Title };
// There is no right alignment.
enum class Align : std::uint8_t { Center, Left };

struct Shadow {
  std::string color;
  double alpha = 0;
  double x = 0;  // pixels of the 1080x1920 frame
  double y = 0;
  double blur = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Glow {
  std::string color;
  double alpha = 0;
  double blur = 0;
  double spread = 0;
  friend bool operator==(const Glow&, const Glow&) = default;
};

// How a word looks in one state; what is unset keeps the preset's own.
struct Look {
  std::optional<std::string> color;
  std::optional<double> alpha;
  std::optional<std::string> font;
  std::optional<double> scale;
  std::optional<double> glow;
  friend bool operator==(const Look&, const Look&) = default;
};

// [milliseconds from the word's start, value]
using Keyframe = std::pair<double, double>;

struct Entry {
  std::vector<Keyframe> scale;
  std::vector<Keyframe> alpha;
  double rise = 0;
  double rise_ms = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct KeyBox {
  std::string color;
  double radius = 0;
  double pad = 0;
  friend bool operator==(const KeyBox&, const KeyBox&) = default;
};

struct Keyword {
  std::optional<std::string> color;
  std::optional<std::string> font;
  std::optional<double> scale;
  std::optional<double> stroke;
  std::optional<Shadow> shadow;
  std::optional<Glow> glow;
  std::optional<Case> case_;
  std::optional<Entry> entry;
  std::vector<std::string> gradient;
  std::optional<KeyBox> boxed;
  friend bool operator==(const Keyword&, const Keyword&) = default;
};

struct Container {
  std::string color;
  std::optional<std::string> text_color;
  double radius = 0;
  bool full = false;
  double pad_x = 0;
  double pad_y = 0;
  double grow_ms = 0;
  double tilt = 0;
  std::optional<double> alpha;
  std::optional<std::string> border;
  double border_px = 0;
  friend bool operator==(const Container&, const Container&) = default;
};

struct ActiveBox {
  std::string color;
  double radius = 0;
  double pad = 0;
  double move_ms = 0;
  std::vector<std::string> gradient;
  bool tight = false;
  bool underline = false;  // a line under the word instead of a box
  friend bool operator==(const ActiveBox&, const ActiveBox&) = default;
};

struct Echo {
  double step = 0;
  std::vector<double> alphas;
  friend bool operator==(const Echo&, const Echo&) = default;
};

struct Stack {
  std::uint64_t keep = 0;  // earlier lines that stay on screen
  double gap = 0;
  double max_pause_ms = 0;
  friend bool operator==(const Stack&, const Stack&) = default;
};

struct Typewriter {
  double max_wpm = 0;
  double blink_ms = 0;
  friend bool operator==(const Typewriter&, const Typewriter&) = default;
};

struct Behind {
  double hook_s = 0;
  double width = 0;
  double y = 0;
  double max_cap = 0;
  friend bool operator==(const Behind&, const Behind&) = default;
};

struct Swatch {
  std::string name;
  std::string hex;
  friend bool operator==(const Swatch&, const Swatch&) = default;
};

// The colour the user may change, and the choices offered.
struct Accent {
  std::string label;
  std::string target;  // the part the colour recolours: "box", "pill", "keyword", ...
  std::string default_;
  std::vector<Swatch> swatches;
  bool custom = false;
  friend bool operator==(const Accent&, const Accent&) = default;
};

struct EmojiSpec {
  double size = 0;
  double gap = 0;
  friend bool operator==(const EmojiSpec&, const EmojiSpec&) = default;
};

struct Preset {
  std::string category;
  std::string description;
  std::string hint;
  std::pair<std::uint64_t, std::uint64_t> words{0, 0};  // fewest and most per group
  std::uint64_t max_lines = 0;
  Reveal reveal = Reveal::Full;
  Case case_ = Case::AsIs;
  std::string font;
  double size = 0;   // line height, share of the frame height
  double pitch = 0;  // line height over the font's em
  double band = 0;
  double max_width = 0;
  Align align = Align::Center;
  std::string fill;
  double stroke = 0;
  std::string stroke_color;
  std::optional<Shadow> shadow;
  std::optional<Glow> glow;
  Look upcoming;
  Look active;
  Look spoken;
  Entry entry;
  std::optional<Keyword> keyword;
  std::optional<Container> container;
  std::optional<ActiveBox> active_box;
  std::vector<std::string> alternate;
  std::optional<Typewriter> typewriter;
  std::optional<Behind> behind;
  std::optional<Accent> accent;
  bool key_line = false;
  bool key_per_group = false;
  std::optional<Echo> echo;
  std::optional<Stack> stack;
  bool hollow = false;
  std::vector<double> word_tilts;
  std::vector<double> line_tilts;
  double last_line_tilt = 0;
  std::optional<KeyBox> word_box;
  std::optional<KeyBox> line_box;
  std::optional<EmojiSpec> emoji;
  friend bool operator==(const Preset&, const Preset&) = default;
};

// ---------------------------------------------------------------------------
// Keyword toggles: "caption_keywords.json" in the job's user-stage folder
// "review".

struct Toggles {
  std::set<std::uint32_t> on;   // words the user switched on as keywords
  std::set<std::uint32_t> off;  // words the user switched off
  friend bool operator==(const Toggles&, const Toggles&) = default;
};

std::filesystem::path toggles_path(const std::filesystem::path& review_dir);
// Never fails: a missing file gives no toggles, a damaged one is set aside
// first so that the next toggle does not replace what it holds.
Toggles load_toggles(const std::filesystem::path& review_dir);
// Switches one word on or off. A word set back to its automatic state is
// dropped from both sets. Writes compactly, making "review" when missing.
std::expected<Toggles, vx_core::files::FileError> toggle(const std::filesystem::path& review_dir,
                                                         std::uint32_t word, bool on,
                                                         bool automatic);

// ---------------------------------------------------------------------------
// The laid-out captions, as the preview draws them.

struct PWord {
  std::uint64_t cue = 0;
  std::string text;
  double x = 0;
  double w = 0;
  double em = 0;
  std::string font;
  double baseline = 0;
  double cap = 0;
  double ay = 0;
  bool kw = false;
  std::optional<std::string> alt;
  std::vector<std::int64_t> reveal;
  std::vector<double> cx;
  std::uint8_t echo = 0;
  std::uint8_t line = 0;
  double tilt = 0;
  std::pair<double, double> org{0, 0};
  double sp = 0;
  friend bool operator==(const PWord&, const PWord&) = default;
};

struct LayoutStep {
  std::int64_t at = 0;
  double shift = 0;
  double x0 = 0;
  double x1 = 0;
  friend bool operator==(const LayoutStep&, const LayoutStep&) = default;
};

using Rect = std::array<double, 4>;

struct Group {
  std::uint64_t preset = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double em = 0;
  std::uint64_t lines = 0;
  std::vector<PWord> words;
  std::optional<Rect> rect;
  std::vector<LayoutStep> steps;
  std::vector<Rect> line_rects;
  friend bool operator==(const Group&, const Group&) = default;
};

struct EmojiPlace {
  std::uint64_t cue = 0;
  std::string code;
  double x = 0;
  double y = 0;
  double size = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const EmojiPlace&, const EmojiPlace&) = default;
};

struct CaptionLayout {
  std::vector<std::string> ids;
  std::vector<Preset> presets;
  std::vector<Group> groups;
  std::vector<PWord> hook;
  std::vector<std::pair<std::int64_t, std::int64_t>> hook_times;
  std::int64_t hook_end = 0;
  bool hook_fallback = false;
  std::uint64_t shrunk = 0;
  std::vector<Group> stacked;
  std::vector<EmojiPlace> emojis;
  std::pair<std::uint32_t, std::uint32_t> frame{0, 0};
  friend bool operator==(const CaptionLayout&, const CaptionLayout&) = default;
};

// ---------------------------------------------------------------------------
// Steps of the preset layout

// The text as a keyword match sees it: white space trimmed, letters and
// digits kept at both ends, lower-cased.
std::string folded_word(std::string_view text);
// A word's text in a letter case.
std::string cased_text(std::string_view text, Case c);

// A keyword score of one caption of a run: numbers and long uncommon words
// score, slow speech adds one, and the user's learned preference for the word
// moves it by twice its value (held within -3 to 3).
double score_word(std::string_view text, std::optional<double> pace, double reference_pace,
                  const std::map<std::string, std::int64_t, std::less<>>& learned);
// The score of every caption of a run, paired with its word index, against
// the run's reference pace.
std::vector<std::pair<double, std::uint32_t>> score_words(
    std::span<const captions::Caption> run, const std::map<std::uint32_t, double>& paces,
    double reference_pace, const std::map<std::string, std::int64_t, std::less<>>& learned);
// The best word of a run of fewer than seven, the best two of a longer run,
// of those scoring 1.5 or more; ties go to the smaller word index.
std::vector<std::uint32_t> best_keywords(std::vector<std::pair<double, std::uint32_t>> scores,
                                         std::size_t run_length);
// Automatic keywords not switched off, and every word switched on.
std::set<std::uint32_t> merge_keywords(const std::set<std::uint32_t>& automatic,
                                       const Toggles& toggles);
// The non-empty ranges before, at and after the key word k of an n-word line.
std::vector<std::pair<std::size_t, std::size_t>> split_around(std::size_t k, std::size_t n);
// Reveal time of each character of the range: all at the start when the
// typing speed is above the limit, else spread evenly over the caption.
std::vector<std::int64_t> reveal_times(std::pair<std::int64_t, std::int64_t> chars,
                                       std::int64_t start, std::int64_t duration,
                                       std::int64_t count, double speed, double limit);
std::vector<std::int64_t> inner_times(std::span<const std::int64_t> times, std::int64_t lo,
                                      std::int64_t hi);

struct GradientSlice {
  std::int64_t x1 = 0;
  std::int64_t top = 0;
  std::int64_t x2 = 0;
  std::int64_t bottom = 0;
  std::string color;
  friend bool operator==(const GradientSlice&, const GradientSlice&) = default;
};
inline constexpr int kGradientSlices = 24;
// The colour of a gradient at a share 0..1 of its width, "#RRGGBB".
std::string gradient_at(std::span<const std::string> stops, double at);
// Slices [first, last) of the extent [left, left + width], coloured by the
// gradient over the whole line [line_left, line_left + line_width].
std::vector<GradientSlice> gradient_slices(std::pair<int, int> slices, double left, double width,
                                           double line_left, double line_width, std::int64_t top,
                                           std::int64_t bottom, std::span<const std::string> stops);

// A transcript word with the span its sound takes.
struct WordSound {
  std::uint32_t i = 0;
  std::string_view text;
  std::int64_t start = 0;
  std::int64_t end = 0;
};
// Time per letter of each word, by word index.
std::map<std::uint32_t, double> word_paces(std::span<const WordSound> words);
// The paces of the run's words that have one, in caption order.
std::vector<double> paces_of(std::span<const captions::Caption> run,
                             const std::map<std::uint32_t, double>& paces);
// Per position: the preset styles keywords and the caption's word is one.
std::vector<std::uint8_t> keyword_flags(std::span<const std::size_t> positions,
                                        std::span<const captions::Caption> captions,
                                        const Preset& preset,
                                        const std::set<std::uint32_t>& keywords);
// Each word in the preset's case, a keyword in the keyword's own case when
// it sets one.
std::vector<std::string> cased_texts(std::span<const std::size_t> positions,
                                     std::span<const std::uint8_t> flags,
                                     std::span<const captions::Caption> captions,
                                     const Preset& preset);
// The base font and the fonts of the upcoming, active and spoken looks that
// are set, in that order.
std::vector<std::string> preset_fonts(const Preset& preset);
struct WordFont {
  std::string font;                // drawn with
  std::vector<std::string> needs;  // every font the word may take
  friend bool operator==(const WordFont&, const WordFont&) = default;
};
std::vector<WordFont> word_fonts(std::span<const std::uint8_t> flags, const Preset& preset);
// The right edge of each character along a line starting at `x`.
using CharWidthFn = double (*)(const void* metrics, std::string_view character, double size);
std::vector<double> char_edges(std::string_view text, CharWidthFn width, const void* metrics,
                               double size, double tracking, double x);
// A word drawn elsewhere (a hook word): its span and word index.
struct DrawnWord {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t word = 0;
};
// Positions in [from, to) of captions shown as text: not empty and not drawn
// elsewhere over the same time.
std::vector<std::size_t> visible_captions(std::pair<std::size_t, std::size_t> positions,
                                          std::span<const captions::Caption> captions,
                                          std::span<const DrawnWord> drawn);
std::vector<std::uint8_t> word_in_set_flags(std::span<const captions::Caption> captions,
                                            const std::set<std::string, std::less<>>& words);
// A stacked block grows by one line at a time and stays centred.
struct StackStep {
  std::int64_t at = 0;
  double top = 0;     // centre offset less the first padding
  double inner = 0;   // centre offset less the second padding
  double bottom = 0;  // height below the centre offset plus the second padding
  friend bool operator==(const StackStep&, const StackStep&) = default;
};
std::vector<StackStep> stack_steps(std::span<const double> line_heights,
                                   std::span<const std::int64_t> line_starts, double gap,
                                   double available, double pad1, double pad2);

inline constexpr std::string_view kSampleSentence =
    "This is how your captions look on every video.";
inline constexpr std::int64_t kSampleWordLength = 15360;  // caption clock units per word
// One caption per word of the sample sentence, one after the other.
std::vector<captions::Caption> sample_caption_list(const captions::CaptionStyle& style,
                                                   std::int64_t per_word = kSampleWordLength);
struct SrtItem {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::string text;
  friend bool operator==(const SrtItem&, const SrtItem&) = default;
};
std::vector<SrtItem> srt_items(std::pair<std::size_t, std::size_t> positions,
                               std::span<const std::pair<std::int64_t, std::int64_t>> times,
                               std::span<const std::string> texts);

}  // namespace vx_jobs::caption_presets
