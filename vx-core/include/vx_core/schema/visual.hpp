#pragma once
// Events seen in the picture, placed on the audio sample clock.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::schema::visual {

using time::SampleRate;
using time::SampleTime;

enum class VisualKind {
  Animal, ExtraPerson, FaceMissing, FaceAway, HandToLens, FrameChange, Intrusion
};

struct VisualEvent {
  SampleTime start;
  SampleTime end;
  VisualKind kind = VisualKind::FaceMissing;
  std::optional<std::string> label;
  double confidence = 0.0;
  friend bool operator==(const VisualEvent&, const VisualEvent&) = default;
};

struct VisualTrack {
  bool available = false;
  std::optional<std::string> note;
  std::string model;
  std::uint32_t sample_hz = 0;
  std::uint32_t frames = 0;
  double face_fraction = 0.0;
  std::vector<VisualEvent> events;
  friend bool operator==(const VisualTrack&, const VisualTrack&) = default;
};

// The sample range of an event seen from `start` to `end` seconds of video
// time, with the first audio stream starting at `audio_start` seconds: start
// rounded down, end rounded up, neither below 0. Nothing when the range
// comes out empty.
std::expected<std::optional<std::pair<SampleTime, SampleTime>>, error::TimeError> event_samples(
    rational::Rational start, rational::Rational end, rational::Rational audio_start,
    SampleRate rate);

}  // namespace vx_core::schema::visual
