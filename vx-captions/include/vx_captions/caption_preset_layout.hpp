#pragma once
// The laid-out captions of a preset look: the preset fonts and their
// metrics, the user's caption options, every group of words fitted and
// placed on the frame, and the ASS and SRT texts written from that one
// layout.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "vx_captions/caption_presets.hpp"
#include "vx_captions/captions.hpp"
#include "vx_captions/font_metrics.hpp"

namespace vx_jobs::caption_presets {

// One row of the preset font table.
struct PresetFont {
  std::string_view id;
  std::string_view file;
  std::string_view family;
  bool bold = false;
  bool italic = false;
};
std::optional<PresetFont> preset_font(std::string_view id);
// Where the preset font files are installed: "caption-presets" beside the
// caption fonts folder.
std::filesystem::path fonts_dir();
// The measured font of a preset font id, read once per process; none for an
// unknown id or a file that cannot be read (the installed face fontconfig
// matches stands in for a file not shipped).
const font_metrics::FontMetrics* metrics(std::string_view id);

// The caption options of a job that the layout reads.
struct Opts {
  std::optional<double> line_height;
  std::string hook_then;
  std::map<std::string, std::string, std::less<>> accents;
  std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> hidden;
  std::pair<std::uint32_t, std::uint32_t> frame{0, 0};
  // Output positions where a zoom jumps: no group is shown across one.
  std::vector<std::int64_t> splits;
  double letter_em = 0;
  std::uint32_t size_pct = 0;
  std::int32_t nudge_pct = 0;
  bool no_echo = false;
};

// The preset with the user's accent colour applied.
Preset resolve(std::string_view style_id, const Preset& preset,
               const std::map<std::string, std::string, std::less<>>& accents);

// The look of a word in one reading state: 0 upcoming, 1 active, 2 spoken.
struct Drawn {
  std::string fill;
  std::string font;
  std::string stroke_color;
  std::vector<std::string> gradient;
  std::optional<Shadow> shadow;
  std::optional<Glow> glow;
  double opacity = 1;
  double scale = 1;
  double stroke = 0;
  bool hollow = false;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};
Drawn drawn(const Preset& preset, const PWord& word, int state);

// Every caption word of a video laid out in the preset of `style_id`; none
// when the style has no preset or a font it needs cannot be measured. With
// `allow_hook` set the hook words of a look drawn behind the speaker are
// placed huge, one at a time; cleared, they are laid out as ordinary groups. Emoji pictures are not
// placed.
std::optional<CaptionLayout> layout(std::span<const captions::Caption> cues,
                                    const captions::ClauseEnds& clause_ends,
                                    std::string_view style_id, const Opts& opts,
                                    const std::set<std::uint32_t>& keywords, std::uint32_t rate,
                                    bool allow_hook);

// The automatic keywords of the cue words: the best one of each spoken
// phrase (two of a phrase of seven words or more) that scores 1.5 or more.
std::set<std::uint32_t> auto_keywords(
    std::span<const captions::Caption> cues,
    std::span<const vx_core::schema::transcript::Word> words,
    const captions::ClauseEnds& clause_ends,
    const std::map<std::string, std::int64_t, std::less<>>& learned, std::uint32_t rate);

// The script of a layout; none when a word's font cannot be drawn.
std::optional<std::string> ass(std::span<const captions::Caption> cues, const CaptionLayout& layout,
                               std::uint32_t rate);
// The hook words alone, each over its own time, for the layer drawn behind
// the speaker; none when a word's font cannot be drawn.
std::optional<std::string> ass_behind(const CaptionLayout& layout, std::uint32_t rate);
// The SRT text: hook words, then one item per group, by start.
std::string srt(const CaptionLayout& layout, std::uint32_t rate);
// A sample position as a script time, H:MM:SS.cc, rounded to the nearest
// hundredth (a negative position counts as 0).
std::string ass_time(std::int64_t t, std::uint32_t rate);
// A script head with no events, for the default frame.
std::string empty_ass();

}  // namespace vx_jobs::caption_presets
