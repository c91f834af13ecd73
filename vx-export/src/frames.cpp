#include "vx_core/json.hpp"
#include "vx_export/export.hpp"
#include "vx_export/export_json.hpp"

namespace vx_jobs::export_ {

using vx_core::json::Object;
using vx_core::json::Value;

Value frames_none() {
  return Value(Object{{"status", Value("none")}});
}

Value frames_waiting(std::string_view reason) {
  return Value(Object{{"status", Value("waiting")}, {"reason", Value(reason)}});
}

Value frames_answer(const FramesIndex& index) {
  // The index holds no path and no float, so writing it cannot fail.
  Value v = *vx_core::json::to_value(index);
  v.as_object()["status"] = Value(index.pending.empty() ? "ready" : "partial");
  return v;
}

}  // namespace vx_jobs::export_
