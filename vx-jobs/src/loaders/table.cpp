// The job-folder loaders: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/analyze_json.hpp"
#include "vx_jobs/animate_json.hpp"
#include "vx_jobs/audio_mix_json.hpp"
#include "vx_jobs/broll_library_json.hpp"
#include "vx_jobs/caption_bank_json.hpp"
#include "vx_jobs/caption_fixes_json.hpp"
#include "vx_jobs/caption_frames_json.hpp"
#include "vx_jobs/caption_presets_json.hpp"
#include "vx_jobs/color_json.hpp"
#include "vx_jobs/combine_json.hpp"
#include "vx_jobs/corner/backgrounds_json.hpp"
#include "vx_jobs/corner/broll_json.hpp"
#include "vx_jobs/corner/cutout_json.hpp"
#include "vx_jobs/corrections_json.hpp"
#include "vx_jobs/edits_json.hpp"
#include "vx_jobs/explainer_style_json.hpp"
#include "vx_jobs/layers_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_jobs/logos_json.hpp"
#include "vx_jobs/motion_json.hpp"
#include "vx_jobs/music_json.hpp"
#include "vx_jobs/photos_json.hpp"
#include "vx_jobs/plan_json.hpp"
#include "vx_jobs/portrait_json.hpp"
#include "vx_jobs/real_corpus_json.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/slide_edits_json.hpp"
#include "vx_jobs/sounds_json.hpp"
#include "vx_jobs/title_json.hpp"
#include "vx_jobs/transcribe_json.hpp"
#include "vx_jobs/transitions_json.hpp"
#include "vx_jobs/visual_json.hpp"
#include "vx_transcribe/whisperx_json.hpp"

