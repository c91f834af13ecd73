#pragma once
// The request bodies of short clips' two AI questions: what finding asks for
// and the shape of its answer, the shape of a tightening answer, and the one
// body both questions are sent in.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_looks/clips.hpp"

namespace vx_jobs::clips {

namespace find {

// The two system blocks of every question of a run: the finder's
// instructions, whose last line says whether a stronger hook line may be
// named (`hook_first`), and the transcript block inside its tags.
vx_core::json::Value system(bool hook_first, std::string_view transcript);
// The user text of a finding request: how many clips, the speech window
// each is cut from and the clip length asked for, then the spans earlier
// clips hold.
std::string find_ask(std::uint32_t wanted, const text::LengthRange& length,
                     std::span<const std::pair<std::uint32_t, std::uint32_t>> taken);
// The JSON schema a finding answer is held to.
vx_core::json::Value find_schema();
// Sets the body's "thinking" entry, replacing any earlier one.
void thinking_fields(vx_core::json::Object& body, bool adaptive);
// One question as the messages endpoint takes it: the system blocks, one
// user message and the answer's schema.
vx_core::json::Value request(std::string_view model, const vx_core::json::Value& system,
                             std::string_view user_text, const vx_core::json::Value& schema,
                             std::uint32_t max_tokens, bool adaptive);

}  // namespace find

namespace tighten {

// The user text of a tightening request: the clip's length now and the
// length asked for, the cuts allowed, then the clip's words by their ids
// with the longer pauses between them marked. `clip` holds word indices in
// ascending order; word times count `rate` ticks a second.
std::string ask(std::span<const vx_core::schema::transcript::Word> words,
                std::span<const std::size_t> clip, const text::LengthRange& length,
                std::uint32_t rate, double current_s);
// The JSON schema a tightening answer is held to.
vx_core::json::Value schema();

}  // namespace tighten

}  // namespace vx_jobs::clips
