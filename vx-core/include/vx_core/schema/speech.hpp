#pragma once
// The speech track found by acoustic analysis: regions with their kinds, the
// noise floor and the thresholds derived from it, and where the per-frame
// arrays lie.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::speech {

using time::SampleRate;
using time::SampleTime;

enum class RoomClass { Quiet, Normal, Noisy, MusicBed };
enum class RegionKind { Speech, Breath, Click, Music, Noise };

struct VadInfo {
  std::string model;
  std::uint32_t frame_samples_16k = 0;
  std::filesystem::path probs_path;
  friend bool operator==(const VadInfo&, const VadInfo&) = default;
};

struct EnvelopeInfo {
  std::uint32_t win_ms = 0;
  std::uint32_t hop_samples = 0;
  std::uint32_t flux_hop_samples = 0;
  std::filesystem::path rms_db_path;
  std::filesystem::path hf_db_path;
  std::filesystem::path flux_path;
  friend bool operator==(const EnvelopeInfo&, const EnvelopeInfo&) = default;
};

struct Thresholds {
  double hi_db = 0.0;
  double lo_db = 0.0;
  RoomClass room_class = RoomClass::Normal;
  double hf_floor_db = 0.0;
  double hf_lo_db = 0.0;
  std::optional<double> speech_p50_db;
  friend bool operator==(const Thresholds&, const Thresholds&) = default;
};

struct Region {
  SampleTime start;
  SampleTime end;
  RegionKind kind = RegionKind::Speech;
  bool soft_onset = false;
  bool soft_offset = false;
  friend bool operator==(const Region&, const Region&) = default;
};

struct SpeechTrack {
  SampleRate source_rate;
  VadInfo vad;
  EnvelopeInfo envelope;
  double noise_floor_db = 0.0;
  Thresholds thresholds;
  std::vector<Region> regions;
  std::string params_hash;
  friend bool operator==(const SpeechTrack&, const SpeechTrack&) = default;
};

}  // namespace vx_core::schema::speech
