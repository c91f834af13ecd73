#include "vx_plan/verifier_json.hpp"

#include "vx_core/schema/plan_json.hpp"
#include "vx_core/time_json.hpp"

namespace vx_plan::verifier {
using namespace vx_core::record;

const Kind& describe(Of<Edge>) {
  static const Kind k = enumeration<Edge>("Edge", {{"in", Edge::In}, {"out", Edge::Out}});
  return k;
}

const Kind& describe(Of<AudioKeep>) {
  static const Kind k =
      record<AudioKeep>("AudioKeep", unknown::skip,
                        {required("a_in", &AudioKeep::a_in), required("a_out", &AudioKeep::a_out)});
  return k;
}

const Kind& describe(Of<EdgeMove>) {
  static const Kind k = record<EdgeMove>(
      "EdgeMove", unknown::skip,
      {required("edge", &EdgeMove::edge), required("from", &EdgeMove::from),
       required("to", &EdgeMove::to), required("iteration", &EdgeMove::iteration)});
  return k;
}

const Kind& describe(Of<KeepReport>) {
  static const Kind k = record<KeepReport>(
      "KeepReport", unknown::skip,
      {required("original", &KeepReport::original), required("status", &KeepReport::status),
       required("moves", &KeepReport::moves), required("flags", &KeepReport::flags),
       required("merged", &KeepReport::merged)});
  return k;
}

}  // namespace vx_plan::verifier
