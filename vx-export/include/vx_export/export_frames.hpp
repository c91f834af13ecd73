#pragma once
// The caption-frames mode of an export: the captions an output would burn
// in, drawn as transparent pictures for the interface's own player and
// handed back through a slot the caller shares, instead of any output.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "vx_captions/caption_frames.hpp"

namespace vx_core::schema::plan {
struct EditPlan;
}  // namespace vx_core::schema::plan

namespace vx_jobs::export_ {

struct ExportRequest;

// What the caller asks of the caption frames, and where their record lands.
struct FramesSlot {
  std::uint32_t picture_width = 0;  // requested; fitted to the output's shape
  caption_frames::DrawMode mode;
  std::filesystem::path folder;  // the pictures live under it, by job and size

  // Stored once by the export, under the lock: no caption frames when the
  // output has no captions, or the drawing's error text.
  void store(std::expected<std::optional<caption_frames::CaptionFrames>, std::string> result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
  }
  std::optional<std::expected<std::optional<caption_frames::CaptionFrames>, std::string>> result()
      const {
    std::lock_guard lock(mutex_);
    return result_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::expected<std::optional<caption_frames::CaptionFrames>, std::string>> result_;
};

// Prepares the request's captions in `work` and draws their frames for the
// job folder's output at the picture size its slot asks for, as its slot's
// mode says; the record (or why there is none) goes into the slot.
void draw_caption_frames(const vx_media::sidecar::Sidecar& runner,
                         const std::filesystem::path& job_dir,
                         const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request,
                         const std::filesystem::path& work,
                         const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::export_
