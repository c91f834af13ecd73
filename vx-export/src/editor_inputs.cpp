#include "vx_export/export_editor_inputs.hpp"

#include <cmath>
#include <numbers>
#include <variant>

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

std::expected<std::vector<MergedClipPicture>, std::string> merged_clip_pictures(
    const compound::DrawContext& context, std::span<const compound::MergedClip> merged,
    const std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>>& captions) {
  std::vector<MergedClipPicture> out;
  out.reserve(merged.size());
  for (const auto& clip : merged) {
    const auto own = values_for_key(captions, clip.id);
    auto drawn =
        compound::picture(context, clip, own.empty() ? std::nullopt : std::optional(own.front()));
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    out.push_back({clip.id, std::move(*drawn)});
  }
  return out;
}

std::vector<std::pair<std::uint64_t, std::string>> value_and_name(
    std::span<const MergedClipPicture> pictures) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  out.reserve(pictures.size());
  for (const auto& p : pictures) out.emplace_back(p.id, p.file.string());
  return out;
}

std::vector<EditorPlace> main_places_for_editor(
    std::span<const std::optional<transform::Place>> runs, std::uint32_t width,
    std::uint32_t height) {
  std::vector<EditorPlace> out;
  out.reserve(runs.size());
  for (const auto& run : runs) {
    if (!run) {
      out.push_back({});
      continue;
    }
    const double dx = run->x - 0.5;
    const double dy = run->y - 0.5;
    const double turn = run->rotation_deg * std::numbers::pi / 180;
    out.push_back({(dx * std::cos(turn) - dy * std::sin(turn)) * width,
                   (dx * std::sin(turn) + dy * std::cos(turn)) * height, run->scale,
                   run->rotation_deg, 1});
  }
  return out;
}

std::vector<std::optional<transform::Place>> places_skipping_runs(
    const std::vector<std::optional<transform::Place>>& places, const layers::KeyedMain& keyed) {
  auto out = places;
  for (const auto& clip : keyed.clips)
    if (clip.keep < out.size()) out[clip.keep].reset();
  return out;
}

std::vector<vx_render::layers::Item> text_box_items(
    std::span<const std::vector<vx_render::layers::Item>> groups) {
  std::vector<vx_render::layers::Item> out;
  for (const auto& group : groups)
    for (const auto& item : group)
      if (std::holds_alternative<vx_render::layers::DrawnSource>(item.source)) out.push_back(item);
  return out;
}

std::optional<std::string> frosted_glass_note(std::span<const vx_render::layers::Item> text_boxes) {
  for (const auto& item : text_boxes)
    if (const auto* drawn = std::get_if<vx_render::layers::DrawnSource>(&item.source);
        drawn && drawn->glass)
      return std::string(kFrostedGlassNote);
  return std::nullopt;
}

std::vector<vx_render::layers::Item> placed_photo_items(
    std::span<const vx_render::layers::Item> leading, std::span<const photos::Shown> shown,
    std::span<const vx_render::layers::Item> trailing, const PhotoFrame& frame) {
  namespace ly = vx_render::layers;
  std::vector<ly::Item> out(leading.begin(), leading.end());
  for (const auto& photo : shown) {
    ly::Item full;
    full.source = ly::ImageSource{std::nullopt, frame.full_frame};
    full.start_s = photo.start;
    full.end_s = photo.end;
    full.x = frame.width / 2.0;
    full.y = frame.height / 2.0;
    full.w = frame.width;
    full.h = frame.height;
    out.push_back(full);
    if (photo.still >= frame.photo_files.size()) continue;
    ly::Item own = full;
    own.source = ly::ImageSource{std::nullopt, frame.photo_files[photo.still]};
    own.x = photo.box.cx;
    own.y = photo.box.cy;
    own.w = photo.box.w;
    own.h = photo.box.h;
    own.rotation_deg = photo.box.rotation;
    out.push_back(std::move(own));
  }
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

std::vector<std::pair<vx_core::schema::media::MediaInfo, std::string>> clip_inputs(
    std::span<const combine::BuiltClip> clips) {
  std::vector<std::pair<vx_core::schema::media::MediaInfo, std::string>> out;
  out.reserve(clips.size());
  for (const auto& clip : clips) out.emplace_back(clip.media, clip.path.string());
  return out;
}

namespace {

const vx_render::layers::Item* find_item(const std::optional<layer_transitions::ItemRef>& ref,
                                         const layer_transitions::Groups& groups,
                                         std::span<const layer_transitions::ExtraItem> extra,
                                         const std::map<std::uint64_t, std::size_t>& ids) {
  if (!ref) return nullptr;
  if (const auto* in = std::get_if<layer_transitions::InGroup>(&*ref)) {
    if (in->group >= groups.size() || in->index >= groups[in->group].size()) return nullptr;
    return &groups[in->group][in->index];
  }
  const auto at = ids.find(std::get<layer_transitions::Extra>(*ref).id);
  if (at == ids.end() || at->second >= extra.size()) return nullptr;
  return &extra[at->second].item;
}

}  // namespace

std::vector<std::optional<ItemPair>> transition_item_pairs(
    std::span<const layer_transitions::PlacedTransition> placed,
    const layer_transitions::Groups& groups, std::span<const layer_transitions::ExtraItem> extra,
    const std::map<std::uint64_t, std::size_t>& ids) {
  std::vector<std::optional<ItemPair>> out;
  out.reserve(placed.size());
  for (const auto& t : placed) {
    const auto* first = find_item(t.first, groups, extra, ids);
    const auto* second = find_item(t.second, groups, extra, ids);
    if (first && second)
      out.emplace_back(std::in_place, *first, *second);
    else
      out.emplace_back();
  }
  return out;
}

std::expected<std::vector<std::optional<std::filesystem::path>>, std::string> transition_pictures(
    const compound::DrawContext& context,
    std::span<const layer_transitions::PlacedTransition> placed,
    std::span<const std::optional<ItemPair>> pairs) {
  std::vector<std::optional<std::filesystem::path>> out;
  out.reserve(pairs.size());
  for (std::size_t k = 0; k < pairs.size() && k < placed.size(); ++k) {
    if (!pairs[k]) {
      out.emplace_back();
      continue;
    }
    auto drawn = layer_transitions::picture(context, placed[k], pairs[k]->first, pairs[k]->second);
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    out.emplace_back(std::move(*drawn));
  }
  return out;
}

}  // namespace vx_jobs::export_
