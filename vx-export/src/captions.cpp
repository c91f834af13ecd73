#include <fmt/format.h>

#include <algorithm>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/log.hpp"
#include "vx_layers/compound.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_inputs.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> write_text_file(const fs::path& path, std::string_view bytes) {
  if (auto written = vx_core::files::write_atomic(path, bytes); !written)
    return std::unexpected(written.error().detail);
  return path;
}

double burn_text_size(const captions::CaptionStyle& style, std::uint32_t width,
                      std::uint32_t height) {
  if (style.burn_word7_px_at_100 <= 0) return 0;
  return style.word7_width * 100 * static_cast<double>(std::min(width, height)) /
         style.burn_word7_px_at_100;
}

std::optional<vx_render::video::Subtitles> script_input(const fs::path& folder,
                                                        std::string_view name, std::string_view ass,
                                                        const fs::path& fonts) {
  if (!vx_core::files::create_folders(folder)) return std::nullopt;
  auto written = write_text_file(folder / name, ass);
  if (!written) return std::nullopt;
  vx_render::video::Subtitles subtitles;
  subtitles.ass = *written;
  subtitles.fonts = fonts;
  return subtitles;
}

std::optional<vx_render::video::Subtitles> builtin_captions_input(const fs::path& folder,
                                                                  std::string_view ass,
                                                                  const fs::path& fonts) {
  return script_input(folder, "captions.ass", ass, fonts);
}

std::vector<captions::Caption> slide_captions(const std::vector<captions::Caption>& captions,
                                              std::uint32_t sample_rate, double start_s,
                                              double end_s) {
  std::vector<captions::Caption> out;
  for (const auto& caption : captions)
    if (starts_inside(caption, sample_rate, start_s, end_s)) out.push_back(caption);
  std::ranges::stable_sort(out, {}, &captions::Caption::start);
  return out;
}

std::uint64_t hook_end_ms(std::int64_t hook_end, std::uint32_t source_rate) {
  const vx_core::i128 ms =
      static_cast<vx_core::i128>(hook_end) * 1000 / std::max<std::uint32_t>(source_rate, 1);
  if (ms < 0 || ms > static_cast<vx_core::i128>(UINT64_MAX)) return 0;
  return static_cast<std::uint64_t>(ms);
}

std::uint64_t hook_frames(std::int64_t hook_end, vx_core::time::FrameRate fps,
                          std::uint32_t source_rate) {
  const auto rate = fps.get();
  const vx_core::i128 den = static_cast<vx_core::i128>(std::max<std::int64_t>(rate.den(), 1)) *
                            std::max<std::uint32_t>(source_rate, 1);
  const vx_core::i128 frames = static_cast<vx_core::i128>(hook_end) * rate.num() / den + 2;
  if (frames < 0 || frames > static_cast<vx_core::i128>(UINT64_MAX)) return 1;
  return static_cast<std::uint64_t>(frames);
}

MergedCaptions split_for_merged_clips(const std::optional<vx_render::video::Subtitles>& captions,
                                      std::span<const compound::MergedClip> merged,
                                      std::span<const compound::PlacedClip> placed,
                                      std::uint32_t rate, const fs::path& work,
                                      std::string_view prefix) {
  if (!captions) return {};
  if (merged.empty()) return {captions, {}};
  auto split = compound::split(*captions, merged, placed, rate, work, prefix);
  if (!split) {
    vx_core::log::emit(
        vx_core::log::Level::Warn, "vx_jobs",
        fmt::format("merged clips: their captions couldn't be split ({}); drawn with the video's",
                    split.error()),
        {});
    return {captions, {}};
  }
  return {std::move(split->rest), std::move(split->merged)};
}

std::string captions_srt(const SrtTexts& texts) {
  if (!texts.slides) {
    if (texts.preset) return *texts.preset;
    if (texts.phrases) return *texts.phrases;
  }
  return texts.list;
}

}  // namespace vx_jobs::export_
