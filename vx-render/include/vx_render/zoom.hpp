#pragma once
// Keyframe zooms. ffmpeg's v360 filter serves as a flat-to-flat virtual
// camera: at 90 degrees of view both ways it shows its input unchanged, and a
// narrower view with moved offsets zooms into any point. A commands file
// drives the instance "v360@mz"; the zoomed copy is laid over the unzoomed
// picture only while the zoom exceeds 1.000001, so frames without a zoom are
// never resampled. The fast way decodes the source in a second ffmpeg and
// zooms the frames here (see zoom_feed.hpp).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_render/filters.hpp"

namespace vx_render::video {

struct ZoomKey {
  double t = 0;     // seconds
  double zoom = 1;  // below 1 counts as 1
  double cx = 0.5;  // fractions of the frame
  double cy = 0.5;
};

// The part of the v360 input the output shows at zoom 1, in fractions.
struct Region {
  double x = 0;
  double y = 0;
  double w = 1;
  double h = 1;
};

// The camera of one command; the values are read back from the command's
// own seven-decimal text, so the fast way zooms exactly as the filter does.
struct ZoomView {
  float h_fov = 90;
  float v_fov = 90;
  float h_offset = 0;
  float v_offset = 0;
  friend bool operator==(const ZoomView&, const ZoomView&) = default;
};

struct ZoomCommand {
  std::string text;  // one sendcmd command without its time
  double time = 0;
  ZoomView view;
};

// One entry per output frame: the camera when a key falls on the frame.
using FrameViews = std::vector<std::optional<ZoomView>>;

struct Motion {
  std::string expr;  // the zoom factor as an ffmpeg expression of t
  std::vector<ZoomKey> keys;
  double max_zoom = 1;

  // v360 inside the main graph over the whole picture; writes `commands`.
  std::expected<std::string, std::error_code> full(const std::string& prefix,
                                                   const std::string& suffix, std::uint32_t width,
                                                   std::uint32_t height,
                                                   const std::filesystem::path& commands) const;

  // The cameras of a sub-rectangle of the frame, for masks made for it.
  FrameViews mask_views(const Region& view, const std::vector<double>& frame_times,
                        double fps) const;
};

std::vector<ZoomCommand> zoom_commands(const std::vector<ZoomKey>& keys, const Region& region,
                                       const std::string& name);

// The contents of a commands file.
std::string zoom_command_text(const std::vector<ZoomKey>& keys, const Region& region);

// Where the output frame lies in the source scaled to cover it, and the
// prescaled size that keeps the largest zoom at full resolution.
std::pair<Region, std::pair<std::uint32_t, std::uint32_t>> zoom_cover_region(
    std::uint32_t src_width, std::uint32_t src_height, std::uint16_t crop_x, const OutFrame& frame,
    double max_zoom);

std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>> zoom_prescale(
    const std::string& extra, std::uint32_t src_width, std::uint32_t src_height,
    std::uint32_t width, std::uint32_t height, double max_zoom);

// v360 over the cover of the output frame; writes `commands`.
std::expected<std::string, std::error_code> full_on_cover(
    const Motion& motion, const std::string& base, const std::string& extra,
    std::uint32_t src_width, std::uint32_t src_height, std::uint16_t crop_x, const OutFrame& frame,
    const std::filesystem::path& commands);

FrameViews zoom_frame_params(const std::vector<ZoomKey>& keys, const Region& region,
                             const std::vector<double>& frame_times, double fps);

// The fed frames (input `input`) laid over the base chain.
std::string zoom_from_frames(const Motion& motion, const std::string& base, std::uint64_t input,
                             std::int64_t tb_num, std::int64_t tb_den, const std::string& setpts,
                             const std::string& extra);

// The zoom decoder's ffmpeg arguments: the source through `graph_file`
// (ending in [zin]) as raw yuv420p frames on standard output.
std::vector<std::string> zoom_decoder_args(const std::filesystem::path& source,
                                           const std::filesystem::path& graph_file,
                                           const vx_core::schema::plan::EditPlan& plan,
                                           const vx_core::schema::media::VideoInfo& video);

struct BlurSample {
  double t = 0;
  double sigma = 0;
};

// A timed gaussian blur driven by commands; empty without samples.
std::string motion_blur_chain(const std::optional<std::vector<BlurSample>>& samples);

// A per-frame integer sequence as an expression of the frame number N.
std::string frame_expression(const std::vector<std::int64_t>& values);

}  // namespace vx_render::video
