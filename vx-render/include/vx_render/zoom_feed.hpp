#pragma once
// The fast keyframe zoom: a second ffmpeg decodes the source to raw frames,
// a thread of the render zooms every output frame here and writes it into
// the named pipe "zoom_frames.fifo", which the main ffmpeg run reads as a
// raw yuva420p input. Frames without a zoom are sent fully transparent.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/zoom.hpp"

namespace vx_render::video {

// Draws the zoomed picture of `view` from one source plane into one
// destination plane; with `alpha` also its coverage (255 inside the source,
// 0 outside). Rows are shared among `threads` workers.
void zoom_sample(const std::uint8_t* src, std::uint32_t src_w, std::uint32_t src_h,
                 std::uint8_t* dst, std::uint32_t dst_w, std::uint32_t dst_h, std::uint8_t* alpha,
                 const ZoomView& view, unsigned threads);

struct ZoomFeed {
  std::filesystem::path fifo;
  std::uint32_t src_w = 0;
  std::uint32_t src_h = 0;
  FrameViews views;  // one per output frame
  std::uint32_t out_w = 0;
  std::uint32_t out_h = 0;
};

// Opens the pipe for writing (blocking until the main run opens it, then
// sets `opened`), runs the decoder with `decoder_args` and sends one zoomed
// frame per view. The number of frames sent, or an error text.
std::expected<std::uint64_t, std::string> feed_zoom_frames(
    const vx_media::sidecar::Sidecar& tools, const std::vector<std::string>& decoder_args,
    vx_media::sidecar::RunOptions decoder_options, const ZoomFeed& feed, std::atomic<bool>& opened);

using ZoomFeeder = std::function<std::expected<std::uint64_t, std::string>(std::atomic<bool>&)>;

struct ZoomFeedOutcome {
  std::expected<std::string, vx_media::MediaError> main;
  std::optional<std::expected<std::uint64_t, std::string>> feeder;
};

// Runs the main command while `feeder` runs on a thread of its own. When
// the main run ends before the feeder has opened the pipe, the pipe is
// opened from the reading side until it has, so the feeder can end; the
// thread is always joined.
ZoomFeedOutcome run_with_zoom_feed(const vx_media::sidecar::Sidecar& tools,
                                   const std::vector<std::string>& args,
                                   vx_media::sidecar::RunOptions options,
                                   const std::filesystem::path& fifo, const ZoomFeeder& feeder);

}  // namespace vx_render::video
