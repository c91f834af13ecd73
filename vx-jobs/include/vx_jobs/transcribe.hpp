#pragma once
// The job's transcript file: the transcript with the key of the inputs it
// was built from, the warnings of the run and the tag of the builder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/transcript.hpp"

namespace vx_jobs::transcribe {

// The tag of the current transcript builder; a stored file with another tag
// marks the results built on its words as stale.
inline constexpr std::string_view kBuilderVersion = "deepgram+whisperx-v4";

struct TranscriptFile {
  std::string hash;  // BLAKE3 key of the transcription inputs, lower-case hex
  vx_core::schema::transcript::Transcript transcript;
  std::vector<std::string> warnings;
  std::string version;  // empty in files written before the tag existed
  friend bool operator==(const TranscriptFile&, const TranscriptFile&) = default;
};

// "transcribe/transcript.json" under a job's work folder.
std::filesystem::path transcript_path(const std::filesystem::path& job_folder);

// The transcript file under `job_folder`, or none when it is missing,
// unreadable or damaged.
std::optional<TranscriptFile> load_transcript_in(const std::filesystem::path& job_folder);

// Writes the file atomically: pretty for a newly built transcript, compact
// when only the builder tag of a reused one is brought up to date.
std::expected<void, vx_core::files::FileError> save_transcript(
    const std::filesystem::path& job_folder, const TranscriptFile& file,
    vx_core::record::Layout layout = vx_core::record::Layout::Pretty);

}  // namespace vx_jobs::transcribe
