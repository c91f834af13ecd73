// The layer items of a job as CapCut overlay tracks: what CapCut can show
// as it is goes in as its own segment with the item's file, place and
// keyframes; the rest would need a drawn picture of the item.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "../capcut/values.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/export_editors.hpp"
#include "vx_jobs/layer_pictures.hpp"
#include "vx_jobs/layers_adapt.hpp"
#include "vx_jobs/layers_time.hpp"
#include "vx_jobs/text.hpp"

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

}  // namespace

std::vector<capcut::Overlay> capcut_overlays(const analyze::Analysis& job,
                                             const layers::Layers& doc,
                                             const vx_core::schema::plan::EditPlan& plan,
                                             bool captions, std::uint32_t width,
                                             std::uint32_t height,
                                             std::vector<std::string>& messages) {
  const std::uint32_t rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const std::int64_t output_len = plan.output_len();
  auto us = [&](std::int64_t samples) { return capcut::muldiv(samples, 1'000'000, rate); };
  std::set<std::uint64_t> members;
  for (const auto& merged : doc.compounds) members.insert(merged.items.begin(), merged.items.end());

  std::vector<capcut::Overlay> overlays;
  std::size_t number = 0, left_out = 0;
  bool sampled = false, captions_passed = false;
  for (const layers::Layer& row : layers::ordered(doc, {captions, false, false})) {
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
      if (!native) {
        // A comment is a note for the person: without its own picture it
        // simply stays out of the draft.
        if (!comment) {
          ++left_out;
          vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                             "capcut: an item's picture wasn't among the export's",
                             {{"item", std::to_string(item.id)}});
        }
        continue;
      }

      capcut::Overlay o;
      o.path = *file;
      const std::string stem =
          item.source ? text::to_valid_utf8(item.source->path.stem().string()) : std::string();
      o.label = stem.empty() || comment ? fmt::format("{} {}", kind_label(item), number)
                                        : fmt::format("{}: {}", kind_label(item), stem);
      o.file_name = fmt::format("item-{}.{}", item.id, lowered_extension(*file));
      std::vector<capcut::OverlayKey> keys;
      for (std::int64_t t : key_times(item, visible, rate, sampled)) {
        const Transform at = layers::adapt(layers::keyed_transform(item, t), width, height);
        keys.push_back({us(t), at.x, at.y, at.w, at.h, at.rotation_deg, at.opacity});
      }
      o.keys = std::move(keys);
      o.start = us(start);
      o.duration = us(visible);
      o.still = drawn_png || item.kind == ItemKind::Image || !item.source ||
                !(item.source->duration_s > 0);
      o.source_start = o.still ? 0 : std::llround(item.src_in_s * 1'000'000);
      o.render_index = (captions_passed || !captions ? 15100 : 12500) + number;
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
    }
  }

  if (const std::size_t n = overlays.size(); n > 0)
    messages.push_back(fmt::format(
        "{0} on the timeline went in as {1} own layer{2}, with {1} place, size, turn, opacity "
        "and keyframes; {1} file{2} copied next to the project.",
        counted(n), n == 1 ? "its" : "their", n == 1 ? "" : "s"));
  if (sampled)
    messages.emplace_back(
        "Eased keyframes are CapCut's straight lines between points every 0.1 s (close to the "
        "same motion).");
  if (left_out > 0)
    messages.push_back(fmt::format(
        "{} couldn't be drawn for CapCut and {} left out: export again, and if it happens again "
        "send diagnostics.",
        counted(left_out), left_out == 1 ? "is" : "are"));
  return overlays;
}

}  // namespace vx_jobs::export_
