#pragma once
// The title stage: a short title of what the edit keeps, from the AI service
// or else from the video's file name, kept in "title/title.json" until the
// kept words, the title request's version or the model change.

#include <optional>
#include <string>
#include <string_view>

#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/timed_steps.hpp"
#include "vx_jobs/title.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::title {

// The words the edit keeps, in order, each with its punctuation, joined by
// single spaces.
std::string kept_text(const transcribe::TranscriptFile& transcript,
                      const vx_retake::RetakeResult& result);

// The video's file stem, the original picture's for a prepared photo;
// "Untitled" when the path has none.
std::string filename_title(const analyze::Analysis& analysis);

// Never fails: every problem ends in a file-name title. `ai` carries the
// user's key and model; `remote` routes the request through the relay.
TitleFile title_stage_with(const analyze::Analysis& analysis,
                           const transcribe::TranscriptFile& transcript,
                           const vx_retake::RetakeResult& result,
                           const vx_retake::client::AiContext* ai, relay::RemoteAi* remote);

// Whether the stage would ask the AI service again: the stored title is
// missing, damaged or was made for other kept words or another model.
bool would_ask(const analyze::Analysis& analysis, const transcribe::TranscriptFile& transcript,
               const vx_retake::RetakeResult& result, std::optional<std::string_view> model);

}  // namespace vx_jobs::title
