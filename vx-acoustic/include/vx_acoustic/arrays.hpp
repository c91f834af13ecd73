#pragma once
// Acoustic array files (".vxf"): one per-frame series of 32-bit floats with
// the rate of the audio it came from, its channel count and its exact frame
// period, behind a 40-byte little-endian header tagged "VXF32\0v1".
//
// write_atomic is the one writer of job-folder files: the bytes go to
// "<name>.<pid>-<counter>.part", are synced, renamed onto the name and the
// folder is synced, so a reader sees the old file or the whole new one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_acoustic/error.hpp"

namespace vx_acoustic::arrays {

inline constexpr std::size_t kHeaderBytes = 40;
inline constexpr std::string_view kTag{"VXF32\0v1", 8};

// The distance between frames in samples, an exact fraction kept as stored
// (not reduced; the sign of the denominator is not checked on reading).
struct Period {
  std::int64_t num = 1;
  std::int64_t den = 1;
  friend bool operator==(const Period&, const Period&) = default;
};

// Frame k starts at sample k × period of the audio at `rate`; with several
// channels the values are frame-major, channels interleaved. The writer does
// not check that channels ≥ 1, that the values fill whole frames or that the
// period's denominator is positive.
struct ArrayFile {
  std::vector<float> values;
  std::uint32_t rate = 0;
  std::uint32_t channels = 1;
  Period period;
};

// Number of frames: values ÷ max(channels, 1).
std::uint64_t count(const ArrayFile& array);

std::string to_bytes(const ArrayFile& array);
// `path` only names the file in errors.
std::expected<ArrayFile, AcousticError> from_bytes(std::string_view bytes,
                                                   const std::filesystem::path& path);
std::expected<ArrayFile, AcousticError> read(const std::filesystem::path& path);
// Reads the file a slice of values at a time (long audio is never held
// whole); returns the header with no values.
std::expected<ArrayFile, AcousticError> read_slices(
    const std::filesystem::path& path,
    const std::function<void(const ArrayFile& header, std::span<const float> values)>& sink);
// Reads only the header.
std::expected<std::uint32_t, AcousticError> read_rate(const std::filesystem::path& path);

std::expected<void, AcousticError> write(const ArrayFile& array, const std::filesystem::path& path);
// The system's words for an error number: "<description> (os error <n>)".
std::string os_error_text(int err);

std::expected<void, AcousticError> write_atomic(const std::filesystem::path& path,
                                                std::string_view bytes);

}  // namespace vx_acoustic::arrays
