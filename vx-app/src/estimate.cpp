#include "vx_app/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_retake/client.hpp"

namespace vx_app::estimate {
namespace {

using vx_core::json::Value;

std::uint64_t ceil1000(std::uint64_t x) {
  return std::max<std::uint64_t>(1, (x + 999) / 1000);
}

// The bytes of a cut request without its transcript, as the default
// profile would send it with the largest answer allowance.
std::uint64_t cut_fixed_bytes() {
  const auto retake = vx_core::profile::Profile::default_profile().retake;
  Value body = vx_retake::client::cut_body(
      "claude-sonnet-5-5", retake.effort, retake.server_fallback,
      retake.prompt == vx_core::profile::RetakePrompt::EditingRules, vx_core::json::Array{});
  if (!body.is_object()) return 0;
  body.as_object().erase("messages");
  body.as_object().insert_or_assign("max_tokens", Value(std::uint64_t{32'000}));
  return vx_core::json::write(body, vx_core::record::Layout::Compact).size();
}

bool has_text(const Value* list, std::string_view text) {
  if (!list || !list->is_array()) return false;
  return std::any_of(list->as_array().begin(), list->as_array().end(),
                     [&](const Value& v) { return v.is_string() && v.as_string() == text; });
}

}  // namespace

std::uint64_t cut_cap(std::uint64_t words, std::uint64_t text_bytes) {
  if (words == 0) return 0;
  std::uint64_t chunks = 1, n = words, w = words, t = text_bytes;
  if (words > 2'500) {
    const std::uint64_t extra = (words - 1'750 + 1'130) / 1'131;
    chunks = extra + 1;
    n = 1'751;
    w = words + 120 * extra;
    t = 2 * text_bytes;
  }
  const auto fixed =
      static_cast<std::uint64_t>(std::ceil(static_cast<double>(cut_fixed_bytes()) / 2.5));
  const std::uint64_t by_words = std::max<std::uint64_t>(static_cast<std::uint32_t>(14 * n), 3'000);
  const std::uint64_t out =
      std::min<std::uint64_t>(vx_retake::client::max_tokens_for(n, false, false), by_words);
  const std::uint64_t per_chunk = 4 * fixed + 10 * out + 4'224;
  return ceil1000(chunks * per_chunk + 2 * (56 * w + t));
}

std::uint64_t title_cap(std::uint64_t characters) {
  return ceil1000(2 * characters + 6'534);
}

void complete(Value& stale, const JobFacts& job) {
  if (!stale.is_object()) return;
  auto found = stale.as_object().find("estimate");
  if (found == stale.as_object().end() || !found->second.is_object()) return;
  const Value* estimate = &found->second;
  auto& e = found->second.as_object();
  if (const Value* free = estimate->find("free"); free && free->is_bool() && free->as_bool()) {
    e.insert_or_assign("paid", Value(false));
    return;
  }
  const Value* steps = stale.find("steps");
  const bool title = has_text(steps, "title");
  std::uint64_t calls = 0;
  if (const Value* c = estimate->find("claude_calls"); c && c->kind() == Value::Kind::PosInt)
    calls = c->as_pos_int();
  std::uint64_t listen = 0;
  if (has_text(steps, "merging") && !job.cloud_transcript) {
    listen = static_cast<std::uint64_t>(std::ceil(std::max(job.duration_s, 1.0) / 60.0 * 4.3));
  }
  std::uint64_t tokens = listen;
  if (title) tokens += title_cap(job.words + job.text_bytes);
  if (calls > (title ? 1u : 0u)) tokens += cut_cap(job.words, job.text_bytes);
  e.insert_or_assign("tokens", Value(tokens));
  e.insert_or_assign("paid", Value(tokens > 0));
}

}  // namespace vx_app::estimate
