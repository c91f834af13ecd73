#pragma once
// The analysis stage: a video's probe record, frame index, extracted audio
// and acoustic analysis in its job folder, each step skipped while its stored
// result still matches its key; and the error of every pipeline stage.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "vx_acoustic/error.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_jobs/analyze.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_transcribe/error.hpp"

namespace vx_core::profile {
struct Profile;
}

namespace vx_jobs::analyze {

// The error of every pipeline stage; stage texts are the job states
// ("probing", "extracting", "acoustic", ...).
class JobError {
 public:
  struct Io {
    std::filesystem::path path;
    std::string_view stage;
    std::string_view what;
    std::error_code source;
  };
  struct Failed {
    std::filesystem::path path;
    std::string message;
    std::string_view stage;
  };
  using Kind = std::variant<vx_media::MediaError, vx_acoustic::AcousticError,
                            vx_transcribe::TranscribeError, Io, Failed>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> JobError(V&& v) : kind_(std::forward<V>(v)) {}

  const Kind& kind() const { return kind_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&kind_);
  }
  std::string message() const;

 private:
  Kind kind_;
};

// What the analysis stage leaves for the later stages.
struct Analysis {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::speech::SpeechTrack track;
  cache::JobDir dir;
  std::vector<std::string> warnings;
  // Wall time of the steps that ran: "probe", then "extract", "acoustic".
  std::vector<std::pair<std::string_view, vx_core::u128>> timings;
};

using ProgressHook = std::function<void(std::string_view stage, double fraction)>;
using ExtractedHook = std::function<void(const cache::JobDir& dir, std::uint32_t source_rate)>;

std::expected<Analysis, JobError> analyze_with_hook(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& video,
    const std::filesystem::path& cache_root, const vx_core::profile::Profile& profile,
    const std::filesystem::path& vad_model, const vx_media::sidecar::CancelToken* cancel,
    const ProgressHook& progress, const ExtractedHook& on_extracted);

std::expected<Analysis, JobError> analyze(const vx_media::sidecar::Sidecar& tools,
                                          const std::filesystem::path& video,
                                          const std::filesystem::path& cache_root,
                                          const vx_core::profile::Profile& profile,
                                          const std::filesystem::path& vad_model,
                                          const vx_media::sidecar::CancelToken* cancel);

// BLAKE3 of the profile's parameter hash followed by the voice-activity
// model's name, as 64 lower-case hexadecimal digits.
std::string acoustic_params_hash(const vx_core::profile::Profile& profile);

// The voice gate as stored in "vad_gate.vxf": 1.0 where it is open, whatever
// byte marks it so.
std::vector<float> gate_values(std::span<const std::uint8_t> gate);

}  // namespace vx_jobs::analyze
