#include "vx_layers/animate_keyed.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "vx_animate/animate_json.hpp"
#include "vx_animate/state_json.hpp"
#include "vx_color/lut.hpp"
#include "vx_color/params_json.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_layers/layers_lists.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/masks_json.hpp"
#include "vx_render/mattes.hpp"

namespace vx_jobs::animate {

namespace {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;
namespace sc = vx_media::sidecar;
namespace js = vx_core::json;
namespace mo = vx_motion::animate;

constexpr std::size_t kKeyDigits = 24;

std::int64_t nearest(double v) {
  return static_cast<std::int64_t>(std::round(v));
}

double frame_seconds(const KeyedCtx& ctx) {
  return static_cast<double>(ctx.fps[1]) /
         static_cast<double>(std::max<std::int64_t>(ctx.fps[0], 1));
}

std::string short_key(std::string_view text) {
  return vx_core::digest::blake3_hex({text}).substr(0, kKeyDigits);
}

js::Value ints(std::int64_t a, std::int64_t b) {
  return js::Array{js::Value(a), js::Value(b)};
}

// The file with its size and time, so that an edited file makes a new key.
std::string source_text(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const std::string size_text = ec ? "absent" : fmt::format("present({})", size);
  const auto time = fs::last_write_time(path, ec);
  const std::string time_text =
      ec ? "absent" : fmt::format("present({})", time.time_since_epoch().count());
  return fmt::format("{}:{}:{}", path.string(), size_text, time_text);
}

const fs::path& source_path(const ly::ItemSource& source) {
  return std::visit([](const auto& s) -> const fs::path& { return s.path; }, source);
}

std::string optional_path(const std::optional<fs::path>& p) {
  return p ? fmt::format("Some({})", p->string()) : std::string("None");
}

// Every field of the source, so that any change of what is read changes the key.
std::string source_form(const ly::ItemSource& source) {
  struct Form {
    std::string operator()(const ly::VideoSource& v) const {
      std::string zoom;
      for (const auto& z : v.zoom)
        zoom += fmt::format("({}, {}, {}, {})", js::format_f64(z.t_s), js::format_f64(z.zoom),
                            js::format_f64(z.focus_x), js::format_f64(z.focus_y));
      return fmt::format("Video {{ in_s: {}, matrix: {}, lut: {}, path: {}, zoom: [{}] }}",
                         js::format_f64(v.src_in_s), v.matrix.value_or("None"),
                         optional_path(v.lut), v.path.string(), zoom);
    }
    std::string operator()(const ly::ImageSource& i) const {
      return fmt::format("Image {{ lut: {}, path: {} }}", optional_path(i.lut), i.path.string());
    }
    std::string operator()(const ly::StackedSource& s) const {
      return fmt::format("Stacked {{ seek_s: {}, path: {}, glass: {}, sigma: {} }}",
                         js::format_f64(s.seek_s), s.path.string(), s.glass,
                         js::format_f64(s.glass_sigma));
    }
    std::string operator()(const ly::DrawnSource& d) const {
      return fmt::format("Drawn {{ frames: {}, seek_s: {}, path: {} }}", d.frames,
                         js::format_f64(d.seek_s), d.path.string());
    }
  };
  return std::visit(Form{}, source);
}

ly::Item full_canvas(const KeyedCtx& ctx, const fs::path& path, double start, double end) {
  ly::Item out;
  out.source = ly::VideoSource{0, "bt709", std::nullopt, path, {}};
  out.start_s = start;
  out.end_s = end;
  out.x = ctx.width / 2.0;
  out.y = ctx.height / 2.0;
  out.w = ctx.width;
  out.h = ctx.height;
  return out;
}

// Writes frames to the encoder; an error text when a write fails.
using FrameWriter = std::function<std::optional<std::string>(sc::StdinWriter&)>;

std::optional<std::string> write_frame(sc::StdinWriter& to, const std::vector<std::uint8_t>& px) {
  if (auto e = to.write_all(std::string_view(reinterpret_cast<const char*>(px.data()), px.size())))
    return e.message();
  return std::nullopt;
}

// The render's file, drawn by `writer` unless it is there already.
std::expected<fs::path, std::string> rendered(const KeyedCtx& ctx, const std::string& name,
                                              const FrameWriter& writer) {
  const fs::path folder = ctx.dir / "animate";
  const fs::path path = folder / (name + ".mov");
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("the animation folder: " + ec.message());
  const fs::path part = folder / (name + ".part.mov");
  fs::remove(part, ec);
  sc::RunOptions options;
  options.stdin_writer = writer;
  options.stage = "drawing an animation";
  options.path = path;
  options.cancel = ctx.cancel;
  options.timeout = std::chrono::seconds(1800);
  auto run = ctx.sidecar->run(sc::Tool::Ffmpeg, encoder_args(ctx, part), std::move(options));
  if (!run) {
    fs::remove(part, ec);
    return std::unexpected(run.error().message());
  }
  fs::rename(part, path, ec);
  if (ec) return std::unexpected("finishing an animation: " + ec.message());
  return path;
}

// Feeds the frames of a picture read through ffmpeg, `pw` by `ph`, to
// `draw`, one call per output frame 0..n-1; the picture is the last frame
// read, none before the first. The reader runs through the runner, so its
// inputs are checked and the job's cancel stops it.
std::optional<std::string> with_pictures(
    const KeyedCtx& ctx, const std::vector<std::string>& reader_args,
    std::vector<fs::path> filter_files, std::uint32_t pw, std::uint32_t ph, std::int64_t n,
    std::string_view stage,
    const std::function<std::optional<std::string>(std::int64_t, std::vector<std::uint8_t>*)>&
        draw) {
  const std::size_t size = static_cast<std::size_t>(pw) * ph * 4;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(size);
  std::int64_t i = 0;
  std::optional<std::string> failed;
  sc::RunOptions options;
  options.stage = stage;
  options.filter_files = std::move(filter_files);
  options.cancel = ctx.cancel;
  options.timeout = std::chrono::seconds(1800);
  const std::string done = "all frames drawn";
  auto sink = [&](std::string_view chunk) -> std::expected<void, std::string> {
    while (!chunk.empty()) {
      const std::size_t take = std::min(size - buffer.size(), chunk.size());
      buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      chunk.remove_prefix(take);
      if (buffer.size() < size) continue;
      if (auto e = draw(i, &buffer)) {
        failed = std::move(e);
        return std::unexpected(*failed);
      }
      buffer.clear();
      if (++i >= n) return std::unexpected(done);
    }
    return {};
  };
  auto run = ctx.sidecar->run_streaming(sc::Tool::Ffmpeg, reader_args, std::move(options), sink);
  if (failed) return failed;
  if (ctx.cancel && ctx.cancel->is_cancelled()) return std::string("cancelled");
  // A picture that ends early (or cannot be read) keeps its last frame.
  for (; i < n; ++i)
    if (auto e = draw(i, nullptr)) return e;
  return std::nullopt;
}

}  // namespace

bool has_effects(const KeyedFrame& f) {
  return f.crop_l > 0 || f.crop_t > 0 || f.crop_r > 0 || f.crop_b > 0 || f.mask.has_value() ||
         (f.grade && !f.grade->is_identity());
}

void apply_style(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 const KeyedFrame& frame, GradeCache& grades) {
  if (pixels.size() < static_cast<std::size_t>(width) * height * 4) return;
  if (frame.grade && !frame.grade->is_identity()) {
    const std::string key = vx_color::lut_hash(*frame.grade, 33);
    auto found = grades.find(key);
    if (found == grades.end())
      found = grades.emplace(key, vx_color::bake_lut(*frame.grade, 33)).first;
    vx_color::apply_rgba(found->second, 33, pixels);
  }
  std::vector<std::uint8_t> mask;
  if (frame.mask) mask = vx_render::masks::alpha(*frame.mask, width, height);
  const auto edge = [](double fraction, std::uint32_t side) {
    return std::clamp<std::int64_t>(nearest(fraction * side), 0, side);
  };
  const std::int64_t left = edge(frame.crop_l, width), right = edge(1 - frame.crop_r, width);
  const std::int64_t top = edge(frame.crop_t, height), bottom = edge(1 - frame.crop_b, height);
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint8_t& a = pixels[static_cast<std::size_t>(y * width + x) * 4 + 3];
      if (y < top || y >= bottom || x < left || x >= right)
        a = 0;
      else if (mask.size() == static_cast<std::size_t>(width) * height)
        a = static_cast<std::uint8_t>((mask[static_cast<std::size_t>(y * width + x)] * a + 127) /
                                      255);
    }
}

