#pragma once
// The editing profile: every tuning parameter of the analysis and editing
// pipeline, in fifteen sections, one per stage or concern. The only profile
// document is the built-in TOML text compiled into the program; stages are
// handed their own section by reference. Field order within each section is
// part of the parameter hash, so reordering fields makes every cached result
// stale.
//
// Fields are value-initialised; a field that a document may omit carries the
// value it then takes as its initialiser.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vx_core::profile {

using U32Pair = std::array<std::uint32_t, 2>;  // lower, upper
using F64Pair = std::array<double, 2>;         // lower, upper

enum class BreathMode { Remove, Attenuate, Keep };
enum class CuttingMode { Transcript, Sound };
enum class RetakePrompt { Stack, EditingRules };
enum class WhisperxModel { LargeV3, LargeV3Turbo };

// The names written in the document and in the hash text.
std::string_view name_of(BreathMode m);
std::string_view name_of(CuttingMode m);
std::string_view name_of(RetakePrompt p);
std::string_view name_of(WhisperxModel m);

// Voice-activity gate: hysteresis on the model's 32-bit probabilities, then
// dilation by whole voice-activity frames.
struct VadParams {
  float on = 0;
  float off = 0;
  std::uint32_t dilate_frames = 0;
  friend bool operator==(const VadParams&, const VadParams&) = default;
};

struct EnvelopeParams {
  std::uint32_t hpf_hz = 0;
  std::uint32_t win_ms = 0;
  std::uint32_t hop_ms = 0;  // the envelope grid step; 0 counts as 1 where it divides
  U32Pair hf_band_hz{};
  U32Pair hf_band_low_rate_hz{};
  std::uint32_t flux_nfft_at_48k = 0;
  std::uint32_t flux_hop_ms = 0;
  friend bool operator==(const EnvelopeParams&, const EnvelopeParams&) = default;
};

struct NoiseFloorParams {
  float vad_quiet_p = 0;
  double percentile = 0;
  std::uint32_t min_noise_ms = 0;
  double fallback_percentile = 0;
  F64Pair clamp_db{};
  friend bool operator==(const NoiseFloorParams&, const NoiseFloorParams&) = default;
};

struct ThresholdParams {
  double hi_above_floor_db = 0;
  double hi_min_db = 0;
  double lo_above_floor_db = 0;
  double noisy_margin_db = 0;
  double noisy_lo_above_floor_db = 0;
  double quiet_floor_db = 0;
  double hf_lo_above_floor_db = 0;
  double hf_lo_above_median_db = 0;
  friend bool operator==(const ThresholdParams&, const ThresholdParams&) = default;
};

struct SpeechParams {
  std::uint32_t near_hi_ms = 0;
  std::uint32_t merge_gap_ms = 0;
  std::uint32_t min_island_ms = 0;
  friend bool operator==(const SpeechParams&, const SpeechParams&) = default;
};

struct MusicBedParams {
  float max_tonality = 0;
  double min_level_db = 0;
  std::uint32_t min_tonal_ms = 0;
  double min_tonal_fraction = 0;
  std::uint32_t conservative_pad_ms = 0;
  std::uint32_t conservative_min_cut_ms = 0;
  std::uint32_t conservative_xfade_ms = 0;
  bool conservative = false;
  friend bool operator==(const MusicBedParams&, const MusicBedParams&) = default;
};

struct BreathParams {
  std::uint32_t min_ms = 0;
  std::uint32_t max_ms = 0;
  float min_flatness = 0;
  double max_above_hi_db = 0;
  std::uint32_t merge_gap_ms = 0;
  BreathMode mode = BreathMode::Remove;
  std::int32_t attenuate_db = 0;
  friend bool operator==(const BreathParams&, const BreathParams&) = default;
};

struct ClickParams {
  std::uint32_t max_ms = 0;
  friend bool operator==(const ClickParams&, const ClickParams&) = default;
};

struct OnsetParams {
  std::uint32_t soft_onset_lookback_ms = 0;
  std::uint32_t soft_onset_min_lead_ms = 0;
  double soft_onset_hf_above_floor_db = 0;
  std::uint32_t soft_offset_window_ms = 0;
  double soft_offset_slope_db_per_ms = 0;
  friend bool operator==(const OnsetParams&, const OnsetParams&) = default;
};

struct VerifierParams {
  std::uint32_t hold_ms = 0;
  std::uint32_t max_extend_ms = 0;
  std::uint32_t look_ms = 0;
  std::uint32_t pad_ms = 0;
  std::uint32_t after_ms = 0;
  double rise_db = 0;
  std::uint32_t max_iterations = 0;
  friend bool operator==(const VerifierParams&, const VerifierParams&) = default;
};

struct PlannerParams {
  std::uint32_t pause_slack_ms = 0;
  std::uint32_t tail_pad_ms = 0;
  std::uint32_t tail_pad_soft_ms = 0;
  std::uint32_t head_pad_ms = 0;
  std::uint32_t head_pad_soft_ms = 0;
  std::uint32_t min_cut_ms = 0;
  std::uint32_t min_keep_ms = 0;
  std::uint32_t min_pad_ms = 0;
  std::uint32_t protect_margin_ms = 0;
  std::uint32_t vad_protect_min_run_ms = 0;
  std::uint32_t vad_protect_min_loud_ms = 0;
  double vad_protect_above_floor_db = 0;
  double murmur_below_speech_db = 0;
  CuttingMode cutting_mode = CuttingMode::Transcript;
  std::uint32_t word_snap_before_ms = 0;
  std::uint32_t word_snap_after_ms = 0;
  std::uint32_t word_head_ms = 0;
  std::uint32_t word_tail_ms = 0;
  std::uint32_t word_gap_ms = 0;
  std::uint32_t word_late_onset_ms = 0;
  std::uint32_t word_release_gap_ms = 0;
  std::uint32_t word_release_max_ms = 0;
  double word_release_above_floor_db = 0;
  bool protect_voiced_islands = false;
  friend bool operator==(const PlannerParams&, const PlannerParams&) = default;
};

