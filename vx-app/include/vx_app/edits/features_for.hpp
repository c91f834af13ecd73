#pragma once
// What a job's layer edits take from its settings: the style rows it shows
// and where a picture of the job's own size fills its frame.

#include <cstdint>
#include <expected>

#include "vx_app/error.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_time.hpp"

namespace vx_app {

class AppCore;

// The settings with the job's own options laid over them.
std::expected<settings::Settings, AppError> view_settings(AppCore& core, std::int64_t id);

struct JobFrame {
  vx_jobs::layers::Features features;
  vx_jobs::layers::Transform full_frame;
};
// The job's effective switches, and the place of a width by height picture
// covering the frame at the view's crop: across at the social crop position,
// down at the job's vertical crop, each per mille and at most 1000, the
// middle when the job has no vertical crop.
std::expected<JobFrame, AppError> features_for(AppCore& core, std::int64_t id, double width,
                                               double height);
// The same from the job's settings as they stand.
JobFrame features_of(const settings::Settings& view, double width, double height);

}  // namespace vx_app