void hash_keyed_frame(const KeyedFrame& f, std::string& fed) {
  const auto feed = [&](double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) fed.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
  };
  const auto& g = f.geometry;
  for (const double v :
       {g.cx, g.cy, g.w, g.h, g.rotation, g.opacity, f.crop_l, f.crop_t, f.crop_r, f.crop_b})
    feed(v);
  if (!has_effects(f)) return;
  fed += f.mask ? js::to_json(*f.mask, js::Layout::Compact).value_or("?") : "None";
  fed += f.grade ? js::to_json(*f.grade, js::Layout::Compact).value_or("?") : "None";
}

std::vector<std::string> encoder_args(const KeyedCtx& ctx, const fs::path& part) {
  std::vector<std::string> args{
      "-v",
      "error",
      "-f",
      "rawvideo",
      "-pix_fmt",
      "rgba",
      "-s",
      fmt::format("{}x{}", ctx.width, ctx.height),
      "-r",
      fmt::format("{}/{}", ctx.fps[0], ctx.fps[1]),
      "-i",
      "pipe:0",
      "-vf",
      "scale=out_color_matrix=bt709:out_range=limited,format=yuva444p10le,setparams=color_"
      "primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv"};
  const auto out = vx_render::layers::alpha_prores_output(part);
  args.insert(args.end(), out.begin(), out.end());
  return args;
}

