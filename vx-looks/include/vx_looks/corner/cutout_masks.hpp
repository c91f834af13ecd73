#pragma once
// The speaker's cut-out on disk: reading and writing its mask video, reading
// and installing its folder, and cutting out the first frames of an edit
// for a hook drawn behind the speaker.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "vx_core/schema/plan.hpp"
#include "vx_looks/corner/cutout.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/filters.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}  // namespace vx_jobs::analyze

namespace vx_jobs::corner::cutout {

// Vision helper workers a cut-out asks for.
std::uint32_t default_workers();

// "masks.mkv" of a cut-out folder.
std::filesystem::path masks_path(const std::filesystem::path& folder);

// The frame size of a mask video; 1080 × 1920 when it cannot be read.
std::pair<std::uint64_t, std::uint64_t> masks_size(const vx_media::sidecar::Sidecar& runner,
                                                   const std::filesystem::path& masks);

// Hands the frames of a mask video from `start` on to `each` (frame index,
// bytes lent for the call) until it answers false. A file that does not
// decode ends the stream quietly; only a decoder that cannot start fails.
using MaskFrame = std::function<bool(std::uint64_t, std::span<const std::uint8_t>)>;
std::expected<void, std::string> read_masks(const vx_media::sidecar::Sidecar& runner,
                                            const std::filesystem::path& masks, std::uint64_t start,
                                            const MaskFrame& each);

// Writes a mask video of width × height grey frames at num/den into
// `output` from what `feed` writes (an error text stops it); succeeds only
// when the writer finished cleanly.
using MaskFeed = std::function<std::optional<std::string>(vx_media::sidecar::StdinWriter&)>;
std::expected<void, std::string> write_masks(const vx_media::sidecar::Sidecar& runner,
                                             const std::filesystem::path& output,
                                             std::uint64_t width, std::uint64_t height,
                                             std::pair<std::int64_t, std::int64_t> rate,
                                             const MaskFeed& feed,
                                             const vx_media::sidecar::CancelToken* cancel);

// The folder's cut when its "cut.json" reads and "masks.mkv" is there.
std::optional<Cut> load_dir(const std::filesystem::path& folder);
// Moves a freshly made cut-out into `folder`, unless a complete one is
// already there (the new one is then thrown away).
std::expected<void, std::string> publish(const std::filesystem::path& work,
                                         const std::filesystem::path& folder);

// A fresh private folder beside `target` to make a cut-out in.
std::expected<std::filesystem::path, std::string> work_dir(const std::filesystem::path& target);
// Removes work folders beside `target` last changed over an hour ago.
void sweep_work(const std::filesystem::path& target);

// Frames of the edited output at num/den (at least 1).
std::uint64_t expected_frames(const vx_core::schema::plan::EditPlan& plan, std::int64_t num,
                              std::int64_t den);
// The key of a cut made of the whole output at once, crop position `x`
// (thousandths across) on `frame`.
std::string whole_key(const vx_core::schema::plan::EditPlan& plan, std::uint32_t x,
                      const vx_render::video::OutFrame& frame);

// (frames done, frames in all).
using CutProgress = std::function<void(std::uint64_t, std::uint64_t)>;

// The cut-out of the whole output when there is one, else one of the first
// `n` output frames (at least 1, at most the output), made now when it is
// missing; its key and record, or an error text.
std::expected<std::pair<std::string, Cut>, std::string> ensure_first(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, std::uint32_t x,
    const vx_render::video::OutFrame& frame, std::uint64_t n, std::uint32_t workers,
    const vx_media::sidecar::CancelToken* cancel, const CutProgress& progress);

}  // namespace vx_jobs::corner::cutout
