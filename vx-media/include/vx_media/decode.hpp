#pragma once
// Audio through ffmpeg: decoding a stream to 32-bit float samples, the mono
// track with its length check against the container, the 16 kHz analysis
// FLAC, and two looks at a stream's packets (timestamp jumps, encoder
// priming). A video without audio gets a silent stand-in track that every
// operation here turns into silence without reading the file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::decode {

using vx_core::schema::media::AudioInfo;
using vx_core::schema::media::MediaInfo;

// The silent track's marks: this index together with this codec name.
inline constexpr std::uint32_t kSilentIndex = 4294967295u;
inline constexpr std::string_view kSilentCodec = "silence";
bool is_silent(const AudioInfo& audio);
// Whether the recording's sound is the silent stand-in: its first audio
// stream carries the marks.
bool has_silent_track(const MediaInfo& media);

// Receives interleaved samples, whole frames only (may be empty).
using PcmSink = std::function<void(std::span<const float>)>;

struct MonoAudio {
  std::vector<float> samples;
  std::uint64_t decoded_samples = 0;
  std::optional<std::int64_t> declared_samples;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
};

// Streams the samples at the stream's own rate and channel count; returns
// the number of frames delivered.
std::expected<std::uint64_t, MediaError> decode_pcm(const sidecar::Sidecar& tools,
                                                    const std::filesystem::path& path,
                                                    const AudioInfo& audio,
                                                    const sidecar::CancelToken* cancel,
                                                    const PcmSink& sink);

// The mean of the channels, checked against the declared length.
std::expected<MonoAudio, MediaError> decode_mono_progress(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const sidecar::CancelToken* cancel, const std::function<void(float)>& progress);

// The sample count the container declares, when it declares a duration.
std::optional<std::int64_t> declared_samples(const AudioInfo& audio);
// Samples in one frame of the codec: the tolerance of the length check.
std::uint64_t codec_frame_samples(std::string_view codec);
// The silent track for a video without audio, when its duration is known.
std::optional<AudioInfo> silent_stand_in(const MediaInfo& media);

// The analysis FLAC: 16 kHz mono 24-bit, written bit-exact through
// "<output>.part" and a rename.
std::expected<void, MediaError> write_analysis_flac(const sidecar::Sidecar& tools,
                                                    const std::filesystem::path& input,
                                                    const AudioInfo& audio,
                                                    const std::filesystem::path& output,
                                                    const sidecar::CancelToken* cancel);
// Both of the above from one decode of the audio: the mono track of
// `decode_mono_progress` and the FLAC of `write_analysis_flac`, the same
// samples and the same bytes.
// `jumps`, when given, is the answer of `audio_has_jumps` for this stream,
// which then is not asked again.
// `analysis`, when given, receives the FLAC's samples as read_analysis_flac
// reads them back, from the same decode and the same resampling.
// `on_analysis`, when given, receives those samples too, a slice at a time
// and in order, on a thread of its own while the decode runs; every call has
// returned before this function does.
std::expected<MonoAudio, MediaError> decode_mono_and_flac(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const std::filesystem::path& flac_output, const sidecar::CancelToken* cancel,
    const std::function<void(float)>& progress, std::optional<bool> jumps = std::nullopt,
    std::vector<float>* analysis = nullptr, const PcmSink& on_analysis = {});
std::expected<std::vector<float>, MediaError> read_analysis_flac(
    const sidecar::Sidecar& tools, const std::filesystem::path& path,
    const sidecar::CancelToken* cancel);
std::expected<void, MediaError> refuse_overwriting_input(const std::filesystem::path& input,
                                                         const std::filesystem::path& output);

// Packet checks.
struct Packet {
  std::int64_t pts;
  std::int64_t duration;
};
std::expected<bool, MediaError> audio_has_jumps(const sidecar::Sidecar& tools,
                                                const std::filesystem::path& path,
                                                const AudioInfo& audio,
                                                const sidecar::CancelToken* cancel);
// The same check over packets already listed (a scan of the frame index
// can list them in its own read of the file).
bool audio_packets_jump(const AudioInfo& audio, std::span<const Packet> packets);
// ffprobe's "pts,duration" lines; unreadable lines are skipped.
std::vector<Packet> parse_packet_lines(std::string_view text);
bool has_jumps(std::span<const Packet> packets, std::int64_t tb_num, std::int64_t tb_den,
               std::uint32_t sample_rate, bool fixed_frame);
std::expected<std::optional<std::int64_t>, MediaError> probe_priming(
    const sidecar::Sidecar& tools, const std::filesystem::path& path, const AudioInfo& audio,
    const sidecar::CancelToken* cancel);

}  // namespace vx_media::decode
