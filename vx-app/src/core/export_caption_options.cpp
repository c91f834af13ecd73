#include "vx_app/export_driver.hpp"

namespace vx_app {

vx_jobs::export_::CaptionOptions export_caption_options(const settings::Settings& s) {
  vx_jobs::export_::CaptionOptions out;
  // 100 % is the style's own size, so it sets no factor.
  if (s.caption_size_pct != 100) out.size = s.caption_size_pct / 100.0;
  out.nudge = s.caption_nudge_pct / 100.0;
  out.letter_em = s.caption_letter_em;
  out.line_height = s.caption_line_height;
  out.echo = s.caption_echo;
  out.hook_then = s.caption_hook_then;
  return out;
}

std::optional<std::string> export_caption_accent(const settings::Settings& s) {
  const auto found = s.caption_accents.find(s.caption_style);
  if (found == s.caption_accents.end()) return std::nullopt;
  return found->second;
}

}  // namespace vx_app
