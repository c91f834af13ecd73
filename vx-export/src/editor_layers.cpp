#include "vx_export/export_editor_layers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <variant>

#include "vx_core/log.hpp"
#include "vx_export/export_editor_entries.hpp"
#include "vx_export/export_editor_inputs.hpp"
#include "vx_export/export_inputs.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_render/caption_layer.hpp"

namespace vx_jobs::export_ {

namespace {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
namespace sc = vx_media::sidecar;


bool cancelled(const sc::CancelToken* cancel) {
  return cancel && cancel->is_cancelled();
}

// The picture the placed photos stand on, made once per work folder.
bool black_picture(const EditorLayerContext& context, const fs::path& file) {
  std::error_code ec;
  if (fs::exists(file, ec)) return true;
  const fs::path part = file.parent_path() / "editor_photos_black.part.png";
  fs::remove(part, ec);
  sc::RunOptions options;
  options.stage = "exporting";
  options.path = file;
  options.timeout = std::chrono::seconds(30);
  options.cancel = context.cancel;
  auto made = context.runner->run(sc::Tool::Ffmpeg,
                                  {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                   "color=c=black:s=16x16", "-frames:v", "1", part.string()},
                                  std::move(options));
  if (made) fs::rename(part, file, ec);
  if (!made || ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

void photos_layer(const EditorLayerContext& context, const vx_core::schema::plan::EditPlan& plan,
                  const ExportRequest& request, const vx_core::schema::media::MediaInfo* source,
                  std::vector<EditorLayer>& layers, std::vector<std::string>& messages) {
  if (!source) return;
  const auto shown = photos::shown_on_frame(
      *source, plan, context.width, context.height,
      {std::min<std::uint16_t>(request.social_crop_permille, 1000), request.crop_y_permille});
  if (shown.empty()) return;
  const fs::path black = context.folder / kEditorPhotosBlack;
  if (!black_picture(context, black)) {
    messages.emplace_back(
        "The placed photos couldn't be drawn for the editor, so they show covering the frame.");
    return;
  }
  std::vector<fs::path> files;
  for (const auto& still : plan.stills) files.emplace_back(still.image);
  const auto items =
      placed_photo_items({}, shown, {}, {black, files, context.width, context.height});
  const fs::path file = context.folder / "editor_photos.mov";
  auto drawn = ly::items_layer(*context.runner, items, context.rate_num, context.rate_den, file,
                               context.width, context.height, context.seconds);
  if (!drawn) {
    messages.push_back(fmt::format(
        "The placed photos couldn't be drawn for the editor ({}), so they show covering the frame.",
        drawn.error().message()));
    return;
  }
  layers.push_back({file, "Photos", 11000, false});
}

void captions_layer(const EditorLayerContext& context, const vx_render::video::Subtitles& captions,
                    const std::string& job, std::vector<EditorLayer>& layers,
                    std::vector<std::string>& messages) {
  vx_render::video::CaptionPasses passes;
  passes.rate_num = context.rate_num;
  passes.rate_den = context.rate_den;
  passes.width = context.width;
  passes.height = context.height;
  passes.duration = context.seconds;
  passes.passes = {captions};
  const fs::path file = context.folder / "editor_captions.mov";
  auto drawn = vx_render::video::caption_layer_from(*context.runner, passes, file, {});
  if (drawn) {
    layers.push_back({file, "Captions", 15000, true});
    return;
  }
  // A stopped export says so once, not once per picture.
  if (cancelled(context.cancel)) return;
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs::export",
                     fmt::format("the captions picture failed: {}", drawn.error().message()),
                     {{"job", job}});
  messages.push_back(
      fmt::format("The captions picture couldn't be drawn ({}).", drawn.error().message()));
}

bool under(const fs::path& file, const fs::path& folder) {
  return file.parent_path().lexically_normal() == folder.lexically_normal();
}

}  // namespace

void text_boxes_layer(const EditorLayerContext& context, std::span<const ly::Item> items,
                      std::string_view file, std::string_view label, std::uint64_t order,
                      std::vector<EditorLayer>& layers, std::vector<std::string>& messages) {
  if (items.empty()) return;
  // The glass blurs the picture under it, which the editor has and we do
  // not: the text goes without its card.
  std::vector<ly::Item> plain(items.begin(), items.end());
  for (auto& item : plain)
    if (auto* drawn = std::get_if<ly::DrawnSource>(&item.source)) drawn->glass.reset();
  const fs::path path = context.folder / file;
  auto drawn = ly::items_layer(*context.runner, plain, context.rate_num, context.rate_den, path,
                               context.width, context.height, context.seconds);
  if (!drawn) {
    messages.push_back(
        fmt::format("The text boxes couldn't be drawn for the editor ({}), so they aren't in it.",
                    drawn.error().message()));
    return;
  }
  layers.push_back({path, std::string(label), order, false});
}

std::vector<EditorLayer> editor_layers(const sc::Sidecar& runner,
                                       const vx_core::schema::plan::EditPlan& plan,
                                       const ExportRequest& request,
                                       const EditorLayerSources& sources, const fs::path& folder,
                                       const sc::CancelToken* cancel,
                                       std::vector<std::string>& messages) {
  std::error_code ec;
  // A folder that cannot be made fails each drawing on its own.
  fs::create_directories(folder, ec);
  EditorLayerContext context;
  context.runner = &runner;
  context.folder = folder;
  const auto fps = plan.fps.get();
  context.rate_num = fps.num();
  context.rate_den = fps.den();
  context.width = request.width;
  context.height = request.height;
  const auto rate = plan.source_rate.get();
  context.seconds =
      rate == 0 ? 0.0 : static_cast<double>(plan.output_len()) / static_cast<double>(rate);
  context.cancel = cancel;

  std::vector<ly::Item> text_under;
  std::vector<ly::Item> text_over;
  if (sources.layers) {
    text_under =
        text_box_items(std::array{sources.layers->under_style, sources.layers->under_captions});
    text_over = text_box_items(std::array{sources.layers->top});
  }
  std::vector<ly::Item> boxes = text_under;
  boxes.insert(boxes.end(), text_over.begin(), text_over.end());
  if (auto note = frosted_glass_note(boxes)) messages.push_back(std::move(*note));

  std::vector<EditorLayer> layers;
  photos_layer(context, plan, request, sources.source, layers, messages);
  text_boxes_layer(context, text_under, "editor_text_under.mov", "Text", 12000, layers, messages);
  if (sources.captions) captions_layer(context, *sources.captions, sources.job, layers, messages);
  text_boxes_layer(context, text_over, "editor_text_over.mov", "Text over captions", 15001, layers,
                   messages);
  return layers;
}

void insert_merged_layer(std::vector<EditorLayer>& layers, EditorLayer merged) {
  const auto above = std::find_if(layers.begin(), layers.end(), [&](const EditorLayer& layer) {
    return layer.order > merged.order;
  });
  layers.insert(above, std::move(merged));
}

std::vector<ly::Item> merged_clip_items(const ly::Layers& layers, const fs::path& merged) {
  std::vector<ly::Item> out;
  for (const auto& item : layers.all()) {
    const auto* video = std::get_if<ly::VideoSource>(&item.source);
    const auto* image = std::get_if<ly::ImageSource>(&item.source);
    if ((video && under(video->path, merged)) || (image && under(image->path, merged)))
      out.push_back(item);
  }
  return out;
}

bool EditorPictures::captions_drawn() const {
  return std::any_of(layers.begin(), layers.end(),
                     [](const EditorLayer& layer) { return layer.captions; });
}

std::expected<std::vector<vx_nle::TimelineOverlay>, std::string> editor_overlays(
    const EditorPictures& pictures, const fs::path& folder, std::int64_t frames,
    std::uint32_t width, std::uint32_t height) {
  std::vector<PictureFile> files;
  files.reserve(pictures.layers.size());
  for (const auto& layer : pictures.layers) files.push_back({layer.label, layer.path});
  auto copies = copy_pictures(files, folder);
  if (!copies) return std::unexpected(std::move(copies.error()));
  vx_nle::TimelineOverlay shared;
  shared.frames = frames;
  shared.scale = pictures.frame.scale;
  shared.x = pictures.frame.x;
  shared.y = pictures.frame.y;
  shared.width = width;
  shared.height = height;
  return editor_clip_entries(files, *copies, shared);
}

std::vector<std::string> editor_layer_warnings(ExportKind kind, const EditorPictures& pictures) {
  std::vector<std::string> out;
  if (kind == ExportKind::Edl) {
    if (!pictures.layers.empty())
      out.push_back(fmt::format(
          "An EDL has one track: the captions and text boxes aren't in it {}.", kUseOthers));
    return out;
  }
  out = pictures.warnings;
  if (pictures.captions_drawn())
    out.emplace_back(
        "The captions are the picture track \"Captions\" over the video, exactly as in the MP4 "
        "(the .srt beside the export has their text).");
  if (kind == ExportKind::Otio && !pictures.layers.empty() && pictures.frame != EditorFrame{})
    out.emplace_back(
        "OTIO has no standard transform: the captions and text pictures' place on the source's "
        "frame is in their clips' metadata (morvane.place).");
  return out;
}

}  // namespace vx_jobs::export_
