// Merged clips as render layer items: the item a clip becomes, the flat list
// for other editors, and the cached picture each clip is drawn into.

#include <fmt/format.h>

#include <mutex>
#include <system_error>

#include "vx_color/lut.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_layers/compound.hpp"
#include "vx_render/caption_layer.hpp"

namespace vx_jobs::compound {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
namespace json = vx_core::json;

namespace {

// A text quoted and escaped, so no field can run into the next.
std::string quoted(const std::string& text) {
  return json::quote(text);
}

std::string optional_path(const std::optional<fs::path>& p) {
  return p ? quoted(p->string()) : "-";
}

std::string source_text(const ly::ItemSource& source) {
  struct Text {
    std::string operator()(const ly::VideoSource& v) const {
      std::string keys;
      for (const auto& k : v.zoom)
        keys += fmt::format("[{},{},{},{}]", k.t_s, k.zoom, k.focus_x, k.focus_y);
      return fmt::format("video {} in {} matrix {} lut {} zoom {}", quoted(v.path.string()),
                         v.src_in_s, v.matrix ? quoted(*v.matrix) : "-", optional_path(v.lut),
                         keys);
    }
    std::string operator()(const ly::ImageSource& i) const {
      return fmt::format("image {} lut {}", quoted(i.path.string()), optional_path(i.lut));
    }
    std::string operator()(const ly::StackedSource& s) const {
      return fmt::format(
          "stacked {} seek {} glass {} sigma {} size {}", quoted(s.path.string()), s.seek_s,
          s.glass, s.glass_sigma,
          s.src_size ? fmt::format("{}x{}", s.src_size->first, s.src_size->second) : "-");
    }
    std::string operator()(const ly::DrawnSource& d) const {
      return fmt::format(
          "drawn {} frames {} seek {} glass {}", quoted(d.path.string()), d.frames, d.seek_s,
          d.glass ? fmt::format("{} {} {} {}", quoted(d.glass->path.string()),
                                quoted(d.glass->color), d.glass->sigma, d.glass->alpha)
                  : "-");
    }
  };
  return std::visit(Text{}, source);
}

// The picture a merged clip's item shows: the drawn picture from its start,
// in BT.709, with the clip's grade when it has one.
ly::VideoSource picture_source(const ly::Item& frame, const fs::path& picture,
                               std::optional<fs::path> lut) {
  ly::VideoSource v;
  v.matrix = "bt709";
  v.lut = std::move(lut);
  v.path = picture;
  if (const auto* was = std::get_if<ly::VideoSource>(&frame.source)) v.zoom = was->zoom;
  return v;
}

double snapped_seconds(std::int64_t start, std::uint32_t rate,
                       const std::array<std::int64_t, 2>& fps) {
  return double(snapped_start(start, rate, fps)) / double(std::max<std::uint32_t>(rate, 1));
}

json::Value items_value(const std::vector<ly::Item>& items) {
  json::Array out;
  for (const auto& i : items) out.emplace_back(item_text(i));
  return out;
}

json::Value files_value(const std::vector<ly::Item>& items) {
  json::Array out;
  for (const auto& i : items)
    for (auto& f : item_files(i)) out.emplace_back(std::move(f));
  return out;
}

json::Value captions_value(const vx_render::video::Subtitles& s) {
  std::vector<std::string> files = {s.ass.string()};
  if (s.behind_ass) files.push_back(s.behind_ass->string());
  for (const auto& f : s.files()) files.push_back(f.string());
  json::Array identity;
  for (auto& f : file_fingerprints(files)) identity.emplace_back(std::move(f));
  auto text = vx_core::files::read_all(s.ass);
  return json::Object{
      {"chain", s.chain()},
      {"files", std::move(identity)},
      {"text", vx_core::digest::blake3_hex({text ? std::string_view(*text) : "unread"})}};
}

void retime(std::vector<ly::Item>& items, double by) {
  for (auto& i : items) {
    i.start_s -= by;
    i.end_s -= by;
  }
}

}  // namespace

ly::Item full_frame_video(const fs::path& path, double start, double end, std::uint32_t width,
                          std::uint32_t height) {
  ly::VideoSource v;
  v.matrix = "bt709";
  v.path = path;
  ly::Item i;
  i.source = std::move(v);
  i.start_s = start;
  i.end_s = end;
  i.x = width / 2.0;
  i.y = height / 2.0;
  i.w = width;
  i.h = height;
  return i;
}

std::string item_text(const ly::Item& item) {
  return fmt::format("{} | {} {} | {} {} {} {} | {} {} | mask {}", source_text(item.source),
                     item.start_s, item.end_s, item.x, item.y, item.w, item.h, item.rotation_deg,
                     item.opacity, optional_path(item.mask));
}

std::vector<std::string> item_files(const ly::Item& item) {
  std::vector<std::string> paths;
  std::visit(
      [&](const auto& s) {
        paths.push_back(s.path.string());
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ly::VideoSource> || std::is_same_v<S, ly::ImageSource>) {
          if (s.lut) paths.push_back(s.lut->string());
        }
        if constexpr (std::is_same_v<S, ly::DrawnSource>) {
          if (s.glass) paths.push_back(s.glass->path.string());
          if (s.frames)
            if (auto list = vx_core::files::read_all(s.path))
              for (auto& f : concat_list_files(*list)) paths.push_back(std::move(f));
        }
      },
      item.source);
  if (item.mask) paths.push_back(item.mask->string());
  return file_fingerprints(paths);
}