namespace vx_jobs::loaders {

namespace {
template <class T>
constexpr auto kind = &vx_core::record::kind_of<T>;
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
const Row warnings_review{"list of strings",
                          "acoustic/warnings.json",
                          "review::load_cached",
                          Policy::set_aside,
                          false,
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
const Row drawn{"Drawn",
                "segs/{segment key}.json of a caption-frames folder",
                "caption_frames::load_drawn",
                Policy::absent,
                false,
                kind<caption_frames::Drawn>};
// Beside media files.
const Row combine_manifest{
    "combine::Manifest",    "{video}.clips.json", "combine::load", Policy::absent, false,
    kind<combine::Manifest>};
const Row photo_still{"Still", "{still video}.photo.json", "photos::load", Policy::absent,
                      false,   kind<photos::Still>};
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
// A damaged colour file is set aside: the next colour edit saves the file
// again and must not take the grades it still holds from the user.
const Row color_edits{"ColorEdits",  "review/color.json in the user-stage folder",
                      "color::load", Policy::empty,
                      false,         kind<color::ColorEdits>};
// The same for the main clip's animations.
const Row animate_edits{"MainEdits",     "review/animate.json in the user-stage folder",
                        "animate::load", Policy::empty,
                        false,           kind<animate::MainEdits>};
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
// Hand fixes of captions, keyword toggles and the word bank are set aside
// when damaged: the next change saves the file again and must not take what
// the damaged file still holds from the user.
const Row caption_fixes{"CaptionFixes",
                        "review/captions.json in the user-stage folder",
                        "caption_fixes::load_file",
                        Policy::empty,
                        false,
                        kind<caption_fixes::CaptionFixes>};
const Row caption_toggles{"Toggles",
                          "review/caption_keywords.json in the user-stage folder",
                          "caption_presets::load_toggles",
                          Policy::empty,
                          false,
                          kind<caption_presets::Toggles>};
// The user's slide edits: set aside when damaged, for the same reason.
const Row slide_edits{"SlideEdits",
                      "review/slides.json in the user-stage folder",
                      "slide_edits::load",
                      Policy::empty,
                      false,
                      kind<slide_edits::SlideEdits>};
const Row caption_bank{"BankFile",
                       "caption_word_bank.json beside the data folder",
                       "caption_bank::load",
                       Policy::empty,
                       false,
                       kind<caption_bank::BankFile>};
const Row music_edits{"Edits",
                      "review/music.json in the user-stage folder",
                      "music::load_edits",
                      Policy::empty,
                      false,
                      kind<music::Edits>};
// A damaged library is set aside: the next library change writes the file
// again and must not replace the songs it still lists.
const Row music_library{"LibraryFile",
                        "library.json in the music folder",
                        "music::library",
                        Policy::empty,
                        false,
                        kind<music::LibraryFile>};
const Row broll_library{"Library",
                        "library.json in the B-roll library folder",
                        "broll_library::load",
                        Policy::empty,
                        false,
                        kind<broll_library::Library>};
// A damaged logo library is set aside: the next logo change writes the file
// again and must not replace the logos it still lists.
const Row logo_library{"Library",     "library.json in the logos folder",
                       "logos::load", Policy::empty,
                       false,         kind<logos::Library>};
// The user's chosen backgrounds are set aside when damaged: the next change
// writes the file again.
const Row corner_backgrounds{"Saved",
                             "backgrounds.json in the job's user stage \"review\"",
                             "corner::backgrounds::load",
                             Policy::empty,
                             false,
                             kind<corner::backgrounds::Saved>};
// A plan that does not read is planned again.
const Row corner_broll_plan{"Plan",
                            "broll_{key}.json in the work folder's \"corner\"",
                            "corner::broll::load_plan",
                            Policy::absent,
                            false,
                            kind<corner::broll::Plan>};
// The user's block edits are set aside when damaged: the next edit writes
// the file again.
const Row corner_broll_edits{"Edits",
                             "broll.json in the job's user stage \"review\"",
                             "corner::broll::load_edits",
                             Policy::empty,
                             false,
                             kind<corner::broll::Edits>};
// A cut-out whose description does not read is cut again.
const Row corner_cut{"Cut",
                     "cut.json in the folder \"cut_{key}\" of the work folder's \"corner\"",
                     "corner::cutout::load",
                     Policy::absent,
                     false,
                     kind<corner::cutout::Cut>};
const Row portrait_setting{"Setting",
                           "portrait.json in the job's user stage \"review\"",
                           "portrait::saved",
                           Policy::set_aside,
                           false,
                           kind<portrait::Setting>};
const Row style_choice{"StyleChoice",
                       "style.json in the job's user stage \"review\"",
                       "explainer::load_style",
                       Policy::empty,
                       false,
                       kind<explainer::StyleChoice>};
// Masks whose description does not read are made again.
const Row portrait_made{"Made",
                        "{key}.json in the work folder's \"portrait\"",
                        "portrait::ready",
                        Policy::absent,
                        false,
                        kind<portrait::Made>};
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
const Row sound_edits{"Edits",
                      "review/sounds.json in the user-stage folder",
                      "sounds::load_edits",
                      Policy::empty,
                      false,
                      kind<sounds::Edits>};
// A face track made for other media or another setting is made again.
const Row faces{"Faces", "visual/faces.json", "motion::load_faces", Policy::absent,
                true,    kind<motion::Faces>};
// The user's sounds are saved again by the next library edit, so a damaged
// file is set aside first; the shipped index is only read, and a broken one
// is an empty pack.
const Row user_sounds{"UserLibrary",
                      "library.json in the user's sound folder",
                      "sounds::load_user_library",
                      Policy::empty,
                      false,
                      kind<sounds::UserLibrary>};
const Row sound_index{"list of IndexEntry",
                      "index.json in the sound pack's library folder",
                      "sounds::pack_sounds",
                      Policy::absent,
                      false,
                      kind<std::vector<sounds::IndexEntry>>};
// A detection of another version is made again; a report that does not read
// counts as a preview not built.
const Row mix_detection{"DetectionFile",
                        "mix/detect.json",
                        "audio_mix::load_detection",
                        Policy::absent,
                        true,
                        kind<audio_mix::DetectionFile>};
const Row mix_report{"Report", "mix/preview_{key}.json", "audio_mix::load_report", Policy::absent,
                     false,    kind<audio_mix::Report>};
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
      &rows::drawn,
      &rows::combine_manifest,
      &rows::photo_still,
      &rows::plan_edits,
      &rows::edits_history,
      &rows::color_edits,
      &rows::animate_edits,
      &rows::transitions,
      &rows::layers,
      &rows::layer_manifest,
      &rows::caption_fixes,
      &rows::caption_toggles,
      &rows::slide_edits,
      &rows::caption_bank,
      &rows::music_edits,
      &rows::music_library,
      &rows::broll_library,
      &rows::logo_library,
      &rows::corner_backgrounds,
      &rows::corner_broll_plan,
      &rows::corner_broll_edits,
      &rows::corner_cut,
      &rows::portrait_setting,
      &rows::style_choice,
      &rows::portrait_made,
      &rows::real_corpus,
      &rows::motion_edits,
      &rows::sound_edits,
      &rows::faces,
      &rows::user_sounds,
      &rows::sound_index,
      &rows::mix_detection,
      &rows::mix_report,
      &rows::corrections,
  };
  return all;
}

}  // namespace vx_jobs::loaders
