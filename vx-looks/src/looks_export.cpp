#include "vx_looks/looks_export.hpp"

#include <algorithm>

#include "vx_looks/looks_words.hpp"
#include "vx_jobs/transitions.hpp"

namespace vx_jobs::looks {

namespace {

// The look pass's fixed strengths: how far the picture behind a blurred
// word is blurred, and how wide the ring around the speaker is drawn.
constexpr double kBlurSigma = 14.0;
constexpr double kRingWidth = 38.0;
// The ring's colour when the accent cannot be read.
constexpr std::array<std::uint8_t, 3> kRingFallback{0xFF, 0xD4, 0x3B};

vx_render::video::LookSpans seconds(std::span<const Span> spans, double rate) {
  vx_render::video::LookSpans out;
  out.reserve(spans.size());
  for (const Span& s : spans)
    out.emplace_back(static_cast<double>(s.start) / rate, static_cast<double>(s.end) / rate);
  return out;
}

}  // namespace

vx_render::video::Look Export::render_look() const {
  const std::uint32_t rate = std::max<std::uint32_t>(timeline.rate, 1);
  vx_render::video::Look look;
  look.back = back;
  look.front = front;

  std::vector<std::string> mask_texts;
  mask_texts.reserve(masks.size());
  for (const auto& m : masks) mask_texts.push_back(m.string());
  const auto boxes = card_boxes(timeline.cards, mask_texts, rate);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const CardBox& b = boxes[i];
    look.cards.push_back(
        {masks[i], b.start, b.end, b.x, b.y, b.w, b.h, timeline.cards[i].rotation_deg});
  }

  look.blur_spans = span_seconds(timeline);
  look.blur_sigma = kBlurSigma;
  look.hide_spans = seconds(timeline.speaker_off, rate);
  look.spans = seconds(timeline.on, rate);
  look.person_mask = cutout;
  if (cutout && !timeline.outline.empty())
    look.ring =
        vx_render::video::LookRing{seconds(timeline.outline, rate), kRingWidth,
                                   transitions::rgb(timeline.accent).value_or(kRingFallback)};
  look.width = timeline.frame ? (*timeline.frame)[0] : 1080;
  look.height = timeline.frame ? (*timeline.frame)[1] : 1920;
  look.tint = tint;
  look.stack = render_looks(stack);
  return look;
}

std::vector<vx_render::video::Look> render_looks(std::span<const Export> exports) {
  std::vector<vx_render::video::Look> out;
  out.reserve(exports.size());
  for (const Export& e : exports) out.push_back(e.render_look());
  return out;
}

}  // namespace vx_jobs::looks
