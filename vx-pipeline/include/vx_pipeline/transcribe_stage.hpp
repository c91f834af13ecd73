#pragma once
// The transcription stage: the job's analysis audio becomes its transcript,
// from the cloud recogniser (required, or its cached reply) merged with the
// local recogniser (optional), refined and built. Every recogniser reply is
// cached in the job's "transcribe" folder under a name that carries the
// audio's digest and everything that changes the reply, so a stage that runs
// again pays for nothing twice.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_transcribe/deepgram.hpp"
#include "vx_transcribe/words.hpp"

namespace vx_jobs::transcribe {

// How to reach the cloud recogniser: the key, the transport and the pause
// between retries, handed to the client as they are.
struct DeepgramAccess {
  std::string key;
  std::shared_ptr<const vx_transcribe::deepgram::Transport> transport;
  vx_transcribe::deepgram::Pause pause;
  std::string endpoint = std::string(vx_transcribe::deepgram::kEndpoint);
};

struct TranscribeSetup {
  std::filesystem::path whisperx_dir;
  std::filesystem::path models_dir;
  vx_transcribe::deepgram::DeepgramParams deepgram_params;
  std::optional<DeepgramAccess> deepgram;
  std::optional<std::string> deepgram_off_reason;
  // Recorded local-recogniser outputs for end-to-end runs, and whether
  // missing ones are recorded.
  std::optional<std::pair<std::filesystem::path, bool>> fixtures;

  // The preset runtime and models folders.
  static TranscribeSetup default_whisperx();
};

using Progress = std::function<void(std::string_view label, double fraction)>;

std::expected<TranscriptFile, analyze::JobError> transcribe_stage(
    const vx_media::sidecar::Sidecar& tools, const analyze::Analysis& analysis,
    const vx_core::profile::Profile& profile, const TranscribeSetup& setup,
    const vx_media::sidecar::CancelToken* cancel, const Progress& progress);

// Whether the job's sound holds speech worth transcribing: a real audio
// track (not the silent stand-in) with half a second of speech, or any noise
// above -60 dB that may hide some.
bool has_speech(const analyze::Analysis& analysis);

// Makes sure the cloud cache file exists; the failure's display text.
std::optional<std::string> prefetch_deepgram(const vx_media::sidecar::Sidecar& tools,
                                             const cache::JobDir& dir, std::uint32_t rate,
                                             const vx_core::profile::TranscribeParams& params,
                                             const DeepgramAccess& access,
                                             const vx_transcribe::deepgram::DeepgramParams& dg,
                                             const vx_media::sidecar::CancelToken* cancel);

// One fresh cloud transcription of the whole analysis audio, never cached
// (captions regenerated after the user accepted the cost).
std::expected<std::vector<vx_transcribe::words::AsrWord>, analyze::JobError> listen_again(
    const analyze::Analysis& analysis, const vx_core::profile::Profile& profile,
    const DeepgramAccess& access, const vx_transcribe::deepgram::DeepgramParams& params,
    const std::function<bool()>& cancelled);

// The timed step that compresses audio for upload: ffmpeg's AAC at 48 kbit/s
// in an ADTS stream, from standard output, under the named timing span.
std::expected<std::string, vx_media::MediaError> encode_for_upload(
    std::string_view span_name, const vx_media::sidecar::Sidecar& tools, std::string_view stage,
    const std::filesystem::path& input, const vx_media::sidecar::CancelToken* cancel,
    std::chrono::nanoseconds limit);

// "whisperx_{audio}{part}_{model folder}_3.8.6_sidecar-v3.json"
std::string whisperx_name(std::string_view audio, std::string_view part, bool turbo);
// "deepgram_{audio}_{params}.json"
std::string deepgram_name(std::string_view audio, const vx_transcribe::deepgram::DeepgramParams& p);

// The local recogniser's time limit for a number of 16 kHz samples: 420 s
// and two more minutes per full minute of audio.
std::chrono::seconds whisperx_timeout(std::uint64_t samples_16k);

// The placeholder reply of photos and speechless videos. It carries the
// request id "photo", which no reply of the service has, so that a cached
// placeholder is never taken for the service's answer.
std::string placeholder_reply(std::int64_t audio_len, std::uint32_t rate);
bool is_placeholder(const vx_transcribe::deepgram::ParsedReply& reply);

}  // namespace vx_jobs::transcribe
