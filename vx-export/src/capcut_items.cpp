// The layer items of a job as CapCut overlay tracks: what CapCut can show
// as it is goes in as its own segment with the item's file, place and
// keyframes; the rest goes in as a picture of the item drawn exactly as the
// video export draws it.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "capcut/values.hpp"
#include "vx_core/log.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_layers/layer_pictures.hpp"
#include "vx_layers/layers_keyed.hpp"
#include "vx_layers/layers_time.hpp"
#include "vx_jobs/text.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::export_ {

namespace {

namespace fs = std::filesystem;
namespace kf = vx_animate::keyframes;
using layers::Item;
using layers::ItemKind;
using layers::Transform;

constexpr std::string_view kMoved[] = {"x", "y", "scale", "opacity", "rotation"};
constexpr std::string_view kCarried[] = {"x", "y", "scale", "volume", "opacity", "rotation"};

bool carried(std::string_view name) {
  return std::find(std::begin(kCarried), std::end(kCarried), name) != std::end(kCarried);
}

std::string_view kind_label(const Item& item) {
  if (layers::is_comment(item)) return "Comment";
  switch (item.kind) {
    case ItemKind::Video:
      return "Video";
    case ItemKind::Image:
      return "Image";
    case ItemKind::Sticker:
      return "Sticker";
    case ItemKind::Graphic:
      return "Graphic";
    default:
      return "Text";
  }
}

// Time 0, every key of the moving properties, and a key every tenth of a
// second along an eased step, within the visible length.
std::vector<std::int64_t> key_times(const Item& item, std::int64_t visible, std::uint32_t rate,
                                    bool& sampled) {
  std::vector<std::int64_t> times{0};
  const std::int64_t step = std::max<std::int64_t>(1, rate / 10);
  for (std::string_view name : kMoved) {
    auto track = item.keyframes.find(std::string(name));
    if (track == item.keyframes.end()) continue;
    const auto keys = kf::normalized(track->second.keys).keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      times.push_back(keys[i].at);
      if (i + 1 == keys.size() || keys[i].ease == kf::KeyEase::Linear ||
          keys[i].ease == kf::KeyEase::Hold)
        continue;
      for (std::int64_t t = keys[i].at + step; t < keys[i + 1].at; t += step) {
        times.push_back(t);
        sampled = true;
      }
    }
  }
  std::erase_if(times, [&](std::int64_t t) { return t < 0 || t > visible; });
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

std::string lowered_extension(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext.empty() ? "png" : ext;
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string counted(std::size_t n) {
  return n == 1 ? std::string("1 item") : fmt::format("{} items", n);
}

// Why an item CapCut cannot show went in as a picture.
std::string_view drawn_reason(const Item& item, bool keys_carried) {
  if (item.kind == ItemKind::Graphic) return "a motion graphic";
  if (item.animation) return "an animation";
  if (item.mask) return "a mask";
  return keys_carried ? "a colour adjustment" : "keyed colour, crop or mask";
}

// The export's own render items, each drawn alone into a video of its time
// for the one layer item it stands for.
class Pictures {
 public:
  Pictures(const vx_media::sidecar::Sidecar& runner, const vx_render::layers::Layers* render,
           fs::path folder, std::array<std::int64_t, 2> fps, std::uint32_t width,
           std::uint32_t height)
      : runner_(runner),
        items_(render ? render->all() : std::vector<vx_render::layers::Item>{}),
        used_(items_.size(), false),
        folder_(std::move(folder)),
        fps_(fps),
        width_(width),
        height_(height) {}

  // The drawn file, or none when the item failed (logged).
  std::optional<fs::path> draw(std::uint64_t id, double start_s, double end_s) {
    constexpr double kNear = 0.002;
    std::size_t i = 0;
    while (i < items_.size() && (used_[i] || std::abs(items_[i].start_s - start_s) > kNear ||
                                 std::abs(items_[i].end_s - end_s) > kNear))
      ++i;
    if (i == items_.size()) {
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                         "capcut: an item's picture wasn't among the export's",
                         {{"item", std::to_string(id)}});
      return std::nullopt;
    }
    used_[i] = true;
    // The picture starts where the item starts on the draft's timeline.
    vx_render::layers::Item alone = items_[i];
    alone.end_s -= alone.start_s;
    alone.start_s = 0;
    const fs::path out = folder_ / fmt::format("capcut_item_{}.mov", id);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    std::string error;
    if (ec) {
      error = fmt::format("{}: {}", folder_.string(), ec.message());
    } else if (auto drawn = vx_render::layers::items_layer(runner_, {alone}, fps_[0], fps_[1], out,
                                                           width_, height_, end_s - start_s);
               !drawn) {
      error = drawn.error().message();
    }
    if (!error.empty()) {
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                         fmt::format("capcut: drawing an item failed: {}", error),
                         {{"item", std::to_string(id)}});
      return std::nullopt;
    }
    return out;
  }

