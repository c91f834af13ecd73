#pragma once
// Small pieces the job modules share: a keyframed property's value, the
// messages of a logo that cannot be read or imported, and one field of a
// recording-time text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

// The value of property `name` at `at` by its own track; none when the
// property has no track or the track gives none there.
std::optional<double> keyed_value(const Tracks& tracks, std::string_view name, std::int64_t at);

}  // namespace vx_jobs::layers

namespace vx_jobs::logos {

// "the logo's copy couldn't be read: " and why.
std::string logo_copy_read_error(std::string_view error);
// The imported file's name (bytes that are not UTF-8 replaced; the whole
// path when it names no file), ": " and why.
std::string logo_import_error(const std::filesystem::path& file, std::string_view error);

}  // namespace vx_jobs::logos

namespace vx_jobs::combine {

// A two-character field of a recording time: two digits, or a sign and one
// digit; anything else is no field.
std::optional<int> two_char_field(std::string_view field);

}  // namespace vx_jobs::combine