struct AudioParams {
  std::uint32_t xfade_ms = 0;
  std::uint32_t xfade_min_ms = 0;
  double linear_corr = 0;
  std::uint32_t edge_fade_ms = 0;
  friend bool operator==(const AudioParams&, const AudioParams&) = default;
};

struct TranscribeParams {
  std::uint32_t refine_start_before_ms = 0;
  std::uint32_t refine_start_after_ms = 0;
  std::uint32_t refine_start_late_ms = 0;
  std::uint32_t refine_end_region_slack_ms = 0;
  std::uint32_t refine_candidate_before_ms = 0;
  double refine_rise_fraction = 0;
  std::uint32_t refine_end_before_ms = 0;
  std::uint32_t refine_end_after_ms = 0;
  std::uint32_t refine_hold_ms = 0;
  std::uint32_t refine_closure_ms = 0;
  std::uint32_t min_word_ms = 0;
  std::uint32_t deepgram_timeout_s = 0;
  std::uint32_t deepgram_retries = 0;
  std::uint32_t deepgram_max_concurrent = 0;
  bool refine_words = false;
  bool whisperx = false;
  WhisperxModel whisperx_model = WhisperxModel::LargeV3;
  std::uint32_t merge_overlap_ms = 0;
  friend bool operator==(const TranscribeParams&, const TranscribeParams&) = default;
};

struct RetakeParams {
  std::string effort;
  bool server_fallback = false;
  bool trim_opening_okay = false;
  RetakePrompt prompt = RetakePrompt::Stack;
  bool policy = false;
  bool guard = false;
  bool tiers = false;
  bool considered = false;

  // The section as a job uses it: the user's setting for cutting an opening
  // "okay"/"so" replaces `trim_opening_okay` either way, and turning it on
  // also turns on the owner policy pass.
  RetakeParams with_settings(bool user_trim_opening_okay) const;

  friend bool operator==(const RetakeParams&, const RetakeParams&) = default;
};

struct VisionParams {
  bool enabled = false;
  std::uint32_t sample_hz = 0;
  double face_led_fraction = 0;
  double face_min_confidence = 0;
  double face_min_area = 0;
  std::uint32_t face_gone_ms = 0;
  double away_yaw_deg = 0;
  double away_pitch_deg = 0;
  double animal_min_confidence = 0;
  std::uint32_t animal_min_frames = 0;
  double extra_face_rel_area = 0;
  std::uint32_t extra_person_ms = 0;
  double hand_min_area = 0;
  double frame_change_luma = 0;
  double frame_change_cells = 0;
  double intrusion_luma = 0;
  double intrusion_min_cells = 0;
  std::uint32_t background_ms = 0;
  std::uint32_t merge_gap_ms = 0;
  double animal_class_min_confidence = 0;
  double eyes_off_x = 0;
  double eyes_off_down = 0;
  double settle_luma = 0;
  std::uint32_t intrusion_settle_ms = 0;
  std::uint32_t intrusion_max_ms = 0;
  double camera_motion_cells = 0;
  std::uint32_t inattention_min_ms = 0;
  std::uint32_t inattention_pad_ms = 0;
  friend bool operator==(const VisionParams&, const VisionParams&) = default;
};

// The failure of reading a profile document: the reader's report of the
// first problem, with its position where one is known.
class ProfileError {
 public:
  explicit ProfileError(std::string text) : text_(std::move(text)) {}
  const std::string& message() const { return text_; }
  // The diagnostic form: ProfileError("…") with the text quoted and escaped.
  std::string debug_form() const;
  friend bool operator==(const ProfileError&, const ProfileError&) = default;

 private:
  std::string text_;
};

struct Profile {
  VadParams vad;
  EnvelopeParams envelope;
  NoiseFloorParams noise_floor;
  ThresholdParams thresholds;
  SpeechParams speech;
  MusicBedParams music_bed;
  BreathParams breath;
  ClickParams click;
  OnsetParams onset;
  VerifierParams verifier;
  PlannerParams planner;
  AudioParams audio;
  TranscribeParams transcribe;
  RetakeParams retake;
  VisionParams vision;

  // Reads a TOML document. Pure: touches no file and no global state.
  static std::expected<Profile, ProfileError> from_toml(std::string_view text);

  // The profile of the built-in text, read afresh on every call. The text is
  // part of the program, so a failure here is a build fault and stops the
  // program.
  static Profile default_profile();

  // The compact JSON text the fingerprint is taken over: every field of every
  // section in declared order, floats at their own width.
  std::string params_json() const;

  // The fingerprint that keys every cached stage result: BLAKE3 of
  // `params_json()`, as 64 lower-case hexadecimal digits.
  std::string params_hash() const;

  friend bool operator==(const Profile&, const Profile&) = default;
};

// The built-in document, exactly as compiled in.
std::string_view default_toml();

}  // namespace vx_core::profile