 private:
  const vx_media::sidecar::Sidecar& runner_;
  std::vector<vx_render::layers::Item> items_;
  std::vector<bool> used_;
  fs::path folder_;
  std::array<std::int64_t, 2> fps_;
  std::uint32_t width_, height_;
};

}  // namespace

std::vector<capcut::Overlay> capcut_overlays(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
    const ExportRequest& request, const vx_render::layers::Layers* render,
    const std::filesystem::path& drawn, std::vector<std::string>& messages) {
  const std::uint32_t rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const std::int64_t output_len = plan.output_len();
  const std::uint32_t width = request.width, height = request.height;
  const bool captions = request.caption_style.has_value();
  const bool explainer = request.explainer.has_value();
  auto us = [&](std::int64_t samples) { return capcut::muldiv(samples, 1'000'000, rate); };
  auto seconds = [&](std::int64_t samples) { return double(samples) / double(rate); };
  const auto fps = plan.fps.get();
  Pictures pictures(runner, render, drawn, {fps.num(), fps.den()}, width, height);
  std::set<std::uint64_t> members;
  for (const auto& merged : doc.compounds) members.insert(merged.items.begin(), merged.items.end());

  std::vector<capcut::Overlay> overlays;
  std::size_t number = 0, left_out = 0, native_count = 0;
  std::vector<std::string> reasons;
  bool sampled = false, captions_passed = false, explainer_passed = false;
  for (const layers::Layer& row : layers::ordered(doc, {captions, explainer, false})) {
    if (row.kind == layers::Kind::Explainer || row.kind == layers::Kind::GreenScreen) {
      explainer_passed = true;
      continue;
    }
    if (row.kind == layers::Kind::Captions) {
      captions_passed = true;
      continue;
    }
    if (row.kind != layers::Kind::User || row.hidden) continue;
    for (const Item& item : row.items) {
      const bool comment = layers::is_comment(item);
      if ((item.kind == ItemKind::Text && !comment) || item.kind == ItemKind::Compound ||
          members.contains(item.id))
        continue;
      const std::int64_t start = layers::item_start(plan, item);
      const std::int64_t visible = std::min(start + item.len, output_len) - start;
      if (visible <= 0) continue;
      ++number;

      std::optional<fs::path> file;
      bool drawn_png = false;
      if (item.source && item.kind != ItemKind::Text && is_file(item.source->path)) {
        file = item.source->path;
      } else if (item.kind == ItemKind::Text || item.kind == ItemKind::Sticker) {
        if (fs::path png = layers::png_path(job, layers::png_key(item)); is_file(png)) {
          file = png;
          drawn_png = true;
        }
      }
      const bool keys_carried = std::all_of(
          item.keyframes.begin(), item.keyframes.end(),
          [](const auto& track) { return track.second.keys.empty() || carried(track.first); });
      const bool native = file && !item.animation && !item.mask &&
                          (!item.color || item.color->is_identity()) && keys_carried &&
                          item.kind != ItemKind::Graphic;
      const std::uint64_t render_index = (explainer && !explainer_passed ? 11200
                                          : captions_passed || !captions ? 15100
                                                                         : 12500) +
                                         number;
      const std::string stem =
          item.source ? text::to_valid_utf8(item.source->path.stem().string()) : std::string();
      const std::string label = stem.empty() || comment
                                    ? fmt::format("{} {}", kind_label(item), number)
                                    : fmt::format("{}: {}", kind_label(item), stem);
      if (!native) {
        // A comment is a note for the person: unless CapCut shows it as it
        // is, it simply stays out of the draft.
        if (comment) continue;
        auto picture = pictures.draw(item.id, seconds(start), seconds(start + visible));
        if (!picture) {
          ++left_out;
          continue;
        }
        reasons.emplace_back(drawn_reason(item, keys_carried));
        capcut::Overlay o;
        o.path = std::move(*picture);
        o.label = label;
        o.file_name = fmt::format("item-{}.mov", item.id);
        o.keys = std::vector<capcut::OverlayKey>{
            {0, width / 2.0, height / 2.0, double(width), double(height), 0, 1}};
        o.start = us(start);
        o.duration = us(visible);
        o.render_index = render_index;
        o.frame_width = width;
        o.frame_height = height;
        o.width = width;
        o.height = height;
        overlays.push_back(std::move(o));
        continue;
      }

      capcut::Overlay o;
      o.path = *file;
      o.label = label;
      o.file_name = fmt::format("item-{}.{}", item.id, lowered_extension(*file));
      std::vector<capcut::OverlayKey> keys;
      const std::vector<std::int64_t> times = key_times(item, visible, rate, sampled);
      for (const Keyframe& k : keyframe_transforms(times, item, {width, height}, rate)) {
        const Transform& at = k.transform;
        keys.push_back({k.us, at.x, at.y, at.w, at.h, at.rotation_deg, at.opacity});
      }
      o.keys = std::move(keys);
      o.start = us(start);
      o.duration = us(visible);
      o.still = drawn_png || item.kind == ItemKind::Image || !item.source ||
                !(item.source->duration_s > 0);
      o.source_start = o.still ? 0 : std::llround(item.src_in_s * 1'000'000);
      o.render_index = render_index;
      o.frame_width = width;
      o.frame_height = height;
      if (drawn_png) {
        o.width = static_cast<std::uint32_t>(std::max(1.0, std::round(item.transform.w)));
        o.height = static_cast<std::uint32_t>(std::max(1.0, std::round(item.transform.h)));
      } else {
        o.width = std::max<std::uint32_t>(item.source->width, 1);
        o.height = std::max<std::uint32_t>(item.source->height, 1);
      }
      overlays.push_back(std::move(o));
      ++native_count;
    }
  }

  if (const std::size_t n = native_count; n > 0)
    messages.push_back(fmt::format(
        "{0} on the timeline went in as {1} own layer{2}, with {1} place, size, turn, opacity "
        "and keyframes; {1} file{2} copied next to the project.",
        counted(n), n == 1 ? "its" : "their", n == 1 ? "" : "s"));
  if (sampled)
    messages.emplace_back(
        "Eased keyframes are CapCut's straight lines between points every 0.1 s (close to the "
        "same motion).");
  if (!reasons.empty()) {
    std::sort(reasons.begin(), reasons.end());
    reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
    messages.push_back(fmt::format(
        "Items with {} went in as a picture of each, exactly as in the video export, on a layer "
        "of its own for its time (CapCut can't make those itself, so they can't be edited there).",
        fmt::join(reasons, ", ")));
  }
  if (left_out > 0)
    messages.push_back(fmt::format(
        "{} couldn't be drawn for CapCut and {} left out: export again, and if it happens again "
        "send diagnostics.",
        counted(left_out), left_out == 1 ? "is" : "are"));
  return overlays;
}

}  // namespace vx_jobs::export_
