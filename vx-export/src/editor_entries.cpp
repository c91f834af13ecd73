#include <algorithm>
#include <tuple>

#include "vx_export/export_editor_entries.hpp"
#include "vx_layers/layer_pictures.hpp"

namespace vx_jobs::export_ {

std::optional<std::filesystem::path> editor_picture_path(const analyze::Analysis& job,
                                                         const layers::Item& item) {
  return layers::comment_png(job, item);
}

std::vector<std::filesystem::path> plain_picture_files(const analyze::Analysis& job,
                                                       std::span<const layers::ExportItem> items) {
  std::vector<const layers::ExportItem*> walk;
  walk.reserve(items.size());
  for (const auto& item : items) walk.push_back(&item);
  std::stable_sort(walk.begin(), walk.end(), [](const auto* a, const auto* b) {
    return std::tuple(a->group, a->index) < std::tuple(b->group, b->index);
  });
  std::vector<std::filesystem::path> out;
  for (const auto* item : walk)
    if (auto file = editor_picture_path(job, item->item)) out.push_back(std::move(*file));
  return out;
}

std::vector<vx_nle::TimelineOverlay> editor_clip_entries(
    std::span<const PictureFile> pictures, std::span<const std::filesystem::path> paths,
    const vx_nle::TimelineOverlay& shared) {
  const std::size_t n = std::min(pictures.size(), paths.size());
  std::vector<vx_nle::TimelineOverlay> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    vx_nle::TimelineOverlay entry = shared;
    entry.path = paths[i].string();
    entry.name = pictures[i].name;
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<std::uint64_t> first_values(std::span<const vx_render::transitions::Transition> joins) {
  std::vector<std::uint64_t> out;
  out.reserve(joins.size());
  for (const auto& t : joins) out.push_back(t.join);
  return out;
}

}  // namespace vx_jobs::export_
