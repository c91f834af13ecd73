// Read access to what a finished job's analysis left in its folder: the
// bundle for the features, raw audio and arrays for the review's views.

#include "vx_pipeline/analysis.hpp"
#include "vx_app/app_core.hpp"
#include "vx_pipeline/review.hpp"

namespace vx_app {

std::expected<vx_jobs::analyze::Analysis, AppError> AppCore::load_job(std::int64_t id) {
  auto dir = job_dir(id);
  if (!dir) return std::unexpected(dir.error());
  auto bundle = vx_jobs::review::load_cached(vx_jobs::cache::JobDir::at(*dir));
  if (!bundle) return std::unexpected(AppError::job(bundle.error().message()));
  return std::move(*bundle);
}

std::expected<std::string, AppError> AppCore::pcm(std::int64_t id, std::uint64_t first,
                                                  std::uint64_t end) {
  auto dir = job_dir(id);
  if (!dir) return std::unexpected(dir.error());
  auto bytes = vx_jobs::review::pcm_bytes(vx_jobs::cache::JobDir::at(*dir), first, end);
  if (!bytes) return std::unexpected(AppError::job(bytes.error().message()));
  return std::move(*bytes);
}

std::expected<std::string, AppError> AppCore::array(std::int64_t id, std::string_view name) {
  auto dir = job_dir(id);
  if (!dir) return std::unexpected(dir.error());
  auto bytes = vx_jobs::review::array_bytes(vx_jobs::cache::JobDir::at(*dir), name);
  if (!bytes) return std::unexpected(AppError::job(bytes.error().message()));
  return std::move(*bytes);
}

}  // namespace vx_app
