// The layers document turned into what the rendered videos draw over the
// picture. Positions in the document count samples at the plan's rate; the
// render counts seconds on the output and pixels of the output frame.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>

#include "vx_color/lut.hpp"
#include "vx_core/log.hpp"
#include "vx_export/export_editor_inputs.hpp"
#include "vx_export/export_keyed_items.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_layers/layer_pictures.hpp"
#include "vx_layers/layer_transitions.hpp"
#include "vx_layers/layers_keyed.hpp"
#include "vx_render/mattes.hpp"

namespace vx_jobs::export_ {

namespace {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
using layers::ItemKind;

constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();

std::uint32_t rate_of(const LayerFrame& frame) {
  return std::max<std::uint32_t>(frame.plan->source_rate.get(), 1);
}

std::array<std::int64_t, 2> fps_of(const LayerFrame& frame) {
  const auto fps = frame.plan->fps.get();
  return {fps.num(), fps.den()};
}

bool layer_file_readable(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

void layer_note(std::string_view what, std::uint64_t id) {
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs", what, {{"item", std::to_string(id)}});
}

// The item's place on the output frame over its span, with nothing to show
// yet.
ly::Item placed_on(const layers::Item& item, const layers::Span& span, const LayerFrame& frame) {
  const double rate = rate_of(frame);
  const auto t = layers::adapt(item.transform, frame.width, frame.height);
  ly::Item out;
  out.start_s = static_cast<double>(span.start) / rate;
  out.end_s = static_cast<double>(span.end) / rate;
  out.x = t.x;
  out.y = t.y;
  out.w = t.w;
  out.h = t.h;
  out.rotation_deg = t.rotation_deg;
  out.opacity = std::clamp(t.opacity, 0.0, 1.0);
  return out;
}

std::expected<std::optional<fs::path>, std::string> baked(const layers::Item& item,
                                                          const LayerFrame& frame) {
  if (!item.color || item.color->is_identity()) return std::nullopt;
  auto cube = vx_color::ensure_cube(frame.luts, *item.color, 65);
  if (!cube)
    return std::unexpected(fmt::format("baking a layer item's color: {}", cube.error().text()));
  return *cube;
}

// The item's mask as a grey picture of the item's own size.
std::expected<std::optional<fs::path>, std::string> mask_of(const layers::Item& item,
                                                            const ly::Item& placed,
                                                            const LayerFrame& frame) {
  if (!item.mask) return std::nullopt;
  auto mask = vx_render::masks::check(*item.mask);
  if (!mask) return std::unexpected(mask.error());
  const auto side = [](double v) {
    return static_cast<std::uint32_t>(std::max(2.0, std::round(std::abs(v))));
  };
  auto drawn = vx_render::masks::matte(*frame.runner, *mask, side(placed.w), side(placed.h), false,
                                       frame.work / "masks", frame.cancel);
  if (!drawn) return std::unexpected(drawn.error().message());
  return *drawn;
}

std::expected<ly::ItemSource, std::string> source_of(const layers::Item& item,
                                                     const LayerFrame& frame) {
  const bool drawn =
      item.kind == ItemKind::Text || (item.kind == ItemKind::Sticker && !item.source);
  if (drawn) {
    const fs::path png = layers::png_path(*frame.job, layers::png_key(item));
    if (!layer_file_readable(png))
      return std::unexpected(std::string(
          "The text on the timeline layers isn't drawn yet: export from the app again."));
    return ly::DrawnSource{false, 0, std::nullopt, png};
  }
  if (!item.source || !layer_file_readable(item.source->path)) {
    if (item.source) layer_note("a layer item's file can't be read", item.id);
    return std::unexpected(fmt::format("A layer item ({}) has no file.", item.id));
  }
  auto lut = baked(item, frame);
  if (!lut) return std::unexpected(lut.error());
  if (item.kind == ItemKind::Image || !(item.source->duration_s > 0))
    return ly::ImageSource{std::move(*lut), item.source->path};
  ly::VideoSource v;
  v.src_in_s = std::max(item.src_in_s, 0.0);
  v.matrix = item.source->matrix;
  v.lut = std::move(*lut);
  v.path = item.source->path;
  return v;
}

// The items of a merged clip's members, each over its own span.
std::expected<std::vector<ly::Item>, std::string> member_items(const layers::Layers& doc,
                                                               const layers::Compound& merged,
                                                               const LayerFrame& frame) {
  std::vector<ly::Item> out;
  const std::int64_t output_len = frame.plan->output_len();
  for (const layers::Layer& row : doc.layers) {
    if (row.kind != layers::Kind::User || row.hidden) continue;
    for (const layers::Item& item : row.items) {
      if (std::find(merged.items.begin(), merged.items.end(), item.id) == merged.items.end())
        continue;
      const std::int64_t start = layers::item_start(*frame.plan, item);
      const layers::Span span{start, std::min(start + item.len, output_len)};
      if (span.start >= span.end) continue;
      auto made = render_item(item, span, frame);
      if (!made) return std::unexpected(made.error());
      if (*made) out.push_back(std::move(**made));
    }
  }
  return out;
}

// A failure that ends the whole export, with the words the user reads.
std::unexpected<std::string> export_ending(const LayerFrame& frame, FailedStep step,
                                           const std::string& error) {
  if (frame.ends_export) *frame.ends_export = true;
  return std::unexpected(std::string(failed_opening(step)) + error);
}

// A merged clip's item: the clip drawn into its picture, standing where
// the item that shows it stands.
std::expected<std::optional<ly::Item>, std::string> merged_item(const layers::Layers& doc,
                                                                const layers::ExportItem& shown,
                                                                const LayerFrame& frame) {
  const auto found = std::find_if(doc.compounds.begin(), doc.compounds.end(),
                                  [&](const auto& c) { return c.id == shown.item.id; });
  if (found == doc.compounds.end()) return std::nullopt;
  compound::MergedClip clip;
  clip.id = found->id;
  clip.start = shown.span.start;
  clip.end = shown.span.end;
  auto members = member_items(doc, *found, frame);
  if (!members) return export_ending(frame, FailedStep::MergedClip, members.error());
  clip.over = std::move(*members);
  ly::Item place = placed_on(shown.item, shown.span, frame);
  auto mask = mask_of(shown.item, place, frame);
  if (!mask) return export_ending(frame, FailedStep::MergedClip, mask.error());
  place.mask = std::move(*mask);
  clip.frame_item = std::move(place);
  clip.group = shown.group;
  clip.index = shown.index;
  if (shown.item.color && !shown.item.color->is_identity()) clip.grade = shown.item.color;
  if (shown.item.animation)
    layer_note("a merged clip's animation isn't drawn in rendered videos", clip.id);
  const auto fps = fps_of(frame);
  const compound::DrawContext context{frame.merged, frame.runner, frame.width,    frame.height,
                                      fps[0],       fps[1],       rate_of(frame), frame.cancel};
  // The clip's own captions are drawn inside its picture: the main render
  // has left them out.
  std::optional<vx_render::video::Subtitles> own;
  for (const auto& [id, part] : frame.merged_captions)
    if (id == clip.id) own = part;
  auto picture = compound::picture(context, clip, own);
  if (!picture) return export_ending(frame, FailedStep::MergedPicture, picture.error());
  auto made = compound::item(clip, *picture, rate_of(frame), fps, {}, frame.luts);
  if (!made) return export_ending(frame, FailedStep::MergedClip, made.error());
  if (!*made) return std::nullopt;
  return std::move((*made)->item);
}

}  // namespace

std::expected<std::optional<ly::Item>, std::string> render_item(const layers::Item& item,
                                                                const layers::Span& span,
                                                                const LayerFrame& frame) {
  if (item.kind == ItemKind::Graphic || item.kind == ItemKind::Compound) {
    if (item.kind == ItemKind::Graphic)
      layer_note("a motion graphic isn't drawn in rendered videos", item.id);
    return std::nullopt;
  }
  if (item.animation && item.keyframes.empty())
    layer_note("a layer item's animation isn't drawn in rendered videos", item.id);
  ly::Item out = placed_on(item, span, frame);
  auto source = source_of(item, frame);
  if (!source) return std::unexpected(source.error());
  out.source = std::move(*source);
  auto mask = mask_of(item, out, frame);
  if (!mask) return std::unexpected(mask.error());
  out.mask = std::move(*mask);
  if (item.keyframes.empty()) return out;
  return keyed_item(item, out, frame);
}

std::expected<std::optional<DrawnLayers>, std::string> drawn_layers(const layers::Layers& doc,
                                                                    const layers::ExportList& list,
                                                                    const LayerFrame& frame) {
  DrawnLayers drawn;
  layer_transitions::Groups groups;
  // Where each placed item ended up: the items the render leaves out move
  // the rest down their group.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> at;
  for (const layers::ExportItem& e : list.items) {
    const auto group = static_cast<std::size_t>(e.group);
    auto made = e.item.kind == ItemKind::Compound ? merged_item(doc, e, frame)
                                                  : render_item(e.item, e.span, frame);
    if (!made) return std::unexpected(made.error());
    if (!*made) {
      at[{group, e.index}] = kNowhere;
      continue;
    }
    drawn.merged = drawn.merged || e.item.kind == ItemKind::Compound;
    at[{group, e.index}] = groups[group].size();
    groups[group].push_back(std::move(**made));
  }

  std::vector<layer_transitions::PlacedTransition> placed;
  for (const layers::TransitionExport& t : list.transitions) {
    auto ref = [&](const layers::ItemRef& r) -> layer_transitions::ItemRef {
      const auto group = static_cast<std::size_t>(r.group);
      const auto found = at.find({group, r.index});
      return layer_transitions::InGroup{group, found == at.end() ? kNowhere : found->second};
    };
    const auto& d = t.transition;
    placed.push_back(
        {layers::ItemTransition{d.id, d.a, d.b, d.kind, d.frames_a, d.frames_b, d.color}, ref(t.a),
         ref(t.b), t.window.start, t.window.end, d.join.at});
  }
  if (!placed.empty()) {
    const auto fps = fps_of(frame);
    const compound::DrawContext context{frame.work, frame.runner, frame.width,    frame.height,
                                        fps[0],     fps[1],       rate_of(frame), frame.cancel};
    std::vector<layer_transitions::ExtraItem> extra;
    const std::map<std::uint64_t, std::size_t> ids;
    const auto pairs = transition_item_pairs(placed, groups, extra, ids);
    auto pictures = transition_pictures(context, placed, pairs);
    if (!pictures)
      return export_ending(frame, FailedStep::LayerTransition, pictures.error());
    layer_transitions::put_in(placed, *pictures, rate_of(frame), fps[0], fps[1], frame.width,
                              frame.height, groups, extra, ids);
    compound::place_in(groups, std::move(extra));
  }

  if (groups[0].empty() && groups[1].empty() && groups[2].empty()) return std::nullopt;
  auto& l = drawn.layers;
  l.under_style = std::move(groups[0]);
  l.under_captions = std::move(groups[1]);
  l.top = std::move(groups[2]);
  l.width = frame.width;
  l.height = frame.height;
  l.anchor_x = frame.crop_permille;
  l.anchor_y = frame.crop_y_permille;
  return drawn;
}

MakeLayers job_layers(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    std::shared_ptr<const layers::Layers> doc, const vx_core::schema::plan::EditPlan& plan,
    const ExportRequest& request, const fs::path& work, const fs::path& cache_root, bool captions,
    const vx_media::sidecar::CancelToken* cancel,
    std::vector<std::pair<std::uint64_t, vx_render::video::Subtitles>> merged_captions,
    std::shared_ptr<bool> ends_export) {
  LayerFrame frame;
  frame.runner = &runner;
  frame.plan = &plan;
  frame.width = request.width;
  frame.height = request.height;
  frame.crop_permille = std::min<std::uint16_t>(request.social_crop_permille, 1000);
  frame.crop_y_permille = request.crop_y_permille;
  frame.job = &job;
  frame.work = work / "layers";
  frame.merged = job.dir.path() / "merged";
  frame.luts = cache_root;
  frame.cancel = cancel;
  frame.merged_captions = std::move(merged_captions);
  frame.ends_export = std::move(ends_export);
  return [frame, captions,
          doc = std::move(doc)]() -> std::expected<std::optional<DrawnLayers>, std::string> {
    const auto list = layers::for_export(*doc, *frame.plan, {captions, false, false});
    return drawn_layers(*doc, list, frame);
  };
}

}  // namespace vx_jobs::export_
