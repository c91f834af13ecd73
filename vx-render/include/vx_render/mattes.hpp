#pragma once
// A mask drawn as an 8-bit alpha picture and kept as a PNG matte named by its
// content, made once and reused.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <utility>
#include <vector>

#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/masks.hpp"

namespace vx_render::masks {

// width × height bytes, rows from the top; 255 inside, 0 outside.
std::vector<std::uint8_t> alpha(const Mask& mask, std::uint32_t width, std::uint32_t height);

// The cover form of an alpha picture: black, opaque where the mask is not,
// four bytes (red, green, blue, alpha) a pixel.
std::vector<std::uint8_t> rgba_matte(const std::vector<std::uint8_t>& alpha);

// The matte's size for a picture: the longer side at most 2160, never
// enlarged, each side at least 2.
std::pair<std::uint32_t, std::uint32_t> matte_size(double width, double height);

// "mask-{hash}.png" (or "cover-…" for the black cover that hides what lies
// outside the mask) in `folder`, drawn through the media runner when missing.
std::expected<std::filesystem::path, RenderError> matte(
    const vx_media::sidecar::Sidecar& tools, const Mask& mask, std::uint32_t width,
    std::uint32_t height, bool cover, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel = nullptr);

}  // namespace vx_render::masks
