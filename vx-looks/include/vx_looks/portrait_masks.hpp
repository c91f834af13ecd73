#pragma once
// The person masks of the portrait effect: one grey mask per frame of the
// edited output, cut out of the edited video eight times a second by the
// vision helper in person mode and spread over every frame with soft fades;
// kept as "{key}.mkv" with "{key}.json" in the job's "portrait" folder, and
// what the renders are handed to draw the effect.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_looks/portrait.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/portrait.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}  // namespace vx_jobs::analyze

namespace vx_jobs::portrait {

// The saved setting, else on exactly when the job's caption style is
// "portrait", at the default strength.
Setting setting(const analyze::Analysis& job);

// The helper's quality word.
std::string quality();

// The masks' size: the picture (upright) with its shorter side brought
// down to 540 at most, both sides even and at least 2.
std::pair<std::uint32_t, std::uint32_t> mask_size(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t rotation);

// Frames of the edited output (at least 1), and the samples taken of it at
// eight a second (at least 1).
std::int64_t output_frames(const vx_core::schema::plan::EditPlan& plan);
std::int64_t sample_count(const vx_core::schema::plan::EditPlan& plan, std::int64_t frames);

// 24 hex digits naming the masks of this edit at this size; none when the
// job's media has no picture.
std::optional<std::string> key(const analyze::Analysis& job,
                               const vx_core::schema::plan::EditPlan& plan);
std::filesystem::path masks_path(const analyze::Analysis& job, const std::string& key);

// The masks of the job's current edit when they are complete.
std::optional<std::pair<std::filesystem::path, Made>> ready(
    const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan);

// The fade weight of every output frame from its person flag: gaps of up to
// six frames filled, runs under eight dropped, eight-frame ramps in and out
// except at the output's ends.
std::vector<double> weights(const std::vector<bool>& flags);

// Makes the masks unless they are ready. `progress` takes 0 to 1.
std::expected<std::pair<std::filesystem::path, Made>, std::string> ensure(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, const vx_media::sidecar::CancelToken* cancel,
    const std::function<void(double)>& progress);

// What the renders draw the effect with; none when it is off or the masks
// are not made.
std::optional<vx_render::video::Portrait> for_render(const analyze::Analysis& job,
                                                     const vx_core::schema::plan::EditPlan& plan);

}  // namespace vx_jobs::portrait
