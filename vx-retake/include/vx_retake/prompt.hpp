#pragma once
// What a retake request says to the AI service: the word views made from a
// transcript, the numbered word list of one window, the system text of the
// chosen prompt with its version tag and digests, and the answer schema.
//
// Two prompts: "stack" (the default; the model groups attempts at each line,
// then keeps the last complete one) and "editing_rules" (the long editorial
// policy with flags per word). Every operation takes the choice as one flag,
// true for "editing_rules".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_core/schema/visual.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::prompt {

// One word view per transcript word; times are ticks at `rate` per second.
std::vector<WordView> views(const vx_core::schema::transcript::Transcript& transcript,
                            std::uint32_t rate);

// Sets each word view's vision-event kinds: the kinds of the track's events
// that overlap its transcript word (touching does not count).
void set_visual(std::span<WordView> words,
                const vx_core::schema::transcript::Transcript& transcript,
                const vx_core::schema::visual::VisualTrack& track);

// The short name of a vision-event kind, as requests and evidence lines show
// it ("noface", "hand", ...).
std::string_view short_kind_name(vx_core::schema::visual::VisualKind kind);

// The user text of one window's request in the chosen prompt's form.
std::string payload_for(bool editing_rules, std::span<const WordView* const> words);
// The flagged form of the "editing_rules" prompt.
std::string payload(std::span<const WordView* const> words);

// The answer schema of the chosen prompt, parsed anew on every call.
vx_core::json::Value schema_for(bool editing_rules);
// The schema exactly as stored.
std::string_view schema_text(bool editing_rules);

// The system text; built once per process.
std::string_view system_prompt_for(bool editing_rules);
// "stack-v13", or the frozen rules document's version tag.
std::string_view prompt_version_for(bool editing_rules);
// (prompt digest, schema digest): BLAKE3 of the system text and of the stored
// schema, each as 64 lower-case hexadecimal digits.
std::pair<std::string, std::string> hashes_for(bool editing_rules);

// The part of a rules document between "<!-- prompt:start -->" and
// "<!-- prompt:end -->" (either missing: the document's start or end), trimmed.
std::string editing_rules_for_prompt(std::string_view document);
// The "editing_rules" system text made from a frozen rules document.
std::string system_prompt(std::string_view document);
// The lines under a heading ("### R2", "## 1.") up to the next heading of the
// same or a higher level, trimmed; empty when the heading is missing.
std::string section(std::string_view document, std::string_view heading);
// The "rules-v…" tag of the document's first "Version:" line, else
// "rules-unversioned".
std::string version_tag(std::string_view document);

}  // namespace vx_retake::prompt
