#pragma once
// Caption presets: how a group of words appears, its letter case and its
// alignment. There is no right alignment.

#include <cstdint>

namespace vx_jobs::caption_presets {

enum class Reveal : std::uint8_t { Full, Progressive };
enum class Case : std::uint8_t { AsIs, Upper, Lower, Title };
enum class Align : std::uint8_t { Center, Left };

}  // namespace vx_jobs::caption_presets
