#include "vx_jobs/transcribe.hpp"

#include "vx_core/schema/transcript_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/transcribe_json.hpp"

namespace vx_jobs::transcribe {
using namespace vx_core::record;

std::filesystem::path transcript_path(const std::filesystem::path& job_folder) {
  return job_folder / "transcribe" / "transcript.json";
}

std::optional<TranscriptFile> load_transcript_in(const std::filesystem::path& job_folder) {
  return loaders::load<TranscriptFile>(loaders::rows::transcript, transcript_path(job_folder))
      .value_or(std::nullopt);
}

std::expected<void, vx_core::files::FileError> save_transcript(
    const std::filesystem::path& job_folder, const TranscriptFile& file, Layout layout) {
  return vx_core::files::save_json(transcript_path(job_folder), file, TextStyle{layout});
}

}  // namespace vx_jobs::transcribe
