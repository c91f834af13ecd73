// The job-folder loaders: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/analyze_json.hpp"
#include "vx_jobs/corrections_json.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/motion_json.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_jobs/real_corpus_json.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/title_json.hpp"
#include "vx_jobs/transcribe_json.hpp"
#include "vx_jobs/transitions_json.hpp"
#include "vx_jobs/visual_json.hpp"
#include "vx_transcribe/whisperx_json.hpp"

namespace vx_jobs::loaders {

namespace {
using vx_core::schema::media::MediaInfo;
using vx_core::schema::speech::SpeechTrack;
using Warnings = std::vector<std::string>;
}  // namespace

namespace rows {
// Stage results and caches of the job's work folder.
const Row media_review{"MediaInfo", "probe/media.json", "review::load_cached", Policy::error,
                       false,       kind<MediaInfo>};
const Row media_photos{"MediaInfo", "probe/media.json", "photos::held", Policy::absent,
                       false,       kind<MediaInfo>};
const Row speech_review{
    "SpeechTrack",    "acoustic/speech_track.json", "review::load_cached", Policy::error, false,
    kind<SpeechTrack>};
const Row speech_compose{
    "SpeechTrack",    "acoustic/speech_track.json", "project::compose_track", Policy::absent, false,
    kind<SpeechTrack>};
const Row speech_analysis{"SpeechTrack",
                          "acoustic/speech_track.json",
                          "analyze::analyze_with_hook",
                          Policy::absent,
                          true,
                          kind<SpeechTrack>};
const Row warnings_review{
    "list of strings", "acoustic/warnings.json", "review::load_cached", Policy::set_aside, false,
    kind<Warnings>};
const Row warnings_analysis{"list of strings",
                            "acoustic/warnings.json",
                            "analyze::analyze_with_hook",
                            Policy::set_aside,
                            false,
                            kind<Warnings>};
const Row extract_report{
    "ExtractReport", "extract/extract.json",      "analyze::analyze_with_hook", Policy::absent,
    false,           kind<analyze::ExtractReport>};
const Row transcript{"TranscriptFile",
                     "transcribe/transcript.json",
                     "transcribe::load_transcript, transcribe::load_transcript_in, "
                     "retake::stale_reason_in",
                     Policy::absent,
                     false,
                     kind<transcribe::TranscriptFile>};
const Row whisperx_part{"WhisperxOut",
                        "transcribe/whisperx_{part key}.json",
                        "the transcribe stage's local recogniser",
                        Policy::absent,
                        false,
                        kind<vx_transcribe::whisperx::WhisperxOut>};
const Row retake{"RetakeFile",
                 "retake/result.json",
                 "retake::load_retake, retake::load_retake_in, retake::stale_reason_in",
                 Policy::absent,
                 false,
                 kind<retake::RetakeFile>};
const Row cached_plan{"CachedPlan", "plan/{key}.json",     "plan::load_cached", Policy::absent,
                      false,        kind<plan::CachedPlan>};
const Row pin{"Pin",          "plan/pinned.json in the user-stage folder",
              "plan::pin_of", Policy::absent,
              false,          kind<plan::Pin>};
const Row title{
    "TitleFile", "title/title.json",    "title::title_stage_with, title::would_ask", Policy::absent,
    false,       kind<title::TitleFile>};
const Row visual{"VisualFile", "visual/track.json",     "visual::load_visual", Policy::absent,
                 false,        kind<visual::VisualFile>};
// The user's edits: "review" of the job's user-stage folders.
const Row plan_edits{"PlanEdits",
                     "review/edits.json in the user-stage folder",
                     "edits::load_edits",
                     Policy::empty,
                     false,
                     kind<edits::PlanEdits>};
const Row edits_history{"History",
                        "review/history.json in the user-stage folder",
                        "edits::load_history",
                        Policy::empty,
                        false,
                        kind<edits::History>};
const Row transitions{"Saved",
                      "review/transitions.json in the user-stage folder",
                      "transitions::load",
                      Policy::empty,
                      false,
                      kind<transitions::Saved>};
const Row layers{"Layers",       "review/layers.json in the user-stage folder",
                 "layers::load", Policy::empty,
                 false,          kind<layers::Layers>};
const Row layer_manifest{"Manifest",
                         "review/layer_anim/{name}/manifest.json in the user-stage folder",
                         "layers::load_manifest",
                         Policy::absent,
                         false,
                         kind<layers::Manifest>};
// The owner's verdicts outlive any job: a damaged file is set aside before
// the next verdict writes the corpus again.
const Row real_corpus{"Corpus",
                      "real_clip_corpus.json in the corpus folder",
                      "real_corpus::load",
                      Policy::empty,
                      false,
                      kind<real_corpus::Corpus>};
const Row motion_edits{"Edits",
                       "review/motion.json in the user-stage folder",
                       "motion::load_edits",
                       Policy::empty,
                       false,
                       kind<motion::Edits>};
// A face track made for other media or another setting is made again.
const Row faces{"Faces", "visual/faces.json", "motion::load_faces", Policy::absent,
                true,    kind<motion::Faces>};
// Beside the job database.
const Row corrections{"list of Correction",
                      "corrections.jsonl beside the file the caller names",
                      "corrections::load",
                      Policy::empty_kept,
                      false,
                      kind<std::vector<vx_jobs::corrections::Correction>>,
                      Form::lines};

}  // namespace rows

std::span<const Row* const> table() {
  static const Row* const all[] = {
      &rows::media_review,
      &rows::media_photos,
      &rows::speech_review,
      &rows::speech_compose,
      &rows::speech_analysis,
      &rows::warnings_review,
      &rows::warnings_analysis,
      &rows::extract_report,
      &rows::transcript,
      &rows::whisperx_part,
      &rows::retake,
      &rows::cached_plan,
      &rows::pin,
      &rows::title,
      &rows::visual,
      &rows::plan_edits,
      &rows::edits_history,
      &rows::transitions,
      &rows::layers,
      &rows::layer_manifest,
      &rows::real_corpus,
      &rows::motion_edits,
      &rows::faces,
      &rows::corrections,
  };
  return all;
}

}  // namespace vx_jobs::loaders
