#pragma once
// What an export works out between its captions and its outputs: the main
// clip's place on the output frame for other editors, the size and count of
// the caption pictures of the player, and what editors are told about merged
// clips and transitions they cannot keep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_export/export_driver.hpp"

namespace vx_jobs::export_ {

// Scale and offsets as shares of the source frame; the identity when the
// source's size is unknown.
struct EditorFrame {
  double scale = 1;
  double x = 0;
  double y = 0;
  friend bool operator==(const EditorFrame&, const EditorFrame&) = default;
};
struct SourceSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t rotation = 0;  // degrees; 90 and 270 swap the sides
};
EditorFrame editor_main_frame(const std::optional<SourceSize>& source,
                              const ExportRequest& request);

// The caption pictures' size for a requested width: even, at least 2, no
// wider than the output, in the output's shape.
struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize caption_picture_size(std::uint32_t requested_width, std::uint32_t out_width,
                                 std::uint32_t out_height);
// The edit's output frames, rounded up; 0 when the count does not fit.
std::uint64_t output_frames(const vx_core::schema::plan::EditPlan& plan);

// The editor warnings for merged clips drawn as one picture and for
// transitions that stay in the video exports.
std::string merged_clips_warning(std::size_t count);
std::string transitions_warning(std::size_t count);

}  // namespace vx_jobs::export_
