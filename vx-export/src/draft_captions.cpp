#include <algorithm>

#include "vx_jobs/cache.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_draft_captions.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::export_ {

captions::CaptionStyle export_style(const ExportRequest& request) {
  auto style = captions::style(*request.caption_style);
  style.digits = request.caption_digits;
  if (request.caption_options) adjust(style, *request.caption_options);
  return style;
}

std::vector<capcut::CaptionEntry> draft_entries(std::span<const captions::Caption> list,
                                                const vx_core::schema::plan::EditPlan& plan) {
  const auto starts = plan.output_starts();
  std::vector<capcut::CaptionEntry> out;
  for (const captions::Caption& c : list) {
    for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
      const std::int64_t len = plan.keeps[k].a_out.value - plan.keeps[k].a_in.value;
      if (c.start < starts[k] || c.start >= starts[k] + len) continue;
      capcut::CaptionEntry e;
      e.display = c.own;
      e.text = c.text;
      e.start = c.start;
      e.end = c.end;
      e.keep = k;
      e.keep_offset = c.start - starts[k];
      out.push_back(std::move(e));
      break;
    }
  }
  return out;
}

std::shared_ptr<const DraftCaptions> draft_captions(const std::filesystem::path& job_dir,
                                                    const vx_core::schema::plan::EditPlan& plan,
                                                    const ExportRequest& request) {
  if (!request.caption_style) return nullptr;
  auto out = std::make_shared<DraftCaptions>();
  out->style = export_style(request);
  std::vector<vx_core::schema::transcript::Word> words;
  if (auto file = transcribe::load_transcript_in(job_dir))
    words = std::move(file->transcript.words);
  const auto list = fixed_captions(plan, words, cache::JobDir::at(job_dir).user_stage("review"),
                                   request, out->style);
  out->input.captions = draft_entries(list, plan);
  out->input.style = &out->style;
  out->input.rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  return out;
}

}  // namespace vx_jobs::export_
