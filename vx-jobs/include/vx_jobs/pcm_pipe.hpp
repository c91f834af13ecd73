#pragma once
// Raw 32-bit float audio between the mix and ffmpeg: a child's standard
// output read as little-endian floats, and a buffer written as the raw
// input file of a child.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_media/sidecar.hpp"

namespace vx_jobs::pcm {

// Runs ffmpeg with `args` and reads its standard output as floats; a
// trailing partial float is dropped. A failure is the runner's message.
std::expected<std::vector<float>, std::string> read_floats(
    const vx_media::sidecar::Sidecar& runner, const std::vector<std::string>& args,
    const vx_media::sidecar::RunOptions& options);

// The file's first audio stream decoded at `rate` with `channels`,
// interleaved; the run is labelled `stage` and may take `timeout`.
std::expected<std::vector<float>, std::string> decode_file(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& file, std::uint32_t rate,
    std::uint32_t channels, std::string_view stage, std::chrono::seconds timeout,
    const vx_media::sidecar::CancelToken* cancel);

// Writes the samples as raw little-endian floats; the system's message on
// failure.
std::expected<void, std::string> write_floats(const std::filesystem::path& file,
                                              std::span<const float> samples);

// "{stem}_{pid}_{n}.f32" in `folder`, n counting up across the process so
// that concurrent mixes never share a file.
std::filesystem::path temporary(const std::filesystem::path& folder, std::string_view stem);

// The samples written to a new temporary file named after `stem` in
// `folder`, which is made first; a failure is a one-line message.
std::expected<std::filesystem::path, std::string> write_temporary(
    const std::filesystem::path& folder, std::string_view stem, std::span<const float> samples);

}  // namespace vx_jobs::pcm