std::expected<ly::Item, std::string> layer_item_keyed(const KeyedCtx& ctx,
                                                      const vx_animate::Animation& animation,
                                                      const KeyedSource* keyed,
                                                      const ly::Item& item) {
  // Animations are not evaluated here yet: an item with no keys stays as
  // the filter graph draws it.
  if (!keyed) return item;
  const auto [num, den] = ctx.fps;
  const double duration = std::max(item.end_s - item.start_s, 0.0);
  const std::int64_t ticks = nearest(duration * ctx.grid_rate);
  const auto n = std::max<std::int64_t>(
      static_cast<std::int64_t>(std::ceil(duration * static_cast<double>(num) /
                                          static_cast<double>(std::max<std::int64_t>(den, 1)))),
      1);

  std::vector<KeyedFrame> frames;
  frames.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const vx_core::i128 at =
        static_cast<vx_core::i128>(i) * den * ctx.grid_rate / std::max<std::int64_t>(num, 1);
    frames.push_back((*keyed)(at > std::numeric_limits<std::int64_t>::max()
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : static_cast<std::int64_t>(at)));
  }

  double grow = 1;
  for (const KeyedFrame& f : frames)
    grow = std::max(
        {grow, f.geometry.w / std::max(item.w, 1e-9), f.geometry.h / std::max(item.h, 1e-9)});
  const double s = std::clamp(grow, 1.0, 2.0);
  const auto pw = static_cast<std::uint32_t>(std::max<std::int64_t>(nearest(s * item.w), 2));
  const auto ph = static_cast<std::uint32_t>(std::max<std::int64_t>(nearest(s * item.h), 2));

  std::string keys;
  for (const KeyedFrame& f : frames) hash_keyed_frame(f, keys);
  js::Object key{
      {"anim", js::to_value(animation).value_or(js::Value())},
      {"at", js::Array{js::Value(item.x), js::Value(item.y), js::Value(item.w), js::Value(item.h),
                       js::Value(item.rotation_deg), js::Value(item.opacity)}},
      {"cat", js::Value(1)},
      {"files", js::Array{js::Value(source_text(source_path(item.source)))}},
      {"fps", ints(num, den)},
      {"frame", ints(ctx.width, ctx.height)},
      {"input", js::Value(source_form(item.source))},
      {"keys", js::Value(vx_core::digest::blake3_hex({keys}))},
      {"len", ints(ticks, ctx.grid_rate)},
      {"size", ints(pw, ph)},
      {"v", js::Value(1)}};
  if (item.mask) key.emplace("mask", js::Value(item.mask->string()));
  const std::string name = short_key(js::write(js::Value(std::move(key)), js::Layout::Compact));

  const auto reader = ly::picture_args(item, pw, ph, num, den);
  const auto files = ly::graph_files({item});
  const mo::ItemPainter painter(ctx.width, ctx.height);
  const vx_animate::AnimState rest;
  auto drawn = rendered(ctx, name, [&](sc::StdinWriter& to) -> std::optional<std::string> {
    std::optional<mo::Picture> picture;
    GradeCache grades;
    return with_pictures(
        ctx, reader, files, pw, ph, n, "reading an animated item's picture",
        [&](std::int64_t i, std::vector<std::uint8_t>* read) -> std::optional<std::string> {
          const KeyedFrame& f = frames[static_cast<std::size_t>(std::min<std::int64_t>(i, n - 1))];
          if (read && has_effects(f)) {
            std::vector<std::uint8_t> copy = *read;
            apply_style(copy, pw, ph, f, grades);
            picture = mo::image(copy, pw, ph);
          } else if (read) {
            picture = mo::image(*read, pw, ph);
          }
          const auto px =
              picture ? painter.frame(*picture, f.geometry, rest)
                      : std::vector<std::uint8_t>(std::size_t{ctx.width} * ctx.height * 4, 0);
          return write_frame(to, px);
        });
  });
  if (!drawn) return std::unexpected(drawn.error());
  return full_canvas(ctx, *drawn, item.start_s, item.end_s);
}

