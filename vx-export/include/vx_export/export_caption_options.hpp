#pragma once
// The job's own caption options as an export applies them: the text size,
// the vertical nudge, the spacing and the echo switch laid over every
// caption style the export looks up, and handed to a preset's layout.

#include <cstdint>
#include <optional>
#include <string>

#include "vx_captions/caption_preset_layout.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::export_ {

struct CaptionOptions {
  // The text size as a factor of the style's own; none keeps the style's.
  std::optional<double> size;
  // The vertical shift as a share of the frame height, positive down.
  double nudge = 0;
  double letter_em = 0;
  std::optional<double> line_height;
  // Repeated key words echo in the looks that have an echo.
  bool echo = true;
  // The look that follows a hook drawn behind the speaker.
  std::string hook_then;
  friend bool operator==(const CaptionOptions&, const CaptionOptions&) = default;
};

// The options as they are used: the size factor within 0.8 ... 2.0 (a value
// that is not a finite number gives none), the nudge within -0.1 ... 0.5 (a
// value that is not a finite number gives 0).
CaptionOptions clamped(const CaptionOptions& options);

// The style with the options' spacing laid over it, its caption line moved
// by the nudge (kept on the frame) and its CapCut text scaled by the size.
void adjust(captions::CaptionStyle& style, const CaptionOptions& options);

// The burn-in text size of a classic style scaled by the options' factor.
double scaled_size(double size, const CaptionOptions& options);

// The options a preset's layout reads, in its own percent units.
void into_layout(caption_presets::Opts& opts, const CaptionOptions& options);

}  // namespace vx_jobs::export_
