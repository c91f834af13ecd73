#pragma once
// The two AI requests of short clips: finding candidate moments in a long
// video and tightening one clip to its length. Each reply is read as one
// JSON answer and checked; an unusable answer is asked again once with a
// corrective message. The prompts, schemas, checks and ranking are the clip
// generators'; the requests go through the AI client's one call.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_looks/clips.hpp"
#include "vx_retake/client.hpp"

namespace vx_jobs::clips::ask {

// The JSON answer in a messages reply: its text blocks joined and parsed.
// Refused when the answer was cut off or declined.
std::expected<vx_core::json::Value, std::string> answer_json(const vx_core::json::Value& reply);

inline constexpr std::string_view kFindAgain =
    "Your previous answer had no usable moment (its candidates had no valid word ids). Answer "
    "again with the full answer.";

// The token limit of a find request.
std::uint32_t find_tokens(std::uint32_t wanted);
// The longest acceptable candidate, in seconds.
double longest_candidate(const text::LengthRange& length);

// The finding request: the clips wanted of that length, away from the taken
// sentence spans.
vx_core::json::Value find_body(std::string_view model, const vx_core::json::Value& system,
                               std::uint32_t wanted, const text::LengthRange& length,
                               std::span<const std::pair<std::uint32_t, std::uint32_t>> taken,
                               bool adaptive);
// The tightening request around the conversation so far.
vx_core::json::Value tighten_body(std::string_view model, const vx_core::json::Value& system,
                                  const vx_core::json::Array& messages, bool adaptive);

// What the candidate check kept, and why it dropped the others.
struct Found {
  std::vector<find::Candidate> kept;
  std::vector<std::string> dropped;
};

// `body` is the find request whose first message carries `user_text`;
// `check` and `rank` are the generators'.
std::expected<Found, std::string> find_candidates(
    const vx_retake::client::AiContext& ai, const vx_core::json::Value& body,
    std::string_view user_text, std::uint32_t wanted,
    const std::function<Found(const vx_core::json::Value& answer)>& check,
    const std::function<Found(Found)>& rank);

// `body_for` builds the tightening request around the conversation so far;
// `check` accepts an answer or names the rule it breaks.
std::expected<tighten::Tightened, std::string> tighten_clip(
    const vx_retake::client::AiContext& ai, std::string_view prompt,
    const std::function<vx_core::json::Value(const vx_core::json::Array& messages)>& body_for,
    const std::function<
        std::expected<tighten::Tightened, std::string>(const vx_core::json::Value& answer)>& check);

}  // namespace vx_jobs::clips::ask
