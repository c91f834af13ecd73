#pragma once
// The small operations of the motion module: the timeline context that
// carries key times between the source and the output and onto snap points,
// keeping only the zooms that enlarge the picture, the zooms of one clip,
// the spans and moves of a zoom's keys, the blocks of the AI request and
// the reading of its answers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_jobs::motion {

// A kept stretch of the source and where it starts on the output.
struct KeepSpan {
  std::int64_t src_start = 0;
  std::int64_t src_end = 0;
  std::int64_t out_start = 0;
  std::int64_t out_end() const { return out_start + (src_end - src_start); }
};

struct WordSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// A transcript line by the indices of its first and last word.
struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::string text;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};

struct Context {
  std::vector<KeepSpan> keeps;      // in order
  std::vector<std::int64_t> snaps;  // sorted, on the output
  std::int64_t end = 0;             // the output's end
  std::vector<WordSpan> words;
  std::vector<LineSpan> lines;

  // The first snap point at or after `t`; without one, the smaller of `t`
  // and the end.
  std::int64_t snap(std::int64_t t) const;
  // The nearer snap point around `t` (the later of two equally near ones),
  // the first before them all, the last after them all; without any, the
  // smaller of `t` and the end.
  std::int64_t snap_near(std::int64_t t) const;
  // A source time on the output: inside a keep it keeps its offset from the
  // keep's start; in a removed stretch it goes to the start of the next
  // keep, and after the last keep to the output's end.
  std::int64_t to_out(std::int64_t src) const;
};

// A zoom as resolving leaves it: keys whose `v` is the fraction of the
// strength they reach.
struct Resolved {
  std::string label;
  std::vector<Key> keys;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t strength_pct = 100;  // 100: no enlargement
  Kind kind = Kind::Push;
};

// A zoom with its framing.
struct Placed {
  std::string label;
  std::vector<Key> keys;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double z = 1;  // 1: the unzoomed picture
  double cx = 0.5;
  double cy = 0.5;
  bool framed = false;
  Kind kind = Kind::Push;
  // The factor at output time `t`: the zoom's own while [start, end)
  // covers it, none otherwise.
  std::optional<double> z_at(std::int64_t t) const;
};

// Removes the zooms whose factor is not above 1.000001.
void keep_real_zooms(std::vector<Placed>& zooms);
// The largest zoom factor, none when no zoom is left.
std::optional<double> max_zoom(const std::vector<Placed>& zooms);

// One keyframe of a keep for editors: the frame from the keep's first
// output frame, the zoom factor and the picture's offset.
struct EditorKey {
  std::int64_t frame = 0;
  double z = 1;
  double dx = 0;
  double dy = 0;
  friend bool operator==(const EditorKey&, const EditorKey&) = default;
};
// The editor keys of each keep, none for a keep whose zoom never leaves
// 1.0. `key_times` are output times; frames are of `frame_num`/`frame_den`
// seconds, counted from output times at `sample_rate`, halves rounded up.
std::vector<std::optional<std::vector<EditorKey>>> nle_keys(std::span<const KeepSpan> keeps,
                                                            std::span<const Placed> zooms,
                                                            std::span<const std::int64_t> key_times,
                                                            std::uint32_t sample_rate,
                                                            std::int64_t frame_num,
                                                            std::int64_t frame_den);

// The frame `samples` after a piece's start, frames of `frame_num`/`frame_den`
// seconds, halves up.
std::int64_t editor_frame(std::int64_t samples, std::uint32_t sample_rate, std::int64_t frame_num,
                          std::int64_t frame_den);
// The key at zoom `z` about the fixed point (x, y): the picture's move that
// keeps that point in place.
EditorKey editor_key(std::int64_t frame, double z, double x, double y);
// None when every key is the first one and that one is no zoom; one key at
// frame 0 when nothing moves; else the keys without repeated frames.
std::optional<std::vector<EditorKey>> editor_keys_reduced(std::vector<EditorKey> keys);

