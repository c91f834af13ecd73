#pragma once
// The small callbacks an export hands to the long work it starts: progress
// bound to the kind being made (whole, first half, second half), the
// cancellation check, the merged clip playing
// at a time, ids picked out of an ascending list, and the writer that feeds
// raw frames to an encoder.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_export/export.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::export_ {

using ExportProgress = std::function<void(ExportKind, double)>;
using Fraction = std::function<void(double)>;

// The kind's fraction as it is; halved into the first half; halved into the
// second half. An unset callback gives a callback that does nothing.
Fraction plain_progress(const ExportProgress& progress, ExportKind kind);
Fraction first_half_progress(const ExportProgress& progress, ExportKind kind);
Fraction second_half_progress(const ExportProgress& progress, ExportKind kind);

bool cancel_requested(const vx_media::sidecar::CancelToken* cancel);

// A merged clip's spans on the output, in sample positions.
struct MergedSpans {
  std::string id;
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // [start, end)
};
// The first merged clip with a span holding `seconds` (ends excluded).
std::optional<std::string> merged_clip_at(std::span<const MergedSpans> clips, double rate,
                                          double seconds);

// Appends `name` when `id` is among the ascending `ids`; true while later
// ids may still be listed (the id is below the last one).
bool collect_named_id(std::span<const std::uint64_t> ids, std::vector<std::string>& names,
                      std::uint64_t id, std::string_view name);

// Writes each raw frame whole to an encoder's standard input, then reports
// (frames written, frame count).
class FrameWriter {
 public:
  FrameWriter(vx_media::sidecar::StdinWriter& input,
              std::function<void(std::uint64_t, std::uint64_t)> progress, std::uint64_t frames)
      : input_(input), progress_(std::move(progress)), frames_(frames) {}
  std::expected<void, std::string> operator()(std::uint64_t index, std::string_view rgba);

 private:
  vx_media::sidecar::StdinWriter& input_;
  std::function<void(std::uint64_t, std::uint64_t)> progress_;
  std::uint64_t frames_;
};

}  // namespace vx_jobs::export_
