// The declared order of every section. It is the order of the hash text, of
// the array form and of every key list in an error, so it changes only with
// the intent of making every cached result stale.

#include "profile/shape.hpp"

namespace vx_core::profile::shape {

namespace {

constexpr auto D = Presence::Defaulted;

template <class S, std::size_t N>
Record<S> make(std::string_view name, const Field<S> (&fields)[N]) {
  return {name, std::span<const Field<S>>(fields, N)};
}

using V = VadParams;
constexpr Field<V> kVad[] = {
    {"on", &V::on},
    {"off", &V::off},
    {"dilate_frames", &V::dilate_frames},
};

using E = EnvelopeParams;
constexpr Field<E> kEnvelope[] = {
    {"hpf_hz", &E::hpf_hz},
    {"win_ms", &E::win_ms},
    {"hop_ms", &E::hop_ms},
    {"hf_band_hz", &E::hf_band_hz},
    {"hf_band_low_rate_hz", &E::hf_band_low_rate_hz},
    {"flux_nfft_at_48k", &E::flux_nfft_at_48k},
    {"flux_hop_ms", &E::flux_hop_ms},
};

using NF = NoiseFloorParams;
constexpr Field<NF> kNoiseFloor[] = {
    {"vad_quiet_p", &NF::vad_quiet_p},   {"percentile", &NF::percentile},
    {"min_noise_ms", &NF::min_noise_ms}, {"fallback_percentile", &NF::fallback_percentile},
    {"clamp_db", &NF::clamp_db},
};

using T = ThresholdParams;
constexpr Field<T> kThresholds[] = {
    {"hi_above_floor_db", &T::hi_above_floor_db},
    {"hi_min_db", &T::hi_min_db},
    {"lo_above_floor_db", &T::lo_above_floor_db},
    {"noisy_margin_db", &T::noisy_margin_db},
    {"noisy_lo_above_floor_db", &T::noisy_lo_above_floor_db},
    {"quiet_floor_db", &T::quiet_floor_db},
    {"hf_lo_above_floor_db", &T::hf_lo_above_floor_db},
    {"hf_lo_above_median_db", &T::hf_lo_above_median_db},
};

using Sp = SpeechParams;
constexpr Field<Sp> kSpeech[] = {
    {"near_hi_ms", &Sp::near_hi_ms},
    {"merge_gap_ms", &Sp::merge_gap_ms},
    {"min_island_ms", &Sp::min_island_ms},
};

using M = MusicBedParams;
constexpr Field<M> kMusicBed[] = {
    {"max_tonality", &M::max_tonality},
    {"min_level_db", &M::min_level_db},
    {"min_tonal_ms", &M::min_tonal_ms},
    {"min_tonal_fraction", &M::min_tonal_fraction},
    {"conservative_pad_ms", &M::conservative_pad_ms},
    {"conservative_min_cut_ms", &M::conservative_min_cut_ms},
    {"conservative_xfade_ms", &M::conservative_xfade_ms},
    {"conservative", &M::conservative, D},
};

using B = BreathParams;
constexpr Field<B> kBreath[] = {
    {"min_ms", &B::min_ms},
    {"max_ms", &B::max_ms},
    {"min_flatness", &B::min_flatness},
    {"max_above_hi_db", &B::max_above_hi_db},
    {"merge_gap_ms", &B::merge_gap_ms},
    {"mode", &B::mode},
    {"attenuate_db", &B::attenuate_db},
};

using C = ClickParams;
constexpr Field<C> kClick[] = {
    {"max_ms", &C::max_ms},
};

using O = OnsetParams;
constexpr Field<O> kOnset[] = {
    {"soft_onset_lookback_ms", &O::soft_onset_lookback_ms},
    {"soft_onset_min_lead_ms", &O::soft_onset_min_lead_ms},
    {"soft_onset_hf_above_floor_db", &O::soft_onset_hf_above_floor_db},
    {"soft_offset_window_ms", &O::soft_offset_window_ms},
    {"soft_offset_slope_db_per_ms", &O::soft_offset_slope_db_per_ms},
};

using Ve = VerifierParams;
constexpr Field<Ve> kVerifier[] = {
    {"hold_ms", &Ve::hold_ms},
    {"max_extend_ms", &Ve::max_extend_ms},
    {"look_ms", &Ve::look_ms},
    {"pad_ms", &Ve::pad_ms},
    {"after_ms", &Ve::after_ms},
    {"rise_db", &Ve::rise_db},
    {"max_iterations", &Ve::max_iterations},
};

using P = PlannerParams;
constexpr Field<P> kPlanner[] = {
    {"pause_slack_ms", &P::pause_slack_ms},
    {"tail_pad_ms", &P::tail_pad_ms},
    {"tail_pad_soft_ms", &P::tail_pad_soft_ms},
    {"head_pad_ms", &P::head_pad_ms},
    {"head_pad_soft_ms", &P::head_pad_soft_ms},
    {"min_cut_ms", &P::min_cut_ms},
    {"min_keep_ms", &P::min_keep_ms},
    {"min_pad_ms", &P::min_pad_ms},
    {"protect_margin_ms", &P::protect_margin_ms},
    {"vad_protect_min_run_ms", &P::vad_protect_min_run_ms},
    {"vad_protect_min_loud_ms", &P::vad_protect_min_loud_ms},
    {"vad_protect_above_floor_db", &P::vad_protect_above_floor_db},
    {"murmur_below_speech_db", &P::murmur_below_speech_db},
    {"cutting_mode", &P::cutting_mode, D},
    {"word_snap_before_ms", &P::word_snap_before_ms},
    {"word_snap_after_ms", &P::word_snap_after_ms},
    {"word_head_ms", &P::word_head_ms},
    {"word_tail_ms", &P::word_tail_ms},
    {"word_gap_ms", &P::word_gap_ms},
    {"word_late_onset_ms", &P::word_late_onset_ms},
    {"word_release_gap_ms", &P::word_release_gap_ms},
    {"word_release_max_ms", &P::word_release_max_ms},
    {"word_release_above_floor_db", &P::word_release_above_floor_db},
    {"protect_voiced_islands", &P::protect_voiced_islands, D},
};

using A = AudioParams;
constexpr Field<A> kAudio[] = {
    {"xfade_ms", &A::xfade_ms},
    {"xfade_min_ms", &A::xfade_min_ms},
    {"linear_corr", &A::linear_corr},
    {"edge_fade_ms", &A::edge_fade_ms},
};

using Tr = TranscribeParams;
constexpr Field<Tr> kTranscribe[] = {
    {"refine_start_before_ms", &Tr::refine_start_before_ms},
    {"refine_start_after_ms", &Tr::refine_start_after_ms},
    {"refine_start_late_ms", &Tr::refine_start_late_ms},
    {"refine_end_region_slack_ms", &Tr::refine_end_region_slack_ms},
    {"refine_candidate_before_ms", &Tr::refine_candidate_before_ms},
    {"refine_rise_fraction", &Tr::refine_rise_fraction},
    {"refine_end_before_ms", &Tr::refine_end_before_ms},
    {"refine_end_after_ms", &Tr::refine_end_after_ms},
    {"refine_hold_ms", &Tr::refine_hold_ms},
    {"refine_closure_ms", &Tr::refine_closure_ms},
    {"min_word_ms", &Tr::min_word_ms},
    {"deepgram_timeout_s", &Tr::deepgram_timeout_s},
    {"deepgram_retries", &Tr::deepgram_retries},
    {"deepgram_max_concurrent", &Tr::deepgram_max_concurrent},
    {"refine_words", &Tr::refine_words, D},
    {"whisperx", &Tr::whisperx},
    {"whisperx_model", &Tr::whisperx_model},
    {"merge_overlap_ms", &Tr::merge_overlap_ms},
};

using R = RetakeParams;
constexpr Field<R> kRetake[] = {
    {"effort", &R::effort},
    {"server_fallback", &R::server_fallback},
    {"trim_opening_okay", &R::trim_opening_okay, D},
    {"prompt", &R::prompt, D},
    {"policy", &R::policy, D},
    {"guard", &R::guard, D},
    {"tiers", &R::tiers, D},
    {"considered", &R::considered, D},
};

using Vi = VisionParams;
constexpr Field<Vi> kVision[] = {
    {"enabled", &Vi::enabled},
    {"sample_hz", &Vi::sample_hz},
    {"face_led_fraction", &Vi::face_led_fraction},
    {"face_min_confidence", &Vi::face_min_confidence},
    {"face_min_area", &Vi::face_min_area},
    {"face_gone_ms", &Vi::face_gone_ms},
    {"away_yaw_deg", &Vi::away_yaw_deg},
    {"away_pitch_deg", &Vi::away_pitch_deg},
    {"animal_min_confidence", &Vi::animal_min_confidence},
    {"animal_min_frames", &Vi::animal_min_frames},
    {"extra_face_rel_area", &Vi::extra_face_rel_area},
    {"extra_person_ms", &Vi::extra_person_ms},
    {"hand_min_area", &Vi::hand_min_area},
    {"frame_change_luma", &Vi::frame_change_luma},
    {"frame_change_cells", &Vi::frame_change_cells},
    {"intrusion_luma", &Vi::intrusion_luma},
    {"intrusion_min_cells", &Vi::intrusion_min_cells},
    {"background_ms", &Vi::background_ms},
    {"merge_gap_ms", &Vi::merge_gap_ms},
    {"animal_class_min_confidence", &Vi::animal_class_min_confidence},
    {"eyes_off_x", &Vi::eyes_off_x},
    {"eyes_off_down", &Vi::eyes_off_down},
    {"settle_luma", &Vi::settle_luma},
    {"intrusion_settle_ms", &Vi::intrusion_settle_ms},
    {"intrusion_max_ms", &Vi::intrusion_max_ms},
    {"camera_motion_cells", &Vi::camera_motion_cells},
    {"inattention_min_ms", &Vi::inattention_min_ms},
    {"inattention_pad_ms", &Vi::inattention_pad_ms},
};

constexpr std::string_view kBreathModes[] = {"remove", "attenuate", "keep"};
constexpr std::string_view kCuttingModes[] = {"transcript", "sound"};
constexpr std::string_view kRetakePrompts[] = {"stack", "editing_rules"};
constexpr std::string_view kWhisperxModels[] = {"large_v3", "large_v3_turbo"};

}  // namespace

#define VX_PROFILE_RECORD(Type, Name, table)         \
  template <>                                        \
  const Record<Type>& record<Type>() {               \
    static const Record<Type> r = make(Name, table); \
    return r;                                        \
  }

VX_PROFILE_RECORD(VadParams, "VadParams", kVad)
VX_PROFILE_RECORD(EnvelopeParams, "EnvelopeParams", kEnvelope)
VX_PROFILE_RECORD(NoiseFloorParams, "NoiseFloorParams", kNoiseFloor)
VX_PROFILE_RECORD(ThresholdParams, "ThresholdParams", kThresholds)
VX_PROFILE_RECORD(SpeechParams, "SpeechParams", kSpeech)
VX_PROFILE_RECORD(MusicBedParams, "MusicBedParams", kMusicBed)
VX_PROFILE_RECORD(BreathParams, "BreathParams", kBreath)
VX_PROFILE_RECORD(ClickParams, "ClickParams", kClick)
VX_PROFILE_RECORD(OnsetParams, "OnsetParams", kOnset)
VX_PROFILE_RECORD(VerifierParams, "VerifierParams", kVerifier)
VX_PROFILE_RECORD(PlannerParams, "PlannerParams", kPlanner)
VX_PROFILE_RECORD(AudioParams, "AudioParams", kAudio)
VX_PROFILE_RECORD(TranscribeParams, "TranscribeParams", kTranscribe)
VX_PROFILE_RECORD(RetakeParams, "RetakeParams", kRetake)
VX_PROFILE_RECORD(VisionParams, "VisionParams", kVision)

#undef VX_PROFILE_RECORD

std::span<const std::string_view> variant_names(BreathMode) {
  return kBreathModes;
}
std::span<const std::string_view> variant_names(CuttingMode) {
  return kCuttingModes;
}
std::span<const std::string_view> variant_names(RetakePrompt) {
  return kRetakePrompts;
}
std::span<const std::string_view> variant_names(WhisperxModel) {
  return kWhisperxModels;
}

}  // namespace vx_core::profile::shape
