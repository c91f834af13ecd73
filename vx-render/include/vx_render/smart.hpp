#pragma once
// Smart render: an H.264 or HEVC edit exported by copying the source's whole
// GOPs and re-encoding only the heads and tails of the keeps that do not
// fill a GOP. It refuses what it cannot make and reports plain texts; the
// export falls back to a full render then.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_media/index.hpp"
#include "vx_render/request.hpp"

namespace vx_render::smart {

struct SmartPiece {
  bool copy = false;  // whole GOPs copied; otherwise re-encoded
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // frame index one past the last
  friend bool operator==(const SmartPiece&, const SmartPiece&) = default;
};

std::expected<video::Rendered, std::string> render_smart(const video::RenderRequest& job,
                                                         const vx_media::index::FrameIndex& index);

// Per keep: a re-encoded head, the copied GOPs, a re-encoded tail.
std::vector<SmartPiece> plan_pieces(const std::vector<vx_core::schema::plan::Keep>& keeps,
                                    const std::vector<std::int64_t>& times,
                                    const std::vector<bool>& keys);

// The distinct parameter-set NAL units of an Annex B stream, sorted.
std::vector<std::string> param_sets(std::string_view bytes, bool hevc);

// One hash per frame from ffmpeg's framemd5 text.
std::vector<std::string> frame_hashes(std::string_view text);

// (output position, source frame) pairs whose hashes must agree.
std::expected<void, std::string> check_copied(
    const std::vector<std::string>& source, const std::vector<std::string>& output,
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& copied);

// Where frame `i` ends: the next frame's time, or past the last by one step.
std::int64_t end_pts(const std::vector<std::int64_t>& times, std::uint64_t i);

std::filesystem::path gop_path(const std::filesystem::path& folder, std::string_view ext,
                               std::uint64_t segment);

// The pixel format's refusal, or whether it is 10-bit.
std::expected<bool, std::string> pixel_depth(const std::string& pix_fmt);

// The "-profile:v" of re-encoded pieces.
std::string encode_profile(bool hevc, const std::optional<std::string>& profile, bool ten_bit);

}  // namespace vx_render::smart
