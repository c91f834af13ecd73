// The captions an export burns in and writes beside its files, made from
// the job's transcript on the edit that is exported, with the user's fixes.

#include <fmt/format.h>

#include "vx_core/log.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_captions/caption_fixes.hpp"
#include "vx_captions/caption_preset_layout.hpp"
#include "vx_export/export_caption_layout.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_draft_captions.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;

std::vector<captions::Caption> fixed_captions(
    const vx_core::schema::plan::EditPlan& plan,
    std::span<const vx_core::schema::transcript::Word> words, const fs::path& review,
    const ExportRequest& request, const captions::CaptionStyle& style) {
  const auto raw = captions::captions(plan, words, style);
  return caption_fixes::render(raw, request.caption_bank, caption_fixes::load_file(review), style)
      .captions;
}

std::optional<vx_render::video::Subtitles> preset_captions_input(
    const fs::path& folder, std::string_view base, const caption_presets::CaptionLayout& layout,
    std::span<const captions::Caption> cues, std::uint32_t source_rate,
    const std::optional<fs::path>& masks) {
  auto text = caption_presets::ass(cues, layout, source_rate);
  if (!text) return std::nullopt;
  if (!vx_core::files::create_folders(folder)) return std::nullopt;
  auto written = write_text_file(folder / fmt::format("{}.ass", base), *text);
  if (!written) return std::nullopt;
  vx_render::video::Subtitles subtitles;
  subtitles.ass = *written;
  subtitles.fonts = caption_fonts_for(folder);
  if (masks && !layout.hook.empty()) {
    auto behind = caption_presets::ass_behind(layout, source_rate);
    if (!behind) return std::nullopt;
    auto placed = write_text_file(folder / fmt::format("{}_behind.ass", base), *behind);
    if (!placed) return std::nullopt;
    subtitles.behind_ass = *placed;
    subtitles.matte = *masks;
    subtitles.duration_ms = hook_end_ms(layout.hook_end, source_rate);
  }
  return subtitles;
}

fs::path caption_fonts_for(const fs::path& folder) {
  std::error_code ec;
  const fs::path fonts = caption_presets::fonts_dir();
  return fs::is_directory(fonts, ec) ? fonts : folder;
}

ExportCaptions export_captions(const fs::path& job_dir, const vx_core::schema::plan::EditPlan& plan,
                               const ExportRequest& request, const fs::path& work,
                               const HookCut& hook_cut) {
  ExportCaptions out;
  if (!request.caption_style) return out;
  auto style = export_style(request);

  std::vector<vx_core::schema::transcript::Word> words;
  if (auto file = transcribe::load_transcript_in(job_dir))
    words = std::move(file->transcript.words);
  const fs::path review = cache::JobDir::at(job_dir).user_stage("review");
  const std::uint32_t rate = plan.source_rate.get();

  if (style.preset) {
    const auto cues = fixed_captions(plan, words, review, request, style);
    caption_presets::Opts opts;
    // The social frame goes to the layout unless it is the reference frame.
    if (request.width != 1080 || request.height != 1920 || request.crop_y_permille)
      opts.frame = {request.width, request.height};
    if (auto accent = usable_accent(request.accent)) opts.accents[style.id] = *accent;
    if (request.caption_options) into_layout(opts, *request.caption_options);
    add_layout_inputs(opts, request, plan);
    const auto ends = captions::clause_ends(words);
    const auto keywords =
        caption_presets::merge_keywords(caption_presets::auto_keywords(cues, words, ends, {}, rate),
                                        caption_presets::load_toggles(review));
    // The hook goes behind the speaker only over a cut-out of its own
    // frames; without one it opens flat, in Dynamic Minimal.
    std::optional<caption_presets::CaptionLayout> laid;
    std::optional<fs::path> masks;
    if (style.preset->behind && hook_cut) {
      laid = caption_presets::layout(cues, ends, style.id, opts, keywords, rate, true);
      if (laid && !laid->hook.empty()) masks = hook_cut(laid->hook_end, out.social_warnings);
    }
    if (!masks) laid = caption_presets::layout(cues, ends, style.id, opts, keywords, rate, false);
    if (laid) {
      out.burned = preset_captions_input(work, "captions", *laid, cues, rate, masks);
      if (out.burned) {
        out.list = cues;
        // Beside slides the SRT keeps every caption line, as the slides show them.
        const bool slides =
            request.explainer &&
            !slide_captions(cues, rate, request.explainer->start_s, request.explainer->end_s)
                 .empty();
        out.srt = captions_srt(
            {caption_presets::srt(*laid, rate), std::nullopt, captions::srt(cues, rate), slides});
        return out;
      }
    }
    auto fallback = captions::style(captions::default_style_id());
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                       "caption preset couldn't be drawn; the default style instead",
                       {{"style", style.id}});
    out.social_warnings.push_back(fmt::format(
        "The {} captions couldn't be drawn, so they're in {} instead.", style.name, fallback.name));
    fallback.digits = style.digits;
    if (request.caption_options) adjust(fallback, *request.caption_options);
    style = std::move(fallback);
  }

  const auto list = fixed_captions(plan, words, review, request, style);
  out.list = list;
  double size = burn_text_size(style, request.width, request.height);
  if (request.caption_options) size = scaled_size(size, *request.caption_options);
  // No caption fonts folder is set up here; the script's own folder stands
  // in, so libass finds the family through fontconfig.
  out.burned = builtin_captions_input(
      work, captions::ass(list, style, rate, request.width, request.height, size), work);
  out.srt = captions_srt({std::nullopt, std::nullopt, captions::srt(list, rate), false});
  return out;
}

}  // namespace vx_jobs::export_
