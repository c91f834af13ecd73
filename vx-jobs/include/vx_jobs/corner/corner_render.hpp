#pragma once
// The finished video of a speaker-in-corner layout: the output frames cut
// into chunks rendered side by side, each chunk's encoder compositing the
// background segments, the cut-out speaker arriving on its standard input,
// the picture layers and the captions; then the chunks joined, the sound
// added, the file verified and only then given its name.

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
#include "vx_jobs/corner/cutout.hpp"
#include "vx_jobs/corner/segments.hpp"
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
};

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

}  // namespace vx_jobs::corner::render
