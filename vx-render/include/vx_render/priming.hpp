#pragma once
// The check that a finished MP4 tells players to skip the AAC encoder's
// priming samples (one audio edit-list entry that starts past them) and
// marks the audio with a roll group, so that players which skip priming on
// their own do not skip it twice. Only box headers and the movie header box
// are read, never the media data or the sample tables.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace vx_render::video {

struct Mp4Box {
  std::array<char, 4> type{};
  std::uint64_t start = 0;
  std::uint64_t body = 0;
  std::uint64_t end = 0;
};

// The consecutive boxes of bytes [from, to); listing stops at the first box
// whose size is below its header, that runs past `to`, or whose 64-bit size
// does not fit.
std::vector<Mp4Box> mp4_boxes(std::span<const std::uint8_t> bytes, std::uint64_t from,
                              std::uint64_t to);

// Reads `length` bytes at `offset` (fewer at the end of the file).
using Mp4Reader = std::function<std::expected<std::string, std::error_code>(std::uint64_t offset,
                                                                            std::size_t length)>;

// The audio edit's duration in movie timescale units, or why the file fails.
std::expected<std::uint64_t, std::string> mp4_audio_check(const std::filesystem::path& file);
// The same over any reader of a file of `size` bytes.
std::expected<std::uint64_t, std::string> mp4_audio_check(const Mp4Reader& read,
                                                          std::uint64_t size);

}  // namespace vx_render::video
