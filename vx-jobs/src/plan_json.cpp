#include "vx_jobs/plan_json.hpp"

#include "vx_core/schema/plan_json.hpp"

namespace vx_jobs::plan {
using namespace vx_core::record;

const Kind& describe(Of<CachedPlan>) {
  static const Kind k = record<CachedPlan>(
      "CachedPlan", unknown::skip,
      {required("plan", &CachedPlan::plan), required("reports", &CachedPlan::reports),
       required("before_verifier", &CachedPlan::before_verifier),
       required("warnings", &CachedPlan::warnings)});
  return k;
}

const Kind& describe(Of<Pin>) {
  static const Kind k =
      record<Pin>("Pin", unknown::skip,
                  {required("profile", &Pin::profile), required("planner", &Pin::planner)});
  return k;
}

}  // namespace vx_jobs::plan