// The face boxes of the track seen in [start, end].
std::vector<FaceBox> faces_between(std::span<const FaceSample> faces, std::int64_t start,
                                   std::int64_t end);
// The zooms that overlap a clip and enlarge the picture, moved back by the
// clip's offset, with the faces seen during each.
std::vector<ClipZoomPart> clip_zooms(std::span<const Resolved> zooms, std::int64_t clip_start,
                                     std::int64_t clip_len, std::int64_t offset,
                                     std::span<const FaceSample> faces);
// The zooms of keep `keep` of the plan as a layer item carries them: times
// from the keep's output start; none when `keep` is no keep of the plan or
// no zoom that enlarges the picture overlaps it.
std::optional<ClipZoom> keep_zoom(std::span<const Resolved> zooms,
                                  std::span<const FaceSample> faces,
                                  const vx_core::schema::plan::EditPlan& plan, std::size_t keep);

// A hand key on the output: its snapped time, its zoom within 100 to 150.
struct KeyPlace {
  std::int64_t at = 0;
  double pct = 0;
  Ease ease = Ease::Smooth;
  friend bool operator==(const KeyPlace&, const KeyPlace&) = default;
};
std::vector<KeyPlace> key_places(std::span<const HandKey> keys, const Context& ctx);

// A key of a zoom with its value in percent and the span it may move in.
struct KeySpan {
  std::int64_t at = 0;
  double value = 0;
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  bool ease = false;
  bool linear = false;
  friend bool operator==(const KeySpan&, const KeySpan&) = default;
};
// The keys of zoom `pos` among the zooms spanning `spans`, whose strength
// is `strength_pct`; keys in time order with `v` a fraction of the strength.
std::vector<KeySpan> key_spans(std::span<const Key> keys, std::size_t pos,
                               std::span<const std::pair<std::int64_t, std::int64_t>> spans,
                               std::uint32_t strength_pct, const Context& ctx);
// Key times moved by `step` snap points, or by `shift` to the nearest one
// where there is no such point, then carried onto the output.
std::vector<std::int64_t> moved_keys(std::span<const std::int64_t> times, std::ptrdiff_t step,
                                     std::int64_t shift, const Context& ctx);
// Key times carried onto the output; values and flags stay.
std::vector<Key> keys_through_keeps(std::span<const Key> keys, const Context& ctx);

// One block of the AI request's system prompt.
struct PromptBlock {
  std::string title;
  std::string text;
  bool include = false;
};
// The included blocks as (title, text), in the order "The hook", "The punch
// lines", "The lists".
std::vector<std::pair<std::string, std::string>> chosen_blocks(const PromptBlock& hook,
                                                               const PromptBlock& punch_lines,
                                                               const PromptBlock& lists);

// The lines of at most 8 words with their number in the whole list.
std::vector<std::pair<std::size_t, LineSpan>> short_lines(std::span<const LineSpan> lines);
// The elements of the answer's "items" that are non-negative integers.
std::vector<std::uint64_t> list_items(const vx_core::json::Value& answer);
// A list needs two items or more, each below `word_count`, strictly rising.
bool check_lists(std::span<const std::uint64_t> items, std::size_t word_count);
// The word indices within the word list whose snapped start is not before
// `earliest`.
std::vector<std::uint32_t> words_from(std::span<const std::uint32_t> words, const Context& ctx,
                                      std::int64_t earliest);
// Each word's snapped start; every index lies within the word list.
std::vector<std::int64_t> snapped_starts(std::span<const std::uint32_t> words, const Context& ctx);
// The text split at white space, each piece in lower case without the
// non-letters and non-digits around it; punctuation alone gives "".
std::vector<std::string> text_tokens(std::string_view text);
// The number each indexed record carries.
template <class R>
std::vector<std::uint32_t> numbers_of(std::span<const std::size_t> indices,
                                      std::span<const R> records, std::uint32_t R::*number) {
  std::vector<std::uint32_t> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) out.push_back(records[i].*number);
  return out;
}

}  // namespace vx_jobs::motion
