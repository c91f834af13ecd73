#pragma once
// The flash check of a rendered social video: the warnings an `ok` outcome
// gets when the job's animations may flash.

#include <cstdint>
#include <string>
#include <vector>

#include "vx_core/time.hpp"
#include "vx_export/export.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::export_ {

// What the check of one file needs: the output's frame size and the plan's
// frame rate.
struct FlashInputs {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  vx_core::time::FrameRate fps;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
};

// The check's warnings for the outcome's written file, or the one warning
// that the check couldn't run; nothing for an outcome without a file.
std::vector<std::string> flash_warnings(const ExportOutcome& outcome, const FlashInputs& in);

}  // namespace vx_jobs::export_
