#pragma once
// What the decoding passes share: the analysis FLAC's output arguments and
// its ".part" file, so that one ffmpeg run can write it beside the samples.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_media/decode.hpp"

namespace vx_media::decode {

// The ".part" path beside `output`, with anything left there removed.
std::expected<std::filesystem::path, MediaError> fresh_part(const std::filesystem::path& output);
// Flushes the finished ".part" to disk and renames it over `output`.
std::expected<void, MediaError> put_in_place(const std::filesystem::path& part,
                                             const std::filesystem::path& output);
// ffmpeg's arguments for the 16 kHz FLAC of the stream `map` into `part`.
std::vector<std::string> flac_output_args(std::string_view map, bool jumps,
                                          const std::filesystem::path& part);

// Arguments of one more output of the decoding run, given whether the
// stream's timestamps jump.
using MoreOutputs = std::function<std::vector<std::string>(bool jumps)>;

// `jumps`: the stream's jump check when it is already known, else it is run.
std::expected<MonoAudio, MediaError> decode_mono_with(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const sidecar::CancelToken* cancel, const std::function<void(float)>& progress,
    const MoreOutputs& more, std::optional<bool> jumps);

}  // namespace vx_media::decode
