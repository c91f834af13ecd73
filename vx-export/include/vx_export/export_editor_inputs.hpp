#pragma once
// More of what one export gathers for its render, editor timelines and
// drafts: the merged clips' pictures on the plan, the rendered movies laid
// over the frame, the written sound files as timeline times, and the values
// stored for a merged clip.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_captions/caption_presets.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_layers/compound.hpp"
#include "vx_layers/layer_transitions.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_jobs/transform.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/placement.hpp"

namespace vx_jobs::export_ {

// What every merged clip's picture needs beyond the clip itself.
struct MergedPictureContext {
  const vx_core::schema::plan::EditPlan* plan = nullptr;
  vx_core::schema::media::VideoInfo source;
  std::uint32_t out_width = 0;
  std::uint32_t out_height = 0;
  compound::FrameCrop crop;
  std::array<std::int64_t, 2> fps{30, 1};
};
// Where each merged clip's picture (named in `pictures`, clip by clip)
// replaces the main video, clip after clip; a clip without a picture name
// has nothing drawn yet and gives none.
std::vector<vx_core::schema::plan::MergedPicture> merged_pictures(
    std::span<const compound::MergedClip> merged, std::span<const std::string> pictures,
    const MergedPictureContext& context);

// The caption emoji as pictures burned over the captions: "{code}.png" in
// `emoji_dir`, placed and sized in whole pixels (halves away from zero),
// shown from its first frame to its last at `fps` frames a second (a rate
// that is not above 0 counts as 1).
std::vector<vx_render::video::CaptionImage> emoji_pictures(
    std::span<const caption_presets::EmojiPlace> placements, const std::filesystem::path& emoji_dir,
    double fps);

// A rendered movie laid over the frame: its scale of the frame and its
// offset from the frame's middle in half-frames, y up.
struct MovieInput {
  std::filesystem::path file;
  double scale = 1;
  double x = 0;
  double y = 0;
  friend bool operator==(const MovieInput&, const MovieInput&) = default;
};
// One input per named item: "{name}.mov" in `folder`; a full-frame movie
// fills the frame, any other sits where `place` puts the main video.
std::vector<MovieInput> movie_inputs(std::span<const std::optional<std::string>> names,
                                     const std::filesystem::path& folder, bool full_frame,
                                     const vx_render::video::Placement& place);

// A sound file written for the draft, in samples.
struct AudioFile {
  std::filesystem::path path;
  std::int64_t start = 0;
  std::int64_t end = 0;
};
struct AudioSpan {
  std::string path;  // as it is shown
  vx_core::rational::Rational start;
  vx_core::rational::Rational end;
  friend bool operator==(const AudioSpan&, const AudioSpan&) = default;
};
// Each file's times exactly, in seconds; the first time that cannot be
// made ends the walk with its error's text.
std::expected<std::vector<AudioSpan>, std::string> audio_file_spans(
    std::span<const AudioFile> files, std::uint32_t sample_rate);

// The values stored under `key`, in order.
template <class Value>
std::vector<Value> values_for_key(const std::vector<std::pair<std::uint64_t, Value>>& pairs,
                                  std::uint64_t key) {
  std::vector<Value> out;
  for (const auto& [k, v] : pairs)
    if (k == key) out.push_back(v);
  return out;
}

// A merged clip's drawn picture, by the clip's id.
struct MergedClipPicture {
  std::uint64_t id = 0;
  std::filesystem::path file;
  friend bool operator==(const MergedClipPicture&, const MergedClipPicture&) = default;
};
// Every merged clip drawn in order with the captions stored for its id (the
// first, when several are); the first clip that cannot be drawn ends the
// walk with its failure.
std::expected<std::vector<MergedClipPicture>, std::string> merged_clip_pictures(
    const compound::DrawContext& context, std::span<const compound::MergedClip> merged,
    const std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>>& captions);
// The drawn pictures as (id, file as it is shown) pairs.
std::vector<std::pair<std::uint64_t, std::string>> value_and_name(
    std::span<const MergedClipPicture> pictures);

// Where the main video sits for another editor over one run of the main
// track: its centre's offset from the frame's middle in output pixels,
// turned with it.
struct EditorPlace {
  double x = 0;
  double y = 0;
  double scale = 1;
  double rotation_deg = 0;
  double opacity = 1;
  friend bool operator==(const EditorPlace&, const EditorPlace&) = default;
};
std::vector<EditorPlace> main_places_for_editor(
    std::span<const std::optional<transform::Place>> runs, std::uint32_t width,
    std::uint32_t height);

// The runs' places with the runs the main clip has keyframes on left empty:
// their place moves, so no one place stands for them.
std::vector<std::optional<transform::Place>> places_skipping_runs(
    const std::vector<std::optional<transform::Place>>& places, const layers::KeyedMain& keyed);

// The drawn items (text boxes) of the groups, walked in order.
std::vector<vx_render::layers::Item> text_box_items(
    std::span<const std::vector<vx_render::layers::Item>> groups);
// Once, when a text box carries frosted glass the editors cannot show.
inline constexpr std::string_view kFrostedGlassNote =
    "Text boxes' frosted glass isn't in editor exports (it blurs the picture under it); their "
    "text is.";
std::optional<std::string> frosted_glass_note(std::span<const vx_render::layers::Item> text_boxes);

// The leading items, then per photo on the frame the full-frame picture
// over the frame and the photo's own picture (by its index among
// `photo_files`) in its box, both over the photo's time; then the trailing
// items. A photo without a picture file gives only the first.
struct PhotoFrame {
  std::filesystem::path full_frame;
  std::span<const std::filesystem::path> photo_files;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::vector<vx_render::layers::Item> placed_photo_items(
    std::span<const vx_render::layers::Item> leading, std::span<const photos::Shown> shown,
    std::span<const vx_render::layers::Item> trailing, const PhotoFrame& frame);

// The one or two present values, in order.
template <class T>
std::vector<T> present_values(const std::optional<T>& first, const std::optional<T>& second) {
  std::vector<T> out;
  if (first) out.push_back(*first);
  if (second) out.push_back(*second);
  return out;
}
// The present texts among a leading one and each entry's `text`, in order.
template <class Entry>
std::vector<std::string> present_texts(const std::optional<std::string>& lead,
                                       std::span<const Entry> entries,
                                       std::optional<std::string> Entry::*text) {
  std::vector<std::string> out;
  if (lead) out.push_back(*lead);
  for (const Entry& e : entries)
    if (e.*text) out.push_back(*(e.*text));
  return out;
}

// The built recordings as timeline clips: each one's media and its path as
// it is shown.
std::vector<std::pair<vx_core::schema::media::MediaInfo, std::string>> clip_inputs(
    std::span<const combine::BuiltClip> clips);

// The two items of each transition, or none when either is not found: an
// item in a group by its index, an extra item by its id's index.
using ItemPair = std::pair<vx_render::layers::Item, vx_render::layers::Item>;
std::vector<std::optional<ItemPair>> transition_item_pairs(
    std::span<const layer_transitions::PlacedTransition> placed,
    const layer_transitions::Groups& groups, std::span<const layer_transitions::ExtraItem> extra,
    const std::map<std::uint64_t, std::size_t>& ids);
// Each transition whose items were found drawn; none for the others. The
// first drawing that fails ends the walk with its failure.
std::expected<std::vector<std::optional<std::filesystem::path>>, std::string> transition_pictures(
    const compound::DrawContext& context,
    std::span<const layer_transitions::PlacedTransition> placed,
    std::span<const std::optional<ItemPair>> pairs);

}  // namespace vx_jobs::export_
