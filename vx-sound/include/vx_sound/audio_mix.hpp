#pragma once
// The audio mix: how strongly the voice clean-up acts, what the detection
// found in the recording, the report of a mix preview and the files of the
// job's "mix" folder, and the small steps of levelling the voice piece by
// piece and of measuring the room noise.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_jobs::audio_mix {

enum class Strength : std::uint8_t { Light, Normal, Strong };

// The version of the mix's cached results; another tag is made again.
inline constexpr std::string_view kVersion = "audio-mix-v3";

struct Detection {
  double floor_db = 0;   // noise floor of the voice track
  double speech_db = 0;  // -120 when no speech was measured
  bool noise = false;
  std::optional<std::uint32_t> hum;  // 50 or 60 Hz
  bool rumble = false;
  friend bool operator==(const Detection&, const Detection&) = default;
};

// Whether a recording counts as noisy: its speech less than 35 dB above the
// noise floor, or the floor above -60 dB.
bool is_noisy(double floor_db, double speech_db);

// "detect.json": the version tag, then the detection.
struct DetectionFile {
  std::string version;
  Detection detection;
  friend bool operator==(const DetectionFile&, const DetectionFile&) = default;
};

// The report of one preview. The four measures are minus infinity for
// silence.
struct Report {
  double before_lufs = 0;
  double before_peak = 0;
  double lufs = 0;
  double peak = 0;
  std::optional<Detection> detection;
  std::optional<std::string> cleanup;  // the voice's cleanup filters, joined by ","
  std::vector<double> pieces_db;
  friend bool operator==(const Report&, const Report&) = default;
};

// "loudness.json", written and never read back.
struct Loudness {
  double before_lufs = 0;
  double lufs = 0;
  double true_peak = 0;
  friend bool operator==(const Loudness&, const Loudness&) = default;
};

// The detection of this version, or none.
std::optional<Detection> load_detection(const std::filesystem::path& mix_dir);
std::expected<void, vx_core::files::FileError> save_detection(const std::filesystem::path& mix_dir,
                                                              const Detection& detection);
std::filesystem::path report_path(const std::filesystem::path& mix_dir, std::string_view key);
std::filesystem::path preview_audio_path(const std::filesystem::path& mix_dir,
                                         std::string_view key);
// The report of a preview whose audio exists; none when either is missing
// or the report does not read.
std::optional<Report> load_report(const std::filesystem::path& mix_dir, std::string_view key);
std::expected<void, vx_core::files::FileError> save_report(const std::filesystem::path& mix_dir,
                                                           std::string_view key,
                                                           const Report& report);
std::expected<void, vx_core::files::FileError> save_loudness(const std::filesystem::path& mix_dir,
                                                             const Loudness& loudness);

// ---------------------------------------------------------------------------
// Levelling and noise measurement. Positions are sample frames.

// A speech region; the regions with `flag` set are not speech to level by.
struct SpeechRegion {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool flag = false;
};

// The cuts strictly inside (0, frames), in the given order.
std::vector<std::int64_t> inner_cuts(std::span<const std::int64_t> cuts, std::int64_t frames);
// 0, the inner cuts and the frame count, without consecutive repeats.
std::vector<std::int64_t> boundaries(std::span<const std::int64_t> cuts, std::int64_t frames);
// Every pair of consecutive boundaries.
std::vector<std::pair<std::int64_t, std::int64_t>> piece_bounds(
    std::span<const std::int64_t> boundaries);
// The speech level of each piece in dB; none for a piece with less than half
// a second of speech.
std::vector<std::optional<double>> piece_levels(
    std::span<const std::pair<std::int64_t, std::int64_t>> pieces,
    std::span<const SpeechRegion> regions, std::span<const float> samples, int channels,
    std::uint32_t sample_rate);
std::vector<double> present_levels(std::span<const std::optional<double>> levels);
// Each piece's gain toward the middle level (the one at half the count of
// the sorted levels): within ±6 dB, 0 for a piece without a level.
std::vector<double> piece_gains(std::span<const std::optional<double>> levels);
// The mean of the channels of each frame in [first, end).
std::vector<float> mono_mix(std::span<const float> samples, int channels, std::int64_t first,
                            std::int64_t end);
// The regions without the flag, each end clamped to 0..frames.
std::vector<std::pair<std::int64_t, std::int64_t>> speech_bounds(
    std::span<const SpeechRegion> regions, std::int64_t frames);

// Where the room noise is measured: the gaps between the speech stretches
// longer than 4800 frames, each shortened by 1/`shrink_per_second` of a
// second at both ends, in order until 120 seconds are gathered (the last one
// cut short).
std::vector<std::pair<std::int64_t, std::int64_t>> noise_stretches(
    std::vector<std::pair<std::int64_t, std::int64_t>> speech, std::int64_t frames,
    std::uint32_t sample_rate, std::uint32_t shrink_per_second = 10);

}  // namespace vx_jobs::audio_mix
