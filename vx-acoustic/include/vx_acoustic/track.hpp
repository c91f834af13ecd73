#pragma once
// Loudness envelopes and the speech track of one recording.
//
// Envelopes: the decoded mono audio, high-passed, becomes an RMS level and a
// high-band level in dB per envelope frame (frame k around sample k × hop)
// plus the spectral series. The speech track measures the recording's own
// noise floor, derives its thresholds and room class, and classifies the
// audible stretches (speech, breath, click, music, noise) on the envelope
// grid, with the voice-activity gate deciding where speech may be.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_acoustic/dsp.hpp"
#include "vx_acoustic/spectral.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/speech.hpp"

namespace vx_core::profile {
struct Profile;
}

namespace vx_acoustic::track {

using Mask = vad::Flags;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::Thresholds;

struct Envelopes {
  std::vector<float> rms;  // dB per envelope frame
  std::vector<float> hf;   // dB of the high band per envelope frame
  spectral::Spectra spectra;
  std::size_t hop = 0;  // samples
  std::size_t win = 0;  // samples
  std::uint32_t band_lo_hz = 0;
  std::uint32_t band_hi_hz = 0;
  std::uint32_t rate = 0;
};

// Reads the profile's envelope section. `rate` must not be 0.
Envelopes envelopes(std::span<const float> samples, std::uint32_t rate,
                    const vx_core::profile::Profile& profile);
// The same from audio given a slice at a time (`total` samples in all):
// only a float copy of the high-passed audio is kept whole, for the
// spectral frames, so an hour at 48 kHz needs about 0.7 GB, not several.
class EnvelopeStream {
 public:
  EnvelopeStream(std::uint64_t total, std::uint32_t rate, const vx_core::profile::Profile& profile);
  void push(std::span<const float> samples);
  Envelopes finish();

 private:
  Envelopes out_;
  std::size_t nfft_ = 0, spectral_hop_ = 0;
  dsp::Biquad highpass_;
  std::vector<dsp::Biquad> band_;
  dsp::RmsStream rms_, hf_;
  dsp::FloatStore filtered_;
};

// The FFT size for a rate: the profile's size at 48 kHz scaled with the
// rate, to the nearer power of two (ties to the smaller), at least 64.
std::size_t spectral_fft_size(std::uint32_t rate, std::uint32_t nfft_at_48k);

struct TrackAnalysis {
  Thresholds thresholds;
  std::vector<Region> regions;  // sorted by start
  Mask vad_gate;                // per envelope frame
  std::vector<std::string> warnings;
  double noise_floor_db = 0.0;
};

inline constexpr std::string_view kMusicBedWarning =
    "music bed detected under non-speech: thresholds may be unreliable; cuts will be conservative";
inline constexpr std::string_view kNoSpeechWarning = "VAD found no speech in this file";

// Pure; `probabilities` are the voice-activity windows (may be empty).
TrackAnalysis speech_track(const Envelopes& envelopes, std::span<const float> probabilities,
                           const vx_core::profile::Profile& profile);

// Below both of these a recording is taken to hold no speech: too little
// said in too quiet a room for a transcript or an edit to be worth making.
inline constexpr double kLeastSpeechSeconds = 0.5;
inline constexpr double kQuietFloorDb = -60.0;

// Whether a recording's sound holds speech worth transcribing and editing:
// a real audio track (not the silent stand-in) with at least half a second
// of speech regions, or a noise floor above -60 dB that may hide some. A
// region that ends before it starts adds nothing.
bool has_speech(const vx_core::schema::media::MediaInfo& media,
                const vx_core::schema::speech::SpeechTrack& track);

using Run = std::pair<std::size_t, std::size_t>;  // [start, end) in frames

std::vector<Run> runs(const Mask& mask);
// Fills the gap between consecutive runs when it is shorter than `max_gap`.
void fill_gaps(Mask& mask, std::size_t max_gap);
// Frame i is set when any frame within `radius` of it is.
Mask dilate(const Mask& mask, std::size_t radius);

// Stretches of confident voice: for every run of the gate at least
// `min_run_ms` long with at least `min_loud_ms` worth of frames at or above
// `level_db`, the span from the first to the last such frame, in samples.
std::vector<std::pair<std::int64_t, std::int64_t>> voiced_islands(
    const Mask& gate, std::span<const float> values, std::size_t hop, std::uint32_t rate,
    std::uint32_t min_run_ms, std::uint32_t min_loud_ms, double level_db);

}  // namespace vx_acoustic::track