std::expected<ly::Item, std::string> captions_keyed(
    const KeyedCtx& ctx, const std::vector<std::string>& strip_args, std::uint32_t strip_width,
    std::uint32_t strip_height, const std::vector<mo::ItemGeometry>& geometries, double duration) {
  std::string args;
  for (const auto& a : strip_args)
    args += fmt::format("{}{}", args.empty() ? "" : ", ", js::quote(a));
  std::string fed = fmt::format("captions-keyed 1 [{}] ({}, {}) ({}, {}) ({}, {}) {}", args,
                                strip_width, strip_height, ctx.width, ctx.height, ctx.fps[0],
                                ctx.fps[1], js::format_f64(duration));
  for (const auto& g : geometries) {
    KeyedFrame f;
    f.geometry = g;
    hash_keyed_frame(f, fed);
  }
  const std::string name = "captions-" + short_key(fed);
  const auto n = static_cast<std::int64_t>(geometries.size());
  const mo::ItemPainter painter(ctx.width, ctx.height);
  const vx_animate::AnimState rest;
  auto drawn = rendered(ctx, name, [&](sc::StdinWriter& to) -> std::optional<std::string> {
    std::optional<mo::Picture> strip;
    return with_pictures(
        ctx, strip_args, {}, strip_width, strip_height, n, "drawing the captions",
        [&](std::int64_t i, std::vector<std::uint8_t>* read) -> std::optional<std::string> {
          // A frame the strip did not give is left clear.
          strip = read ? mo::image(*read, strip_width, strip_height) : std::nullopt;
          const auto px =
              strip ? painter.frame(*strip, geometries[static_cast<std::size_t>(i)], rest)
                    : std::vector<std::uint8_t>(std::size_t{ctx.width} * ctx.height * 4, 0);
          return write_frame(to, px);
        });
  });
  if (!drawn) return std::unexpected(drawn.error());
  return full_canvas(ctx, *drawn, 0, duration);
}

