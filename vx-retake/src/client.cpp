#include "vx_retake/client.hpp"

#include <limits>

#include "vx_core/json.hpp"

namespace vx_retake::client {

namespace {

template <class N>
void add_capped(N& sum, N more) {
  sum = more > std::numeric_limits<N>::max() - sum ? std::numeric_limits<N>::max() : sum + more;
}

// A count of the reply: only a non-negative integer counts.
std::uint64_t usage_count(const vx_core::json::Value* usage, std::string_view key) {
  const auto* v = usage ? usage->find(key) : nullptr;
  return v && v->kind() == vx_core::json::Value::Kind::PosInt ? v->as_pos_int() : 0;
}

}  // namespace

Usage& Usage::operator+=(const Usage& other) {
  add_capped(calls, other.calls);
  add_capped(input_tokens, other.input_tokens);
  add_capped(output_tokens, other.output_tokens);
  add_capped(cache_read_input_tokens, other.cache_read_input_tokens);
  add_capped(cache_creation_input_tokens, other.cache_creation_input_tokens);
  return *this;
}

Usage Usage::from_response(const vx_core::json::Value& reply) {
  const auto* usage = reply.find("usage");
  return Usage{1, usage_count(usage, "input_tokens"), usage_count(usage, "output_tokens"),
               usage_count(usage, "cache_read_input_tokens"),
               usage_count(usage, "cache_creation_input_tokens")};
}

std::optional<vx_core::json::Value> find_batch_result(std::string_view results,
                                                      std::string_view id) {
  while (!results.empty()) {
    const auto end = results.find('\n');
    std::string_view line = results.substr(0, end);
    results = end == std::string_view::npos ? std::string_view() : results.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    auto value = vx_core::json::parse(line);
    if (!value) continue;
    const auto* custom_id = value->find("custom_id");
    if (custom_id && custom_id->is_string() && custom_id->as_string() == id) return *value;
  }
  return std::nullopt;
}

}  // namespace vx_retake::client