std::expected<std::optional<Placed<ly::Item>>, std::string> item(
    const MergedClip& merged, const fs::path& picture, std::uint32_t rate,
    const std::array<std::int64_t, 2>& fps, const Animate& animate,
    const std::optional<fs::path>& luts_root) {
  if (!merged.frame_item) return std::nullopt;
  std::optional<fs::path> lut;
  if (merged.grade) {
    fs::path root;
    if (luts_root) {
      root = *luts_root;
    } else {
      auto found = cache::default_cache_root();
      if (!found)
        return std::unexpected(fmt::format("baking a merged clip's colour: {}", found.error()));
      root = *found;
    }
    auto cube = vx_color::ensure_cube(root, *merged.grade, 65);
    if (!cube)
      return std::unexpected(fmt::format("baking a merged clip's colour: {}", cube.error().text()));
    lut = *cube;
  }
  ly::Item out = *merged.frame_item;
  out.source = picture_source(out, picture, std::move(lut));
  out.start_s = snapped_seconds(merged.start, rate, fps);
  if (merged.animation) {
    if (!animate) return std::unexpected("an animated merged clip with no way to animate it");
    auto animated = animate(out, *merged.animation);
    if (!animated) return std::unexpected(animated.error());
    out = std::move(*animated);
  }
  return Placed<ly::Item>{merged.group, merged.index, std::move(out)};
}

std::vector<ly::Item> flattened(std::span<const std::pair<MergedClip, fs::path>> merged,
                                std::span<const Placed<ly::Item>> placed, std::uint32_t rate,
                                const std::array<std::int64_t, 2>& fps, std::uint32_t width,
                                std::uint32_t height) {
  std::vector<ly::Item> out;
  for (const auto& [clip, picture] : merged) {
    if (clip.spans.empty()) continue;
    out.push_back(full_frame_video(picture, snapped_seconds(clip.start, rate, fps),
                                   double(clip.end) / double(std::max<std::uint32_t>(rate, 1)),
                                   width, height));
  }
  for (const auto& p : placed) out.push_back(p.item);
  return out;
}

std::expected<fs::path, std::string> picture(
    const DrawContext& context, const MergedClip& merged,
    const std::optional<vx_render::video::Subtitles>& captions) {
  if (context.runner == nullptr) return std::unexpected("no media tools to draw with");
  const std::uint32_t rate = std::max<std::uint32_t>(context.rate, 1);
  const std::array<std::int64_t, 2> fps{context.num, context.den};
  const std::int64_t t0 = snapped_start(merged.start, rate, fps);
  const double t0_s = double(t0) / double(rate);
  auto under = merged.under;
  auto over = merged.over;
  retime(under, t0_s);
  retime(over, t0_s);
  json::Object key{{"v", 1},
                   {"frame", json::Array{context.width, context.height}},
                   {"fps", json::Array{context.num, context.den}},
                   {"rate", rate},
                   {"t0", t0},
                   {"end", merged.end},
                   {"under", items_value(under)},
                   {"over", items_value(over)},
                   {"captions", captions ? captions_value(*captions) : json::Value(nullptr)}};
  json::Value files = files_value(under);
  json::Value files_over = files_value(over);
  for (auto& f : files_over.as_array()) files.as_array().push_back(std::move(f));
  key.emplace("files", std::move(files));
  const std::string name =
      vx_core::digest::blake3_hex({json::write(key, json::Layout::Compact)}).substr(0, 24);
  const fs::path out = context.folder / (name + ".mov");
  std::error_code ec;
  if (fs::exists(out, ec)) return out;

  // One picture at a time: concurrent asks for the same clip draw it once.
  static std::mutex drawing;
  std::lock_guard lock(drawing);
  if (fs::exists(out, ec)) return out;
  fs::create_directories(context.folder, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", context.folder.string(), ec.message()));

  const double seconds = double(merged.end - t0) / double(rate);
  std::vector<ly::Item> items = under;
  const fs::path caption_video = context.folder / (name + ".captions.mov");
  if (captions) {
    vx_render::video::CaptionPasses passes;
    passes.rate_num = context.num;
    passes.rate_den = context.den;
    passes.width = context.width;
    passes.height = context.height;
    passes.duration = seconds;
    // The captions keep their times on the output: the background starts
    // at the clip's first frame.
    const auto frames = vx_core::i128(t0) * context.num /
                        (vx_core::i128(rate) * std::max<std::int64_t>(context.den, 1));
    passes.offset = static_cast<std::uint64_t>(std::max<vx_core::i128>(frames, 0));
    passes.passes = {*captions};
    auto drawn = vx_render::video::caption_layer_from(*context.runner, passes, caption_video, {});
    if (!drawn) return std::unexpected(fmt::format("its captions: {}", drawn.error().message()));
    items.push_back(full_frame_video(caption_video, 0, seconds, context.width, context.height));
  }
  items.insert(items.end(), over.begin(), over.end());
  auto drawn = ly::items_layer(*context.runner, items, context.num, context.den, out, context.width,
                               context.height, seconds);
  fs::remove(caption_video, ec);
  if (!drawn) return std::unexpected(drawn.error().message());
  return out;
}

}  // namespace vx_jobs::compound
