// The declared order of every section. It is the order of the hash text, of
// the array form and of every key list in an error, so it changes only with
// the intent of making every cached result stale. Every key is required
// unless a document may leave it out; no key outside the description reads.

#include "vx_core/profile/json.hpp"

namespace vx_core::profile {

using namespace record;

const Kind& describe(Of<BreathMode>) {
  static const Kind k = enumeration<BreathMode>("BreathMode", {{"remove", BreathMode::Remove},
                                                               {"attenuate", BreathMode::Attenuate},
                                                               {"keep", BreathMode::Keep}});
  return k;
}

const Kind& describe(Of<CuttingMode>) {
  static const Kind k = enumeration<CuttingMode>(
      "CuttingMode", {{"transcript", CuttingMode::Transcript}, {"sound", CuttingMode::Sound}});
  return k;
}

const Kind& describe(Of<RetakePrompt>) {
  static const Kind k = enumeration<RetakePrompt>(
      "RetakePrompt",
      {{"stack", RetakePrompt::Stack}, {"editing_rules", RetakePrompt::EditingRules}});
  return k;
}

const Kind& describe(Of<WhisperxModel>) {
  static const Kind k = enumeration<WhisperxModel>(
      "WhisperxModel",
      {{"large_v3", WhisperxModel::LargeV3}, {"large_v3_turbo", WhisperxModel::LargeV3Turbo}});
  return k;
}

const Kind& describe(Of<VadParams>) {
  using S = VadParams;
  static const Kind k = record<S>("VadParams", unknown::reject,
                                  {
                                      required("on", &S::on),
                                      required("off", &S::off),
                                      required("dilate_frames", &S::dilate_frames),
                                  });
  return k;
}

const Kind& describe(Of<EnvelopeParams>) {
  using S = EnvelopeParams;
  static const Kind k = record<S>("EnvelopeParams", unknown::reject,
                                  {
                                      required("hpf_hz", &S::hpf_hz),
                                      required("win_ms", &S::win_ms),
                                      required("hop_ms", &S::hop_ms),
                                      required("hf_band_hz", &S::hf_band_hz),
                                      required("hf_band_low_rate_hz", &S::hf_band_low_rate_hz),
                                      required("flux_nfft_at_48k", &S::flux_nfft_at_48k),
                                      required("flux_hop_ms", &S::flux_hop_ms),
                                  });
  return k;
}

const Kind& describe(Of<NoiseFloorParams>) {
  using S = NoiseFloorParams;
  static const Kind k = record<S>("NoiseFloorParams", unknown::reject,
                                  {
                                      required("vad_quiet_p", &S::vad_quiet_p),
                                      required("percentile", &S::percentile),
                                      required("min_noise_ms", &S::min_noise_ms),
                                      required("fallback_percentile", &S::fallback_percentile),
                                      required("clamp_db", &S::clamp_db),
                                  });
  return k;
}

const Kind& describe(Of<ThresholdParams>) {
  using S = ThresholdParams;
  static const Kind k =
      record<S>("ThresholdParams", unknown::reject,
                {
                    required("hi_above_floor_db", &S::hi_above_floor_db),
                    required("hi_min_db", &S::hi_min_db),
                    required("lo_above_floor_db", &S::lo_above_floor_db),
                    required("noisy_margin_db", &S::noisy_margin_db),
                    required("noisy_lo_above_floor_db", &S::noisy_lo_above_floor_db),
                    required("quiet_floor_db", &S::quiet_floor_db),
                    required("hf_lo_above_floor_db", &S::hf_lo_above_floor_db),
                    required("hf_lo_above_median_db", &S::hf_lo_above_median_db),
                });
  return k;
}

const Kind& describe(Of<SpeechParams>) {
  using S = SpeechParams;
  static const Kind k = record<S>("SpeechParams", unknown::reject,
                                  {
                                      required("near_hi_ms", &S::near_hi_ms),
                                      required("merge_gap_ms", &S::merge_gap_ms),
                                      required("min_island_ms", &S::min_island_ms),
                                  });
  return k;
}

const Kind& describe(Of<MusicBedParams>) {
  using S = MusicBedParams;
  static const Kind k =
      record<S>("MusicBedParams", unknown::reject,
                {
                    required("max_tonality", &S::max_tonality),
                    required("min_level_db", &S::min_level_db),
                    required("min_tonal_ms", &S::min_tonal_ms),
                    required("min_tonal_fraction", &S::min_tonal_fraction),
                    required("conservative_pad_ms", &S::conservative_pad_ms),
                    required("conservative_min_cut_ms", &S::conservative_min_cut_ms),
                    required("conservative_xfade_ms", &S::conservative_xfade_ms),
                    defaulted("conservative", &S::conservative, false),
                });
  return k;
}

const Kind& describe(Of<BreathParams>) {
  using S = BreathParams;
  static const Kind k = record<S>("BreathParams", unknown::reject,
                                  {
                                      required("min_ms", &S::min_ms),
                                      required("max_ms", &S::max_ms),
                                      required("min_flatness", &S::min_flatness),
                                      required("max_above_hi_db", &S::max_above_hi_db),
                                      required("merge_gap_ms", &S::merge_gap_ms),
                                      required("mode", &S::mode),
                                      required("attenuate_db", &S::attenuate_db),
                                  });
  return k;
}

const Kind& describe(Of<ClickParams>) {
  using S = ClickParams;
  static const Kind k = record<S>("ClickParams", unknown::reject, {required("max_ms", &S::max_ms)});
  return k;
}

const Kind& describe(Of<OnsetParams>) {
  using S = OnsetParams;
  static const Kind k =
      record<S>("OnsetParams", unknown::reject,
                {
                    required("soft_onset_lookback_ms", &S::soft_onset_lookback_ms),
                    required("soft_onset_min_lead_ms", &S::soft_onset_min_lead_ms),
                    required("soft_onset_hf_above_floor_db", &S::soft_onset_hf_above_floor_db),
                    required("soft_offset_window_ms", &S::soft_offset_window_ms),
                    required("soft_offset_slope_db_per_ms", &S::soft_offset_slope_db_per_ms),
                });
  return k;
}

const Kind& describe(Of<VerifierParams>) {
  using S = VerifierParams;
  static const Kind k = record<S>("VerifierParams", unknown::reject,
                                  {
                                      required("hold_ms", &S::hold_ms),
                                      required("max_extend_ms", &S::max_extend_ms),
                                      required("look_ms", &S::look_ms),
                                      required("pad_ms", &S::pad_ms),
                                      required("after_ms", &S::after_ms),
                                      required("rise_db", &S::rise_db),
                                      required("max_iterations", &S::max_iterations),
                                  });
  return k;
}

const Kind& describe(Of<PlannerParams>) {
  using S = PlannerParams;
  static const Kind k =
      record<S>("PlannerParams", unknown::reject,
                {
                    required("pause_slack_ms", &S::pause_slack_ms),
                    required("tail_pad_ms", &S::tail_pad_ms),
                    required("tail_pad_soft_ms", &S::tail_pad_soft_ms),
                    required("head_pad_ms", &S::head_pad_ms),
                    required("head_pad_soft_ms", &S::head_pad_soft_ms),
                    required("min_cut_ms", &S::min_cut_ms),
                    required("min_keep_ms", &S::min_keep_ms),
                    required("min_pad_ms", &S::min_pad_ms),
                    required("protect_margin_ms", &S::protect_margin_ms),
                    required("vad_protect_min_run_ms", &S::vad_protect_min_run_ms),
                    required("vad_protect_min_loud_ms", &S::vad_protect_min_loud_ms),
                    required("vad_protect_above_floor_db", &S::vad_protect_above_floor_db),
                    required("murmur_below_speech_db", &S::murmur_below_speech_db),
                    defaulted("cutting_mode", &S::cutting_mode, CuttingMode::Transcript),
                    required("word_snap_before_ms", &S::word_snap_before_ms),
                    required("word_snap_after_ms", &S::word_snap_after_ms),
                    required("word_head_ms", &S::word_head_ms),
                    required("word_tail_ms", &S::word_tail_ms),
                    required("word_gap_ms", &S::word_gap_ms),
                    required("word_late_onset_ms", &S::word_late_onset_ms),
                    required("word_release_gap_ms", &S::word_release_gap_ms),
                    required("word_release_max_ms", &S::word_release_max_ms),
                    required("word_release_above_floor_db", &S::word_release_above_floor_db),
                    defaulted("protect_voiced_islands", &S::protect_voiced_islands, false),
                });
  return k;
}

const Kind& describe(Of<AudioParams>) {
  using S = AudioParams;
  static const Kind k = record<S>("AudioParams", unknown::reject,
                                  {
                                      required("xfade_ms", &S::xfade_ms),
                                      required("xfade_min_ms", &S::xfade_min_ms),
                                      required("linear_corr", &S::linear_corr),
                                      required("edge_fade_ms", &S::edge_fade_ms),
                                  });
  return k;
}

const Kind& describe(Of<TranscribeParams>) {
  using S = TranscribeParams;
  static const Kind k =
      record<S>("TranscribeParams", unknown::reject,
                {
                    required("refine_start_before_ms", &S::refine_start_before_ms),
                    required("refine_start_after_ms", &S::refine_start_after_ms),
                    required("refine_start_late_ms", &S::refine_start_late_ms),
                    required("refine_end_region_slack_ms", &S::refine_end_region_slack_ms),
                    required("refine_candidate_before_ms", &S::refine_candidate_before_ms),
                    required("refine_rise_fraction", &S::refine_rise_fraction),
                    required("refine_end_before_ms", &S::refine_end_before_ms),
                    required("refine_end_after_ms", &S::refine_end_after_ms),
                    required("refine_hold_ms", &S::refine_hold_ms),
                    required("refine_closure_ms", &S::refine_closure_ms),
                    required("min_word_ms", &S::min_word_ms),
                    required("deepgram_timeout_s", &S::deepgram_timeout_s),
                    required("deepgram_retries", &S::deepgram_retries),
                    required("deepgram_max_concurrent", &S::deepgram_max_concurrent),
                    defaulted("refine_words", &S::refine_words, false),
                    required("whisperx", &S::whisperx),
                    required("whisperx_model", &S::whisperx_model),
                    required("merge_overlap_ms", &S::merge_overlap_ms),
                });
  return k;
}

const Kind& describe(Of<RetakeParams>) {
  using S = RetakeParams;
  static const Kind k = record<S>("RetakeParams", unknown::reject,
                                  {
                                      required("effort", &S::effort),
                                      required("server_fallback", &S::server_fallback),
                                      defaulted("trim_opening_okay", &S::trim_opening_okay, false),
                                      defaulted("prompt", &S::prompt, RetakePrompt::Stack),
                                      defaulted("policy", &S::policy, false),
                                      defaulted("guard", &S::guard, false),
                                      defaulted("tiers", &S::tiers, false),
                                      defaulted("considered", &S::considered, false),
                                  });
  return k;
}

const Kind& describe(Of<VisionParams>) {
  using S = VisionParams;
  static const Kind k =
      record<S>("VisionParams", unknown::reject,
                {
                    required("enabled", &S::enabled),
                    required("sample_hz", &S::sample_hz),
                    required("face_led_fraction", &S::face_led_fraction),
                    required("face_min_confidence", &S::face_min_confidence),
                    required("face_min_area", &S::face_min_area),
                    required("face_gone_ms", &S::face_gone_ms),
                    required("away_yaw_deg", &S::away_yaw_deg),
                    required("away_pitch_deg", &S::away_pitch_deg),
                    required("animal_min_confidence", &S::animal_min_confidence),
                    required("animal_min_frames", &S::animal_min_frames),
                    required("extra_face_rel_area", &S::extra_face_rel_area),
                    required("extra_person_ms", &S::extra_person_ms),
                    required("hand_min_area", &S::hand_min_area),
                    required("frame_change_luma", &S::frame_change_luma),
                    required("frame_change_cells", &S::frame_change_cells),
                    required("intrusion_luma", &S::intrusion_luma),
                    required("intrusion_min_cells", &S::intrusion_min_cells),
                    required("background_ms", &S::background_ms),
                    required("merge_gap_ms", &S::merge_gap_ms),
                    required("animal_class_min_confidence", &S::animal_class_min_confidence),
                    required("eyes_off_x", &S::eyes_off_x),
                    required("eyes_off_down", &S::eyes_off_down),
                    required("settle_luma", &S::settle_luma),
                    required("intrusion_settle_ms", &S::intrusion_settle_ms),
                    required("intrusion_max_ms", &S::intrusion_max_ms),
                    required("camera_motion_cells", &S::camera_motion_cells),
                    required("inattention_min_ms", &S::inattention_min_ms),
                    required("inattention_pad_ms", &S::inattention_pad_ms),
                });
  return k;
}

const Kind& describe(Of<Profile>) {
  using S = Profile;
  static const Kind k = record<S>("Profile", unknown::reject,
                                  {
                                      required("vad", &S::vad),
                                      required("envelope", &S::envelope),
                                      required("noise_floor", &S::noise_floor),
                                      required("thresholds", &S::thresholds),
                                      required("speech", &S::speech),
                                      required("music_bed", &S::music_bed),
                                      required("breath", &S::breath),
                                      required("click", &S::click),
                                      required("onset", &S::onset),
                                      required("verifier", &S::verifier),
                                      required("planner", &S::planner),
                                      required("audio", &S::audio),
                                      required("transcribe", &S::transcribe),
                                      required("retake", &S::retake),
                                      required("vision", &S::vision),
                                  });
  return k;
}

}  // namespace vx_core::profile
