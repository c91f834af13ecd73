#pragma once
// The captions a CapCut draft carries as its editable text: the job's
// captions in the export's style, with the job's caption options laid over
// that style as they are over the burned-in captions, each caption placed on
// the keep it starts in.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::export_ {

struct ExportRequest;

// The request's caption style with the job's digits switch and caption
// options applied; the request must name a style.
captions::CaptionStyle export_style(const ExportRequest& request);

// The caption entries of a draft: each caption on the keep whose output span
// holds its start, with its shown span when it differs from its words';
// captions outside every keep are left out.
std::vector<capcut::CaptionEntry> draft_entries(std::span<const captions::Caption> list,
                                                const vx_core::schema::plan::EditPlan& plan);

// The draft's caption input with the style it points at; none without a
// caption style.
struct DraftCaptions {
  captions::CaptionStyle style;
  capcut::CaptionInput input;
};
std::shared_ptr<const DraftCaptions> draft_captions(const std::filesystem::path& job_dir,
                                                    const vx_core::schema::plan::EditPlan& plan,
                                                    const ExportRequest& request);

}  // namespace vx_jobs::export_
