// The captions an export burns in and writes beside its files, made from
// the job's transcript on the edit that is exported.

#include <fmt/format.h>

#include "vx_core/log.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/export_captions.hpp"
#include "vx_jobs/export_driver.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::export_ {

ExportCaptions export_captions(const std::filesystem::path& job_dir,
                               const vx_core::schema::plan::EditPlan& plan,
                               const ExportRequest& request, const std::filesystem::path& work) {
  ExportCaptions out;
  if (!request.caption_style) return out;
  auto style = captions::style(*request.caption_style);
  if (style.preset) {
    // Preset looks have no layout step in this build: the words keep their
    // timing and show in the default style, and the social files say so.
    auto fallback = captions::style(captions::default_style_id());
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                       "caption preset couldn't be drawn; the default style instead",
                       {{"style", style.id}});
    out.social_warnings.push_back(fmt::format(
        "The {} captions couldn't be drawn, so they're in {} instead.", style.name, fallback.name));
    style = std::move(fallback);
  }

  std::vector<vx_core::schema::transcript::Word> words;
  if (auto file = transcribe::load_transcript_in(job_dir))
    words = std::move(file->transcript.words);
  const auto list = captions::captions(plan, words, style);
  const std::uint32_t rate = plan.source_rate.get();
  const double size = burn_text_size(style, request.width, request.height);
  // No caption fonts folder is set up here; the script's own folder stands
  // in, so libass finds the family through fontconfig.
  out.burned = builtin_captions_input(
      work, captions::ass(list, style, rate, request.width, request.height, size), work);
  out.srt = captions_srt({std::nullopt, std::nullopt, captions::srt(list, rate), false});
  return out;
}

}  // namespace vx_jobs::export_
