#pragma once
// The frame index of a video: the presentation timestamps of its video
// stream's packets in presentation order, with a keyframe flag each, built
// once with ffprobe and stored as a small binary file ("VXFI").

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_media/decode.hpp"
#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::index {

class FrameIndex {
 public:
  struct Entry {
    std::int64_t pts;
    bool key;
  };

  FrameIndex() = default;
  // Entries must be strictly ascending by PTS; otherwise the error text.
  static std::expected<FrameIndex, std::string> from_entries(const std::vector<Entry>& entries);
  // Reads a stored index; every defect gives an error text.
  static std::expected<FrameIndex, std::string> from_bytes(std::string_view bytes);
  // The stored form: exactly 16 + 9 * size() bytes.
  std::string to_bytes() const;

  bool is_vfr() const;
  std::uint64_t keyframes() const;
  std::size_t size() const { return pts_.size(); }
  // In ticks of the video stream's time base, strictly ascending.
  const std::vector<std::int64_t>& pts() const { return pts_; }
  const std::vector<bool>& key() const { return key_; }

 private:
  std::vector<std::int64_t> pts_;
  std::vector<bool> key_;
};

// Runs ffprobe over the packets of the video stream with the given index
// (the stream that probing chose as the video) and builds its index.
std::expected<FrameIndex, MediaError> build_frame_index(const sidecar::Sidecar& tools,
                                                        const std::filesystem::path& path,
                                                        std::uint32_t video_stream,
                                                        std::chrono::nanoseconds time_limit,
                                                        const sidecar::CancelToken* cancel);

// The frame index and, from the same read of the file, the packets of the
// audio stream `audio_stream` and its encoder priming: one run of ffprobe
// instead of three.
struct IndexAndAudio {
  FrameIndex frames;
  std::vector<decode::Packet> audio_packets;
  // What `decode::probe_priming` reads from the audio's first packet.
  std::optional<std::int64_t> priming;
};
std::expected<IndexAndAudio, MediaError> build_frame_index_with_audio(
    const sidecar::Sidecar& tools, const std::filesystem::path& path, std::uint32_t video_stream,
    std::uint32_t audio_stream, std::chrono::nanoseconds time_limit,
    const sidecar::CancelToken* cancel);

// ffprobe's "pts,dts,duration,flags" lines to an index, or an error text.
std::expected<FrameIndex, std::string> parse_packet_csv(std::string_view text);

}  // namespace vx_media::index
