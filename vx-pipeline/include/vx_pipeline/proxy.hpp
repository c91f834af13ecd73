#pragma once
// A video's preview proxy: a small playable copy in the "preview" folder of
// the job folder of its media, made once and reused while it exists. Only
// one maker works on a proxy at a time: a second caller waits and finds it.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "vx_pipeline/analysis.hpp"

namespace vx_jobs::proxy {

using analyze::Analysis;
using analyze::JobError;

// "proxy_540p_r6.mp4" in the media's preview folder. Touches nothing.
std::filesystem::path proxy_path(const Analysis& job);

// The duration of the media record in milliseconds; 0 without one or when
// it does not fit.
std::int64_t duration_ms(const vx_core::schema::media::MediaInfo& media);

// Whether a made file is in place (a regular file, links followed).
bool is_made(const std::filesystem::path& file);

using Reporter = std::function<void(float fraction)>;

std::expected<std::filesystem::path, JobError> ensure_proxy_with(
    const vx_media::sidecar::Sidecar& tools, const Analysis& job,
    const vx_media::sidecar::CancelToken* cancel, const Reporter& progress);

}  // namespace vx_jobs::proxy
