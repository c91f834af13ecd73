#include "vx_layers/animate_flash.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "vx_animate/flash.hpp"
#include "vx_animate/preset.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_layers/animate.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::animate {

namespace sc = vx_media::sidecar;

namespace {

template <class Marked>
bool any_slot(const vx_animate::Animation& a, const vx_animate::Catalog& catalog,
              const Marked& marked) {
  for (const auto* slot : {&a.in, &a.out, &a.loop, &a.combo})
    if (*slot)
      if (const auto* preset = catalog.get((*slot)->preset); preset && marked(*preset)) return true;
  return false;
}

bool flashes(const vx_animate::Preset& p) {
  return p.flash || p.high_motion;
}

}  // namespace

bool may_flash(const MainEdits& main, const layers::Layers& doc,
               const vx_animate::Catalog& catalog) {
  for (const auto& entry : main.clips)
    if (any_slot(entry.animation, catalog, flashes)) return true;
  for (const auto& layer : doc.layers)
    for (const auto& item : layer.items)
      if (item.animation && any_slot(*item.animation, catalog, flashes)) return true;
  return false;
}

bool may_flash(const analyze::Analysis& job, const vx_animate::Catalog& catalog) {
  const auto review = job.dir.user_stage("review");
  return may_flash(load(review), layers::load(review), catalog);
}

bool may_flash(const analyze::Analysis& job) {
  return may_flash(job, vx_animate::cat());
}

bool drawn_by_app(const vx_animate::Animation& animation, const vx_animate::Catalog& catalog) {
  return any_slot(animation, catalog, [](const vx_animate::Preset& p) { return p.text_only; });
}

bool drawn_by_app(const vx_animate::Animation& animation) {
  return drawn_by_app(animation, vx_animate::cat());
}

FlashSize flash_size(std::uint32_t width, std::uint32_t height) {
  const double half = std::round(static_cast<double>(height) /
                                 static_cast<double>(std::max<std::uint32_t>(width, 1)) * 96 * 0.5);
  return {96, 2 * static_cast<std::uint32_t>(std::clamp(half, 1.0, 32768.0))};
}

std::expected<std::vector<std::string>, std::string> flash_check(
    const sc::Sidecar& runner, const std::filesystem::path& video, std::uint32_t width,
    std::uint32_t height, std::int64_t fps_num, std::int64_t fps_den,
    const sc::CancelToken* cancel) {
  const FlashSize size = flash_size(width, height);
  const std::size_t frame_bytes = std::size_t{size.width} * size.height * 3;
  const double num = static_cast<double>(std::max<std::int64_t>(fps_num, 1));
  const double den = static_cast<double>(std::max<std::int64_t>(fps_den, 1));

  vx_animate::flash::Analyser analyser;
  std::string frame;
  frame.reserve(frame_bytes);
  std::uint64_t index = 0;
  const auto sink = [&](std::string_view chunk) -> std::expected<void, std::string> {
    while (!chunk.empty()) {
      const std::size_t take = std::min(chunk.size(), frame_bytes - frame.size());
      frame.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      if (frame.size() == frame_bytes) {
        analyser.frame(frame, size.width, size.height, 3, static_cast<double>(index++) * den / num);
        frame.clear();
      }
    }
    return {};
  };

  sc::RunOptions options;
  options.stage = "checking for flashes";
  options.path = video;
  options.cancel = cancel;
  // A small copy decodes far faster than the render that made the file.
  options.timeout = std::chrono::hours(2);
  auto ran = runner.run_streaming(
      sc::Tool::Ffmpeg,
      {"-nostdin", "-v", "error", "-i", video.string(), "-map", "0:v:0", "-vf",
       fmt::format("scale={}:{}:flags=area,format=rgb24", size.width, size.height), "-fps_mode",
       "passthrough", "-f", "rawvideo", "pipe:1"},
      std::move(options), sink);
  // A file that stops decoding part way still had its frames checked.
  if (!ran && !ran.error().is<vx_media::MediaError::Failed>()) {
    if (const auto* spawn = ran.error().get_if<vx_media::MediaError::Spawn>())
      return std::unexpected("checking for flashes: " +
                             vx_media::error::system_error_text(spawn->source));
    return std::unexpected(ran.error().message());
  }
  return flash_messages(analyser.warnings());
}

}  // namespace vx_jobs::animate
