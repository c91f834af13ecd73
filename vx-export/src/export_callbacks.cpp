#include <fmt/format.h>

#include <algorithm>

#include "vx_export/export_callbacks.hpp"

namespace vx_jobs::export_ {
namespace {

Fraction scaled(const ExportProgress& progress, ExportKind kind, double factor, double offset) {
  if (!progress) return [](double) {};
  return [progress, kind, factor, offset](double p) { progress(kind, p * factor + offset); };
}

}  // namespace

Fraction plain_progress(const ExportProgress& progress, ExportKind kind) {
  return scaled(progress, kind, 1.0, 0.0);
}
Fraction first_half_progress(const ExportProgress& progress, ExportKind kind) {
  return scaled(progress, kind, 0.5, 0.0);
}
Fraction second_half_progress(const ExportProgress& progress, ExportKind kind) {
  return scaled(progress, kind, 0.5, 0.5);
}

bool cancel_requested(const vx_media::sidecar::CancelToken* cancel) {
  return cancel != nullptr && cancel->is_cancelled();
}

std::optional<std::string> merged_clip_at(std::span<const MergedSpans> clips, double rate,
                                          double seconds) {
  for (const MergedSpans& clip : clips)
    for (const auto& [start, end] : clip.spans)
      if (static_cast<double>(start) / rate <= seconds && seconds < static_cast<double>(end) / rate)
        return clip.id;
  return std::nullopt;
}

bool collect_named_id(std::span<const std::uint64_t> ids, std::vector<std::string>& names,
                      std::uint64_t id, std::string_view name) {
  if (std::binary_search(ids.begin(), ids.end(), id)) names.emplace_back(name);
  return !ids.empty() && id < ids.back();
}

std::expected<void, std::string> FrameWriter::operator()(std::uint64_t index,
                                                         std::string_view rgba) {
  if (auto failed = input_.write_all(rgba))
    return std::unexpected(fmt::format("encoding the preview: {}", failed.message()));
  if (progress_) progress_(index + 1, frames_);
  return {};
}

}  // namespace vx_jobs::export_
