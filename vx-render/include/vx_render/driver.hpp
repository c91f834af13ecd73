#pragma once
// One edit of one source rendered to one finished file: the request checked,
// the encoder chosen, free space checked, the graph assembled, one ffmpeg
// pass, the rotation set for rotated sources, the file verified and moved to
// its final name without ever replacing a file that is there.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_render/error.hpp"
#include "vx_render/request.hpp"

namespace vx_render::video {

// Free bytes of the disk holding `folder`, from "/bin/df -Pk"; none when
// that cannot be told.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder);

// Moves a verified file to `to` without replacing anything there; a file
// that appeared at `to` meanwhile gives "file exists".
std::expected<void, std::error_code> finish_no_clobber(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

// The main pass's ffmpeg arguments (without the runner's own).
std::vector<std::string> main_pass_args(const RenderRequest& request, RenderKind kind,
                                        const std::filesystem::path& audio,
                                        const std::filesystem::path& graph_file,
                                        const std::vector<std::string>& encoder_args,
                                        const std::filesystem::path& part,
                                        const std::optional<std::filesystem::path>& zoom_fifo = {},
                                        const std::vector<std::string>& layer_inputs = {});

// The kind a request renders as: a social file keeping HDR is made in SDR
// when the source is SDR (silently) or carries colour adjustments (noted).
RenderKind render_kind(const RenderRequest& request, std::vector<std::string>& notes);

// `fast_zoom_reason` is set only when the fast zoom failed.
std::expected<Rendered, RenderError> render_once(const RenderRequest& request, bool fast_zoom,
                                                 std::optional<std::string>& fast_zoom_reason);

// The entry every export and the edited preview render through.
std::expected<Rendered, RenderError> render(const RenderRequest& request);

}  // namespace vx_render::video
