#include <algorithm>
#include <cmath>

#include "vx_export/export_caption_options.hpp"

namespace vx_jobs::export_ {

CaptionOptions clamped(const CaptionOptions& options) {
  CaptionOptions out = options;
  if (out.size)
    out.size =
        std::isfinite(*out.size) ? std::optional(std::clamp(*out.size, 0.8, 2.0)) : std::nullopt;
  out.nudge = std::isfinite(out.nudge) ? std::clamp(out.nudge, -0.1, 0.5) : 0.0;
  return out;
}

void adjust(captions::CaptionStyle& style, const CaptionOptions& options) {
  const CaptionOptions o = clamped(options);
  style.y = std::clamp(style.y + o.nudge, 0.0, 1.0);
  // A CapCut draft sizes its caption text by the clip's scale.
  if (o.size) style.capcut_scale *= *o.size;
  if (o.letter_em != 0 && std::isfinite(o.letter_em)) style.letter_em = o.letter_em;
  if (o.line_height && std::isfinite(*o.line_height)) style.line_height = o.line_height;
}

double scaled_size(double size, const CaptionOptions& options) {
  const CaptionOptions o = clamped(options);
  return o.size ? size * *o.size : size;
}

void into_layout(caption_presets::Opts& opts, const CaptionOptions& options) {
  const CaptionOptions o = clamped(options);
  if (o.size) opts.size_pct = static_cast<std::uint32_t>(std::lround(*o.size * 100));
  opts.nudge_pct = static_cast<std::int32_t>(std::lround(o.nudge * 100));
  opts.letter_em = o.letter_em;
  opts.line_height = o.line_height;
  opts.no_echo = !o.echo;
  opts.hook_then = o.hook_then;
}

}  // namespace vx_jobs::export_
