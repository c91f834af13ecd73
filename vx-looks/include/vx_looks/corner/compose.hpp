#pragma once
// The drawn speaker layer of a corner composition: decoders for the edited
// picture and the cut-out's masks, one frame reader, workers that draw the
// speaker into transparent frames, and the frames handed on strictly in
// order; and that layer encoded into one video with alpha.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_looks/corner/cutout.hpp"
#include "vx_looks/corner/layer_place.hpp"
#include "vx_jobs/transform.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/filters.hpp"

namespace vx_jobs::corner::compose {

// Where the picture may cut and how the speaker layer moves, for the whole
// video.
struct Geometry {
  layer::Side side = layer::Side::left;
  layer::Side side_auto = layer::Side::left;
  std::pair<double, double> touch{0, 0};   // shares of mask rows at the left and right edge
  std::vector<std::uint64_t> takes;        // visual cuts and the plan's seams
  std::vector<std::uint64_t> lock_bounds;  // the visual cuts alone
  std::vector<layer::Xf> xf;               // one per frame
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The output frames at which the plan joins two kept ranges, at num ÷ den.
std::vector<std::uint64_t> seam_frames(const vx_core::schema::plan::EditPlan& plan,
                                       std::int64_t num, std::int64_t den);
// The geometry from the faces, the plan's seams and the given masks (1080 ×
// 1920 bytes each); `side` is the caller's choice, none for the measured one.
Geometry geometry_from(const vx_core::schema::plan::EditPlan& plan, const cutout::Cut& cut,
                       std::span<const std::vector<std::uint8_t>> masks,
                       std::optional<layer::Side> side);
// The same with sixteen masks read from "masks.mkv"; a file that does not
// read leaves the side measured from fewer masks or none.
Geometry geometry(const vx_media::sidecar::Sidecar& tools,
                  const vx_core::schema::plan::EditPlan& plan, const std::filesystem::path& masks,
                  const cutout::Cut& cut, std::optional<layer::Side> side);

// What the speaker is drawn from.
struct Speaker {
  const vx_media::sidecar::Sidecar* tools = nullptr;
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  std::vector<vx_render::video::ClipColor> colours;
  std::uint32_t crop_x = 500;   // thousandths of the width the cover crop leaves over
  std::filesystem::path masks;  // the cut-out's "masks.mkv"
  cutout::Cut cut;              // faces, frame count and rate of the output
  Geometry geometry;
  std::optional<transform::Place> place;  // the speaker's saved place
};

// The width the plate and masks are decoded at: the output width for a 9:16
// output, else the even 9:16 width for the height.
std::uint64_t layer_width(std::uint64_t width, std::uint64_t height);
// The mask decoder, seeking to two frames before `start` from frame 3 on.
std::vector<std::string> mask_args(const std::filesystem::path& masks, std::uint64_t start,
                                   std::uint64_t lw, std::uint64_t lh, std::int64_t num,
                                   std::int64_t den);

using Shown = std::function<bool(std::uint64_t)>;
using Cancel = std::function<bool()>;
// Gets each frame, in order, as RGBA bytes of the output size; an error text
// stops the composition.
using Sink = std::function<std::optional<std::string>(std::uint64_t, std::string_view)>;

// Draws frames start .. end − 1 (within the cut-out) and hands each to
// `sink` in frame order; a frame not shown is blank, or with `full` the
// whole picture, opaque. Returns the number of frames handed on.
std::expected<std::uint64_t, std::string> build(const Speaker& speaker, const Shown& shown,
                                                bool full, std::uint64_t start, std::uint64_t end,
                                                std::uint32_t width, std::uint32_t height,
                                                const vx_render::video::OutFrame& canvas,
                                                std::uint64_t threads, const Cancel& cancel,
                                                const Sink& sink);

using Progress = std::function<void(std::uint64_t, std::uint64_t)>;

// Writes whole frames to the encoder's standard input and reports
// (frames written, frames in all) after each.
class FrameWriter {
 public:
  FrameWriter(vx_media::sidecar::StdinWriter& input, Progress progress, std::uint64_t total)
      : input_(input), progress_(std::move(progress)), total_(total) {}
  std::optional<std::string> operator()(std::uint64_t frame, std::string_view bytes);

 private:
  vx_media::sidecar::StdinWriter& input_;
  Progress progress_;
  std::uint64_t total_;
};

// The encoder reading raw RGBA frames from standard input: HEVC with alpha,
// or with `prores` ProRes 4444.
std::vector<std::string> encoder_args(std::uint32_t width, std::uint32_t height, std::int64_t num,
                                      std::int64_t den, bool prores,
                                      const std::filesystem::path& part);
// The speaker workers of a layer video: two fewer than the processors, at
// least 2 (4 when the count is unknown), within the background limit.
std::uint64_t default_workers();

// Every frame of the cut-out drawn and encoded into `output`, written as
// "{output without extension}.mov.part" and renamed when all went well.
std::optional<std::string> layer_video(const Speaker& speaker, const Shown& shown,
                                       std::uint32_t width, std::uint32_t height, bool prores,
                                       const std::filesystem::path& output,
                                       const vx_media::sidecar::CancelToken* cancel,
                                       const Progress& progress);

}  // namespace vx_jobs::corner::compose
