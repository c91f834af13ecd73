#include "vx_app/media/clips_json.hpp"

#include "vx_app/settings/settings_json.hpp"
#include "vx_looks/clips_json.hpp"

namespace vx_app::clips {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Request>) {
  static const rec::Kind k = rec::record<Request>(
      "Request", rec::unknown::skip,
      {rec::required("count", &Request::count), rec::required("min_s", &Request::min_s),
       rec::required("max_s", &Request::max_s), rec::required("target_s", &Request::target_s),
       rec::required("thinking", &Request::thinking),
       rec::defaulted("half_price", &Request::half_price),
       rec::defaulted("defaults", &Request::defaults)});
  return k;
}

const rec::Kind& describe(rec::Of<BatchInfo>) {
  static const rec::Kind k = rec::record<BatchInfo>(
      "BatchInfo", rec::unknown::skip,
      {rec::required("id", &BatchInfo::id), rec::required("submitted_at", &BatchInfo::submitted_at),
       rec::required("status", &BatchInfo::status),
       rec::required("requests", &BatchInfo::requests)});
  return k;
}

// Every key has a default: a project from an older run reads with what it
// holds.
const rec::Kind& describe(rec::Of<Project>) {
  static const rec::Kind k = rec::record<Project>(
      "Project", rec::unknown::skip,
      {rec::defaulted("request", &Project::request), rec::defaulted("estimate", &Project::estimate),
       rec::defaulted("spares", &Project::spares), rec::defaulted("status", &Project::status),
       rec::defaulted("message", &Project::message), rec::defaulted("batch", &Project::batch)});
  return k;
}

}  // namespace vx_app::clips
