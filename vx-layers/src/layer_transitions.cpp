// Layer transitions drawn into cached pictures and laid over their joins.

#include "vx_layers/layer_transitions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/transitions.hpp"
#include "vx_render/layer_transitions.hpp"
#include "vx_render/transitions_json.hpp"

namespace vx_jobs::layer_transitions {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
namespace json = vx_core::json;

namespace {

// The item's offset into its source; a still has none.
double* source_offset(ly::Item& item) {
  if (auto* v = std::get_if<ly::VideoSource>(&item.source)) return &v->src_in_s;
  if (auto* s = std::get_if<ly::StackedSource>(&item.source)) return &s->seek_s;
  if (auto* d = std::get_if<ly::DrawnSource>(&item.source)) return &d->seek_s;
  return nullptr;
}

// A new start, the source offset moved with it so the same source moment
// stays at the same output time.
void start_at(ly::Item& item, double start) {
  if (double* offset = source_offset(item)) *offset = std::max(0.0, *offset + start - item.start_s);
  item.start_s = start;
}

double half_frame(std::int64_t num, std::int64_t den) {
  return 0.5 * double(den) / double(std::max<std::int64_t>(num, 1));
}

ly::Item* resolve(const std::optional<ItemRef>& ref, Groups& groups, std::vector<ExtraItem>& extra,
                  const std::map<std::uint64_t, std::size_t>& ids, compound::Group& group,
                  std::size_t& position) {
  if (!ref) return nullptr;
  if (const auto* in = std::get_if<InGroup>(&*ref)) {
    if (in->group >= groups.size() || in->index >= groups[in->group].size()) return nullptr;
    group = static_cast<compound::Group>(in->group);
    position = in->index;
    return &groups[in->group][in->index];
  }
  const auto found = ids.find(std::get<Extra>(*ref).id);
  if (found == ids.end() || found->second >= extra.size()) return nullptr;
  group = extra[found->second].group;
  position = extra[found->second].index;
  return &extra[found->second].item;
}

void remove_tree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

}  // namespace

std::expected<fs::path, std::string> picture(const compound::DrawContext& context,
                                             const PlacedTransition& placed, const ly::Item& first,
                                             const ly::Item& second) {
  if (context.runner == nullptr) return std::unexpected("no media tools to draw with");
  const double ticks = std::max<std::uint32_t>(context.rate, 1);
  const double t0 = double(placed.t0) / ticks;
  const double t1 = double(placed.t1) / ticks;
  const double t2 = double(placed.t2) / ticks;
  ly::Item a = first;
  ly::Item b = second;
  start_at(a, t0);
  start_at(b, t2 - half_frame(context.num, context.den));
  // The picture's own time starts at the transition's start: both items are
  // drawn on that line, or a transition late in the edit would be drawn
  // after the picture's end and come out empty.
  for (ly::Item* item : {&a, &b}) {
    item->start_s -= t0;
    item->end_s -= t0;
  }

  const auto& it = placed.transition;
  const auto color = transitions::color_of(it.color, it.kind);
  auto kind = json::to_value(it.kind);
  json::Array files;
  for (const auto* item : {&a, &b})
    for (auto& f : compound::item_files(*item)) files.emplace_back(std::move(f));
  const json::Object key{
      {"v", 2},
      {"frame", json::Array{context.width, context.height}},
      {"fps", json::Array{context.num, context.den}},
      {"seconds", t1 - t0},
      {"kind", kind ? std::move(*kind) : json::Value(nullptr)},
      {"frames", json::Array{it.frames_a, it.frames_b}},
      {"color", json::Array{unsigned(color[0]), unsigned(color[1]), unsigned(color[2])}},
      {"a", compound::item_text(a)},
      {"b", compound::item_text(b)},
      {"file", std::move(files)}};
  const std::string name =
      vx_core::digest::blake3_hex({json::write(key, json::Layout::Compact)}).substr(0, 24);
  const fs::path out = context.folder / fmt::format("lt_{}.mov", name);
  std::error_code ec;
  if (fs::exists(out, ec)) return out;

  // One lock for every transition of every job: a picture asked for twice
  // at once is drawn once.
  static std::mutex drawing;
  std::lock_guard lock(drawing);
  if (fs::exists(out, ec)) return out;
  const fs::path work = context.folder / fmt::format("lt_{}.work", name);
  remove_tree(work);
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", work.string(), ec.message()));

  const auto drawn = [&]() -> std::expected<void, std::string> {
    const double seconds = t1 - t0;
    const auto& tools = *context.runner;
    if (auto r = ly::items_layer(tools, {a}, context.num, context.den, work / "a.mov",
                                 context.width, context.height, seconds);
        !r)
      return std::unexpected(fmt::format("drawing its first item: {}", r.error().message()));
    if (auto r = ly::items_layer(tools, {b}, context.num, context.den, work / "b.mov",
                                 context.width, context.height, seconds);
        !r)
      return std::unexpected(fmt::format("drawing its second item: {}", r.error().message()));
    const vx_render::transitions::Transition t{0, it.kind, it.frames_a, it.frames_b, color};
    if (auto r = vx_render::transitions::layer_picture(tools, work / "a.mov", work / "b.mov", t,
                                                       context.width, context.height, context.num,
                                                       context.den, out, work, context.cancel);
        !r)
      return std::unexpected(r.error().message());
    return {};
  }();
  remove_tree(work);
  if (!drawn) return std::unexpected(drawn.error());
  return out;
}

void put_in(std::span<const PlacedTransition> placed,
            std::span<const std::optional<fs::path>> pictures, std::uint32_t tick_rate,
            std::int64_t num, std::int64_t den, std::uint32_t width, std::uint32_t height,
            Groups& groups, std::vector<ExtraItem>& extra,
            const std::map<std::uint64_t, std::size_t>& ids) {
  const double ticks = std::max<std::uint32_t>(tick_rate, 1);
  const double half = half_frame(num, den);
  const std::size_t n = std::min(placed.size(), pictures.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = placed[i];
    if (!pictures[i] || !p.first) continue;
    const double t0 = double(p.t0) / ticks - half;
    const double t1 = double(p.t1) / ticks - half;
    compound::Group group = compound::Group::OnTop;
    std::size_t position = 0;
    ly::Item* a = resolve(p.first, groups, extra, ids, group, position);
    if (a != nullptr) a->end_s = std::min(a->end_s, t0);
    compound::Group unused_group{};
    std::size_t unused_position = 0;
    if (ly::Item* b = resolve(p.second, groups, extra, ids, unused_group, unused_position))
      if (b->start_s < t1) start_at(*b, t1);
    if (a == nullptr) continue;
    ly::Item over = compound::full_frame_video(*pictures[i], t0, t1, width, height);
    // Appending may move the extra items: nothing above is kept past here.
    extra.push_back({group, position, std::move(over)});
  }
}

std::expected<fs::path, std::string> preview_copy(const vx_media::sidecar::Sidecar& tools,
                                                  const fs::path& picture) {
  return compound::preview_copy(tools, picture);
}

}  // namespace vx_jobs::layer_transitions
