#pragma once
// More of what one export gathers for its render, editor timelines and
// drafts: the merged clips' pictures on the plan, the rendered movies laid
// over the frame, the written sound files as timeline times, and the values
// stored for a merged clip.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/caption_presets.hpp"
#include "vx_jobs/compound.hpp"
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
std::vector<std::string> values_for_key(
    std::span<const std::pair<std::uint64_t, std::string>> pairs, std::uint64_t key);

}  // namespace vx_jobs::export_