std::vector<TimedState> covering_states(const std::vector<TimedState>& states) {
  std::vector<TimedState> out;
  for (const auto& s : states) {
    const auto& st = s.second;
    const bool faded = st.opacity < 1;  // false for NaN
    const bool clipped =
        st.clip && st.clip->open < 1 && st.clip->shape != vx_animate::ClipShape::Rest;
    if (faded || clipped) out.push_back(s);
  }
  return out;
}

std::expected<std::vector<ly::Item>, std::string> main_cover(
    const KeyedCtx& ctx, const std::vector<TimedState>& states) {
  const auto covering = covering_states(states);
  const double step = frame_seconds(ctx);
  std::vector<std::vector<TimedState>> runs;
  for (const auto& s : covering) {
    if (runs.empty() || s.first - runs.back().back().first > 1.5 * step) runs.emplace_back();
    runs.back().push_back(s);
  }
  std::vector<ly::Item> out;
  for (const auto& run : runs) {
    // The states go in as their sorted compact texts, one after the other.
    std::string main;
    for (const auto& [t, state] : run) {
      const auto tree = js::to_value(state);
      main += fmt::format("{}[{},{}]", main.empty() ? "[" : ",", js::format_f64(t),
                          tree ? js::write(*tree, js::Layout::Compact) : "null");
    }
    main += "]";
    const std::string name =
        "cover-" + short_key(fmt::format(R"({{"fps":[{},{}],"frame":[{},{}],"main":{},"v":1}})",
                                         ctx.fps[0], ctx.fps[1], ctx.width, ctx.height, main));
    const mo::MainCover cover(ctx.width, ctx.height);
    auto drawn = rendered(ctx, name, [&](sc::StdinWriter& to) -> std::optional<std::string> {
      for (const auto& s : run)
        if (auto e = write_frame(to, cover.frame(s.second))) return e;
      return std::nullopt;
    });
    if (!drawn) return std::unexpected(drawn.error());
    out.push_back(full_canvas(ctx, *drawn, run.front().first, run.back().first + step));
  }
  return out;
}

void keyed_opacity(const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
                   const std::vector<std::pair<std::int64_t, std::size_t>>& frames,
                   std::vector<TimedState>& states) {
  const auto starts = plan.output_starts();
  const double rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  bool appended = false;
  for (const auto& [p, k] : frames) {
    if (k >= plan.keeps.size() || k >= starts.size()) continue;
    const auto& keep = plan.keeps[k];
    const auto* keyed = layers::clip_keyframes_of(doc, keep.a_in.value, keep.a_out.value);
    if (!keyed || keyed->keyframes.empty() || layers::clip_drawn(keyed->keyframes)) continue;
    const auto track = keyed->keyframes.find("opacity");
    if (track == keyed->keyframes.end()) continue;
    const auto v = vx_animate::keyframes::value_at(
        vx_animate::keyframes::normalized(track->second.keys), p + keep.a_in.value - starts[k]);
    if (!v) continue;
    const double o = std::clamp(*v, 0.0, 1.0);
    if (o >= 1) continue;
    const double t = static_cast<double>(p) / rate;
    const auto same = std::find_if(states.begin(), states.end(), [&](const TimedState& s) {
      return std::abs(s.first - t) < 0.0005;
    });
    if (same != states.end()) {
      same->second.opacity *= o;
    } else {
      vx_animate::AnimState state;
      state.opacity = o;
      states.emplace_back(t, state);
      appended = true;
    }
  }
  if (appended && states.size() > 1)
    std::stable_sort(states.begin(), states.end(),
                     [](const TimedState& a, const TimedState& b) { return a.first < b.first; });
}

}  // namespace vx_jobs::animate
