#include "vx_retake/result_json.hpp"

namespace vx_retake {

std::expected<RetakeResult, vx_core::json::Error> read_cut_reply(vx_core::json::Value reply) {
  if (reply.is_object()) {
    auto& o = reply.as_object();
    o.erase("timing_ms");
    if (!o.contains("usage")) o.emplace("usage", *vx_core::json::to_value(client::Usage{}));
    if (!o.contains("llm_model")) o.emplace("llm_model", vx_core::json::Value());
  }
  return vx_core::json::from_value<RetakeResult>(reply);
}

}  // namespace vx_retake
