#pragma once
// Nothing reaches its final name before it passes here: the stream facts and
// packet timestamps of a finished file (ffprobe), then a complete decode
// (ffmpeg). Also how many frames an edit must produce, and which source
// frame each of them shows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_render::video {

// What a finished file must show.
struct OutputExpectation {
  std::string audio_codec;
  std::optional<std::string> primaries;  // colour tags: absent ones are not checked
  std::optional<std::string> transfer;
  std::optional<std::string> matrix;
  std::optional<std::string> range;
  std::string pix_fmt;
  std::uint64_t frames = 0;
  std::uint64_t audio_samples = 0;  // per channel
  bool check_size = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rotation = 0;  // degrees, 0..359
  // The audio count from the MP4 edit list instead of the stream's duration.
  bool mp4_audio = false;
};

// Source frames inside the keeps' video ranges plus the gap frames.
std::uint64_t expected_frames(const vx_core::schema::plan::EditPlan& plan,
                              const std::vector<std::int64_t>& frame_pts);

// One frame of the edited output: its time in the source's time base and the
// source frame (by its time) it shows; none where the output is a gap.
struct OutputFrame {
  std::int64_t time = 0;
  std::optional<std::int64_t> source;
  friend bool operator==(const OutputFrame&, const OutputFrame&) = default;
};

// Every frame of the edited output, in order.
std::vector<OutputFrame> output_frames(const vx_core::schema::plan::EditPlan& plan,
                                       const vx_core::schema::media::VideoInfo& video,
                                       const std::vector<std::int64_t>& frame_pts);

// One line of ffprobe's "pts,dts" packet listing; none unless both fields
// are whole numbers.
std::optional<std::pair<std::int64_t, std::int64_t>> pts_dts_pair(std::string_view line);

// Each returns the reason the file fails, or nothing.
std::expected<void, std::string> probe_verify(const vx_media::sidecar::Sidecar& tools,
                                              const std::filesystem::path& file,
                                              const OutputExpectation& expect);
// `threads` holds the decoder to that many threads (0: as many as it likes);
// a short file decoded beside other work is cheapest on one.
std::expected<void, std::string> decode_verify(const vx_media::sidecar::Sidecar& tools,
                                               const std::filesystem::path& file, int threads = 0);
// The cheap probe first, then the complete decode.
std::expected<void, std::string> verify(const vx_media::sidecar::Sidecar& tools,
                                        const std::filesystem::path& file,
                                        const OutputExpectation& expect);

}  // namespace vx_render::video
