#pragma once
// The finished video of a speaker-in-corner layout: the output frames cut
// into chunks rendered side by side, each chunk's encoder compositing the
// background segments, the cut-out speaker arriving on its standard input,
// the picture layers and the captions; then the chunks joined, the sound
// added, the file verified and only then given its name.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_looks/corner/compose.hpp"
#include "vx_looks/corner/cutout.hpp"
#include "vx_looks/corner/segments.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/placement.hpp"

namespace vx_jobs::corner::render {

// The corner layout the application keeps for a job and hands to exports.
struct Layout {
  std::string cutout_key;
  cutout::Cut cut;              // the output's frame count and rate
  std::filesystem::path masks;  // the cut-out's "masks.mkv"
  std::uint32_t cover = 500;
  std::vector<Segment> segments;
  std::vector<vx_render::video::MainPlace> places;  // where the speaker layer sits
  bool speaker_hidden = false;
  // How the drawn speaker stands and moves; measured from the cut-out when
  // the application kept none.
  std::optional<compose::Geometry> geometry;
  std::optional<transform::Place> speaker_place;  // the user's saved place of the speaker
};

// What the drawn speaker of a layout comes from.
compose::Speaker speaker_of(const vx_media::sidecar::Sidecar& tools,
                            const vx_core::schema::media::MediaInfo& media,
                            const vx_core::schema::plan::EditPlan& plan, const Layout& layout);

struct CornerRender {
  Layout layout;
  std::filesystem::path audio;  // the edit's finished sound
  std::uint64_t audio_samples = 0;
  std::string audio_codec = "pcm_s24le";  // of a QuickTime output
  std::filesystem::path work_dir;
  std::filesystem::path output;
  const vx_media::sidecar::Sidecar* tools = nullptr;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  std::vector<vx_render::video::ClipColor> clip_colours;
  std::optional<vx_render::video::Subtitles> subtitles;
  std::optional<vx_render::layers::Layers> layers;
  std::uint32_t choice = 0;  // the renderer's packed output choice
  bool mp4 = false;          // false: QuickTime with PCM sound
  vx_render::video::OutFrame canvas;
  std::uint64_t chunks = 1;
};

struct CornerRendered {
  std::uint64_t frames = 0;
  std::string encoder;
};

// The chunk count an export asks for: VANTREL_CORNER_CHUNKS when it is a
// decimal number above 0 (one leading "+" allowed), else 1.
std::uint64_t default_chunks();
// The chunk count a setting's text asks for, by the same rule.
std::uint64_t parse_chunks(std::optional<std::string_view> value);

// The input arguments (appended to `inputs`) and the filter graph, ending in
// "[v]", of output frames s .. e − 1.
std::string chunk_graph(const CornerRender& job, std::uint64_t s, std::uint64_t e,
                        const std::string& pix_fmt, std::vector<std::string>& inputs);

// Renders the layout into `output`; `progress` gets fractions 0 to 1 on the
// calling thread.
std::expected<CornerRendered, std::string> render(const CornerRender& job,
                                                  const std::function<void(float)>& progress);

// Whether the speaker is cut out at each frame of s .. e − 1: inside a
// segment that is not blank.
std::vector<bool> shown_frames(const Layout& layout, std::uint64_t s, std::uint64_t e);

// The layout's speaker geometry measured from its faces, seams and masks.
compose::Geometry measured_geometry(const vx_media::sidecar::Sidecar& tools,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    const Layout& layout);
// The job with that geometry when the layout keeps none.
CornerRender with_geometry(const CornerRender& job);

// Writes frames s .. e − 1 of the drawn speaker layer to `writer`, RGBA of
// the canvas size; where the speaker is not cut out, the whole picture
// (`full`) or nothing. Each frame written counts in `done`. Returns the
// error text, if any.
std::optional<std::string> feed_speaker(const CornerRender& job, std::uint64_t s, std::uint64_t e,
                                        std::uint32_t threads, bool full,
                                        vx_media::sidecar::StdinWriter& writer,
                                        std::atomic<std::uint64_t>& done);

// The layout for a CapCut draft: the speaker layer as its own video with
// alpha over the background clips.
struct CapcutClip {
  std::filesystem::path path;
  std::int64_t source_start_us = 0;  // 0 for a picture
  std::int64_t start_us = 0;
  std::int64_t duration_us = 0;
  double number = 0;
  bool copy_into_draft = false;  // the draft refers to the file where it is
  bool still = false;
  friend bool operator==(const CapcutClip&, const CapcutClip&) = default;
};
struct CapcutTrack {
  std::filesystem::path speaker_video;  // "corner_speaker_layer.mov" in the folder
  std::vector<CapcutClip> clips;        // one per segment that is not blank
  std::uint32_t cover = 500;
};

// Frame `frame` at fps_num ÷ fps_den in whole microseconds (truncated); 0
// when it does not fit or the rate has no numerator.
std::int64_t frame_us(std::uint64_t frame, std::int64_t fps_num, std::int64_t fps_den);
std::vector<CapcutClip> capcut_clips(const Layout& layout);

// Renders the speaker layer as ProRes 4444 with alpha into the folder (the
// speaker only inside segments that are not blank) and lists the clips.
std::expected<CapcutTrack, std::string> capcut_track(const vx_media::sidecar::Sidecar& tools,
                                                     const vx_core::schema::media::MediaInfo& media,
                                                     const vx_core::schema::plan::EditPlan& plan,
                                                     const Layout& layout,
                                                     const std::filesystem::path& folder,
                                                     const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::corner::render
