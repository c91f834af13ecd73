#pragma once
// A video's timeline thumbnail strip: one JPEG holding a grid of frames,
// at most 1200 of them and never closer than 250 ms apart. Strips are made
// one at a time in the process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "vx_pipeline/analysis.hpp"

namespace vx_jobs::strip {

using analyze::Analysis;
using analyze::JobError;

struct Layout {
  std::uint32_t step = 0;  // ms between thumbnails
  std::uint32_t count = 0;
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// A duration below 2 ms counts as 1.
Layout layout(std::uint64_t duration_ms);

// "strip_r4.jpg" in the media's preview folder. Touches nothing.
std::filesystem::path strip_path(const Analysis& job);

struct Strip {
  std::filesystem::path path;
  Layout layout;
  friend bool operator==(const Strip&, const Strip&) = default;
};

// Waits while an interactive preview render runs (at most its own limit),
// so the strip does not slow it; given the label of the waiting work.
using YieldToPreview = std::function<void(std::string_view label)>;

// None when the video has no picture or no positive duration. The frames
// come from `source` when given (probed first), else from the video.
std::expected<std::optional<Strip>, JobError> ensure_strip(
    const vx_media::sidecar::Sidecar& tools, const Analysis& job,
    const std::optional<std::filesystem::path>& source, const YieldToPreview& yield = {});

}  // namespace vx_jobs::strip
