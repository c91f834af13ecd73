#include "vx_jobs/export_editor_inputs.hpp"

#include <cmath>

namespace vx_jobs::export_ {

std::vector<vx_core::schema::plan::MergedPicture> merged_pictures(
    std::span<const compound::MergedClip> merged, std::span<const std::string> pictures,
    const MergedPictureContext& context) {
  std::vector<vx_core::schema::plan::MergedPicture> out;
  if (!context.plan) return out;
  for (std::size_t k = 0; k < merged.size() && k < pictures.size(); ++k) {
    auto drawn =
        compound::pictures(*context.plan, context.source, context.out_width, context.out_height,
                           context.crop, merged[k], pictures[k], context.fps);
    out.insert(out.end(), std::make_move_iterator(drawn.begin()),
               std::make_move_iterator(drawn.end()));
  }
  return out;
}

std::vector<vx_render::video::CaptionImage> emoji_pictures(
    std::span<const caption_presets::EmojiPlace> placements, const std::filesystem::path& emoji_dir,
    double fps) {
  const double rate = fps > 0 ? fps : 1;
  std::vector<vx_render::video::CaptionImage> out;
  out.reserve(placements.size());
  for (const auto& e : placements)
    out.push_back({emoji_dir / (e.code + ".png"), std::llround(e.x), std::llround(e.y),
                   std::llround(e.size), static_cast<double>(e.start) / rate,
                   static_cast<double>(e.end) / rate});
  return out;
}

std::vector<MovieInput> movie_inputs(std::span<const std::optional<std::string>> names,
                                     const std::filesystem::path& folder, bool full_frame,
                                     const vx_render::video::Placement& place) {
  std::vector<MovieInput> out;
  for (const auto& name : names) {
    if (!name) continue;
    MovieInput in{folder / (*name + ".mov"), 1, 0, 0};
    if (!full_frame) {
      // Half-frame units with y up, as the editors place a clip.
      in.scale = place.scale;
      in.x = 2 * (place.x - 0.5);
      in.y = -2 * (place.y - 0.5);
    }
    out.push_back(std::move(in));
  }
  return out;
}

std::expected<std::vector<AudioSpan>, std::string> audio_file_spans(
    std::span<const AudioFile> files, std::uint32_t sample_rate) {
  using vx_core::rational::Rational;
  std::vector<AudioSpan> out;
  out.reserve(files.size());
  for (const auto& f : files) {
    auto start = Rational::make(f.start, sample_rate);
    if (!start) return std::unexpected(start.error().message());
    auto end = Rational::make(f.end, sample_rate);
    if (!end) return std::unexpected(end.error().message());
    out.push_back({f.path.string(), *start, *end});
  }
  return out;
}

std::vector<std::string> values_for_key(
    std::span<const std::pair<std::uint64_t, std::string>> pairs, std::uint64_t key) {
  std::vector<std::string> out;
  for (const auto& [k, v] : pairs)
    if (k == key) out.push_back(v);
  return out;
}

}  // namespace vx_jobs::export_
