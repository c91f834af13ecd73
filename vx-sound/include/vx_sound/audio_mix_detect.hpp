#pragma once
// The mix's ears: what the source recording needs cleaned (background
// noise, mains hum, rumble), the filter chain that cleans it, and the
// integrated loudness and true peak of a buffer read from ffmpeg's EBU R128
// meter. Audio is interleaved 32-bit float; positions are frames.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/speech.hpp"
#include "vx_sound/audio_mix.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/audio.hpp"

namespace vx_jobs::audio_mix {

using Gap = std::pair<std::int64_t, std::int64_t>;

// What the recording needs, from "detect.json" in `mix_dir` when it holds
// this version's answer, else worked out from the speech track's regions
// and noise floor over `source` and kept there. Never fails: a cache that
// cannot be written is only lost.
Detection detect(const std::filesystem::path& mix_dir,
                 const vx_core::schema::speech::SpeechTrack& speech,
                 const vx_render::audio::SourceAudio& source);

// The mains-hum frequency (50 or 60 Hz) heard in the gaps of the mono
// signal, or none; with under half a second of gaps the whole signal is
// heard instead.
std::optional<std::uint32_t> detect_hum(std::span<const float> mono, std::uint32_t rate,
                                        std::span<const Gap> gaps);

// Whether nearly all the gaps' energy lies below 80 Hz.
bool rumble(std::span<const float> mono, std::uint32_t rate, std::span<const Gap> gaps);

// The voice's clean-up filters for what was detected, joined by ",";
// none when nothing needs cleaning.
std::optional<std::string> cleanup_filter(Strength strength, const Detection& detection);

// Integrated loudness (LUFS) and true peak (dBFS); minus infinity for
// silence.
struct Measurement {
  double lufs = 0;
  double peak = 0;
};

// The meter's summary read from ffmpeg's log: the loudness is required,
// a missing peak reads as -1.
std::expected<Measurement, std::string> read_measurement(std::string_view log);

// Measures the buffer with ffmpeg's EBU R128 meter through a raw float file
// in `mix_dir`.
std::expected<Measurement, std::string> measure(const vx_media::sidecar::Sidecar& runner,
                                                const std::filesystem::path& mix_dir,
                                                std::span<const float> samples,
                                                std::uint32_t channels, std::uint32_t rate,
                                                const vx_media::sidecar::CancelToken* cancel);

// Brings the buffer to -14 LUFS with its true peak at most -1.2 dBFS: a gain
// to the target, a peak limiter, then up to three corrections, each
// measured. Silence (-70 LUFS or below) keeps its gain. The loudness before
// and after; a failed measurement ends it with its message.
std::expected<Loudness, std::string> finish(const vx_media::sidecar::Sidecar& runner,
                                            const std::filesystem::path& mix_dir,
                                            std::vector<float>& samples, std::uint32_t channels,
                                            std::uint32_t rate,
                                            const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::audio_mix
