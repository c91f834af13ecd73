#pragma once
// Match cuts; the voice-over module shares their sample stream builder.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vx_jobs::match_cut {

// The leading block, every mono source word twice (left and right), then the
// trailing block; either block may be absent.
std::vector<std::uint32_t> stereo_stream(std::optional<std::span<const std::uint32_t>> leading,
                                         std::span<const std::uint32_t> source,
                                         std::optional<std::span<const std::uint32_t>> trailing);

}  // namespace vx_jobs::match_cut
