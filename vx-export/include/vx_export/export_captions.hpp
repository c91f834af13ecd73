#pragma once
// The caption files of an export and the burned-in caption input of its
// renders: the ASS text written atomically into the caption folder, the
// text size for the output frame, the captions shown during explainer
// slides, the hook's length in milliseconds and in output frames, and which
// SRT text goes beside the videos.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/time.hpp"
#include "vx_captions/captions.hpp"
#include "vx_render/captions.hpp"

namespace vx_jobs::compound {
struct MergedClip;
struct PlacedClip;
}  // namespace vx_jobs::compound

namespace vx_jobs::export_ {

// Writes the file through a ".part" file, synced, then moved into place.
std::expected<std::filesystem::path, std::string> write_text_file(const std::filesystem::path& path,
                                                                  std::string_view bytes);

// The burn-in text size of a classic style on a frame: the share of the
// frame a seven-letter word fills, over that word's width at size 100.
double burn_text_size(const captions::CaptionStyle& style, std::uint32_t width,
                      std::uint32_t height);

// A caption script written under `name` into the folder (made when
// missing), drawn with the fonts of `fonts`; none when it cannot be written.
std::optional<vx_render::video::Subtitles> script_input(const std::filesystem::path& folder,
                                                        std::string_view name, std::string_view ass,
                                                        const std::filesystem::path& fonts);

// "captions.ass" written into the caption folder (made when missing) with
// the caption fonts; none when it cannot be written.
std::optional<vx_render::video::Subtitles> builtin_captions_input(
    const std::filesystem::path& folder, std::string_view ass, const std::filesystem::path& fonts);

// The fonts folder of a caption script written into `folder`: the preset
// fonts' when they are installed, else `folder` itself, so that libass
// finds each family through fontconfig like the layout measured it.
std::filesystem::path caption_fonts_for(const std::filesystem::path& folder);

// "{base}.ass" of a preset layout written into the caption folder (made
// when missing), and with the speaker's masks its hook words as
// "{base}_behind.ass" drawn behind the speaker until the hook's end; none
// when a word cannot be drawn or a file not written.
std::optional<vx_render::video::Subtitles> preset_captions_input(
    const std::filesystem::path& folder, std::string_view base,
    const caption_presets::CaptionLayout& layout, std::span<const captions::Caption> cues,
    std::uint32_t source_rate, const std::optional<std::filesystem::path>& masks = std::nullopt);

// The captions that start inside [start_s, end_s) (a microsecond's rounding
// early still counts), by start.
std::vector<captions::Caption> slide_captions(const std::vector<captions::Caption>& captions,
                                              std::uint32_t sample_rate, double start_s,
                                              double end_s);

// The hook's end (a sample position) in milliseconds, 0 when that does not
// fit; and the output frames the hook's cut-out must cover (two past the
// hook's last frame; 1 when the count does not fit).
std::uint64_t hook_end_ms(std::int64_t hook_end, std::uint32_t source_rate);
std::uint64_t hook_frames(std::int64_t hook_end, vx_core::time::FrameRate fps,
                          std::uint32_t source_rate);

// The SRT beside the videos: the preset's own, else the phrase captions',
// else the caption list's; slide captions leave only the caption list's.
struct SrtTexts {
  std::optional<std::string> preset;
  std::optional<std::string> phrases;
  std::string list;
  bool slides = false;
};
std::string captions_srt(const SrtTexts& texts);

struct ExportRequest;

// The job's captions of the transcript in a style, with the user's word bank
// and the job's fixes (`review` is the job's review folder).
std::vector<captions::Caption> fixed_captions(
    const vx_core::schema::plan::EditPlan& plan,
    std::span<const vx_core::schema::transcript::Word> words, const std::filesystem::path& review,
    const ExportRequest& request, const captions::CaptionStyle& style);

// The burned-in captions shared out between the main render and the merged
// clips, each clip carrying the captions of its own time. A split that fails
// is logged and leaves every caption with the main render.
struct MergedCaptions {
  std::optional<vx_render::video::Subtitles> main;
  std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>> merged;
};
MergedCaptions split_for_merged_clips(const std::optional<vx_render::video::Subtitles>& captions,
                                      std::span<const compound::MergedClip> merged,
                                      std::span<const compound::PlacedClip> placed,
                                      std::uint32_t rate, const std::filesystem::path& work,
                                      std::string_view prefix);

// What an export's captions give its outputs: the burned-in input of the
// renders, the SRT text beside the files, and what the social files are told.
struct ExportCaptions {
  std::optional<vx_render::video::Subtitles> burned;
  std::optional<std::string> srt;
  std::vector<std::string> social_warnings;
  std::vector<captions::Caption> list;  // the captions as burned in, by start
};

// The captions of the request's style over the job's transcript (none
// without a style; a missing transcript gives empty captions), their script
// written into `work`. A preset look that cannot be laid out here is drawn in
// the default style with a warning.
// The speaker's masks for a hook ending at an output sample; none, with
// the reason among the warnings, when it couldn't be cut out.
using HookCut = std::function<std::optional<std::filesystem::path>(
    std::int64_t hook_end, std::vector<std::string>& warnings)>;
// Given `hook_cut`, a look whose hook goes behind the speaker is drawn so.
ExportCaptions export_captions(const std::filesystem::path& job_dir,
                               const vx_core::schema::plan::EditPlan& plan,
                               const ExportRequest& request, const std::filesystem::path& work,
                               const HookCut& hook_cut = {});

}  // namespace vx_jobs::export_
