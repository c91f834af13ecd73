#include "vx_render/layers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <numbers>

#include "vx_core/files.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/placement.hpp"
#include "vx_render/tonemap.hpp"

namespace vx_render::layers {
namespace fs = std::filesystem;

namespace {

std::string six(double v) {
  return fmt::format("{:.6f}", v);
}

// Inputs live one second past the item so the overlay's window ends it.
std::string duration_text(const Item& item) {
  const double d = item.end_s - item.start_s;
  return six((std::isnan(d) ? 0.001 : std::max(d, 0.001)) + 1);
}

std::int64_t whole(double v) {
  return static_cast<std::int64_t>(std::llround(v));
}

std::pair<std::int64_t, std::int64_t> target_size(const Item& item) {
  return {std::max<std::int64_t>(whole(item.w), 2), std::max<std::int64_t>(whole(item.h), 2)};
}

struct Turn {
  bool rotated = false;
  std::string angle;  // radians, 8 decimals
  double radians = 0;
};

Turn turn_of(const Item& item) {
  double a = std::fmod(item.rotation_deg, 360.0);
  if (a < 0) a += 360;
  const double r = item.rotation_deg * std::numbers::pi / 180;
  return {a > 0.000001, fmt::format("{:.8f}", r), r};
}

std::pair<std::int64_t, std::int64_t> rotated_box(std::int64_t w, std::int64_t h, double a) {
  const auto even_up = [](double v) {
    return 2 * static_cast<std::int64_t>(std::ceil(std::ceil(v) / 2));
  };
  const double c = std::abs(std::cos(a));
  const double s = std::abs(std::sin(a));
  return {even_up(static_cast<double>(w) * c + static_cast<double>(h) * s),
          even_up(static_cast<double>(w) * s + static_cast<double>(h) * c)};
}

constexpr const char* kTagged[] = {"fcc",       "gbr",       "bt470bg",   "bt2020c",   "bt2020nc",
                                   "smpte170m", "smpte240m", "bt2020_cl", "bt2020_ncl"};

std::string matrix_tag(const ItemSource& source) {
  const auto* v = std::get_if<VideoSource>(&source);
  if (!v) return "";
  if (v->matrix && std::ranges::find(kTagged, *v->matrix) != std::end(kTagged)) return "";
  return "setparams=colorspace=bt709,format=yuv420p|yuvj420p|yuv422p|yuvj422p|yuv444p|yuvj444p|"
         "yuv420p10le|yuv422p10le|yuv444p10le|yuv420p12le|yuv422p12le|yuv444p12le|yuva420p|"
         "yuva422p|yuva444p|yuva420p10le|yuva422p10le|yuva444p10le|yuva444p12le|nv12|p010le,";
}

std::string in_matrix(const std::optional<std::string>& matrix) {
  if (matrix == "bt470bg" || matrix == "smpte170m") return "bt601";
  if (matrix == "bt2020c" || matrix == "bt2020nc") return "bt2020";
  return "bt709";
}

constexpr const char* kUnscale =
    "colorchannelmixer=rr=1.0039215686:gg=1.0039215686:bb=1.0039215686";

std::string colour_grade(const ItemSource& source) {
  if (const auto* v = std::get_if<VideoSource>(&source); v && v->lut)
    return fmt::format(
        "scale=in_color_matrix={}:in_range=limited:out_range=full,format=gbrpf32le,{},lut3d=file='"
        "{}':interp=tetrahedral,",
        in_matrix(v->matrix), kUnscale, tonemap::filter_arg(*v->lut));
  if (const auto* i = std::get_if<ImageSource>(&source); i && i->lut)
    return fmt::format(
        "format=gbrapf32le,{},lut3d=file='{}':interp=tetrahedral,colorchannelmixer=rr=0.99609375:"
        "gg=0.99609375:bb=0.99609375,",
        kUnscale, tonemap::filter_arg(*i->lut));
  return "";
}

const Glass* card_of(const Item& item) {
  const auto* d = std::get_if<DrawnSource>(&item.source);
  return d && d->glass ? &*d->glass : nullptr;
}

std::string overlay_option(const GroupMode& mode) {
  if (std::holds_alternative<Rgb>(mode)) return ":format=rgb";
  if (std::holds_alternative<Hdr>(mode)) return ":format=yuv420p10";
  return "";
}

std::string mode_tail(const GroupMode& mode) {
  if (std::holds_alternative<Bt709>(mode))
    return ",scale=out_color_matrix=bt709:out_range=limited,format=yuva420p";
  if (const auto* h = std::get_if<Hdr>(&mode))
    return fmt::format(
        ",lut3d=file='{}':interp=tetrahedral,scale=out_color_matrix=bt2020:out_range=limited,"
        "format=yuva420p10le",
        tonemap::filter_arg(h->lut));
  return "";
}

std::string rotate_box_text(const Turn& t, std::int64_t w, std::int64_t h) {
  const auto [bw, bh] = rotated_box(w, h, t.radians);
  return fmt::format(",rotate=a={}:ow={}:oh={}:c=none", t.angle, bw, bh);
}

std::string opacity_text(const Item& item) {
  if (!(item.opacity < 1)) return "";
  return fmt::format(",colorchannelmixer=aa={:.4f}", std::max(item.opacity, 0.0));
}

int hex_pair(std::string_view s) {
  int v = 0;
  for (char c : s) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (d < 0) return 0;
    v = v * 16 + d;
  }
  return v;
}

std::string tint(const Glass& g) {
  std::string c = g.color;
  const auto space = [](unsigned char ch) { return std::isspace(ch) != 0; };
  while (!c.empty() && space(c.front())) c.erase(c.begin());
  while (!c.empty() && space(c.back())) c.pop_back();
  while (!c.empty() && c.front() == '#') c.erase(c.begin());
  int r = 0, gr = 0, b = 0;
  if (c.size() == 6) {
    r = hex_pair(std::string_view(c).substr(0, 2));
    gr = hex_pair(std::string_view(c).substr(2, 2));
    b = hex_pair(std::string_view(c).substr(4, 2));
  }
  return fmt::format("lutrgb=r={}:g={}:b={}:a='val*{:.4f}'", r, gr, b,
                     std::clamp(g.alpha, 0.0, 1.0));
}

std::string zoom_step(const Item& item, const VideoSource& v, const std::string& item_label,
                      const GroupMode& mode, bool rotated) {
  const auto [w, h] = target_size(item);
  std::string a;
  for (char c : item_label)
    if (std::isalnum(static_cast<unsigned char>(c))) a.push_back(c);
  video::Region r;  // the item's own picture by default
  if (!rotated && item.w > 0 && item.h > 0) {
    auto px = static_cast<std::int64_t>(item.x - static_cast<double>(w) / 2);
    auto py = static_cast<std::int64_t>(item.y - static_cast<double>(h) / 2);
    // The overlay lands on even pixels outside RGB; the zoom must match it.
    if (!std::holds_alternative<Rgb>(mode)) px &= ~std::int64_t{1}, py &= ~std::int64_t{1};
    r.x = (item.w / 2 - item.x + static_cast<double>(px)) / item.w;
    r.y = (item.h / 2 - item.y + static_cast<double>(py)) / item.h;
    r.w = static_cast<double>(w) / item.w;
    r.h = static_cast<double>(h) / item.h;
  }
  std::vector<video::ZoomKey> keys;
  double zmax = 1;
  for (const auto& k : v.zoom) {
    keys.push_back({k.t_s, k.zoom, k.focus_x, k.focus_y});
    if (k.zoom > zmax) zmax = k.zoom;
  }
  const std::string name = "v360@z" + a;
  const auto [script, windows] = video::layer_zoom_commands(keys, r, name);
  std::vector<std::string> terms;
  for (const auto& [s, e] : windows)
    terms.push_back(fmt::format("between(t\\,{}\\,{})", six(s), six(e)));
  const auto zw = 2 * static_cast<std::int64_t>(std::ceil(zmax * static_cast<double>(w) / 2));
  const auto zh = 2 * static_cast<std::int64_t>(std::ceil(zmax * static_cast<double>(h) / 2));
  return fmt::format(
      "split[{0}zb][{0}zs];[{0}zb]scale={1}:{2}:flags=lanczos[{0}zp];[{0}zs]scale={3}:{4}:flags="
      "lanczos,sendcmd=c='{5}',{6}=input=flat:output=flat:ih_fov=90:iv_fov=90:h_fov=90:v_fov=90:w="
      "{1}:h={2}:interp=lanczos[{0}zz];[{0}zp][{0}zz]overlay=x=0:y=0:enable='{7}':format=auto",
      a, w, h, zw, zh, script, name, video::balanced_join(terms, '+', "0"));
}

std::string enable_text(const Item& item) {
  return fmt::format("enable='gte(t,{})*lt(t,{})'", six(item.start_s), six(item.end_s));
}

// The item's picture chain and, for a glass card, the card's chain.
std::string item_chain(const Item& item, std::size_t i, std::size_t n, const std::string& label,
                       const GroupMode& mode) {
  const std::string L = fmt::format("{}_i{}", label, i);
  const auto [w, h] = target_size(item);
  const Turn turn = turn_of(item);
  const bool rgb = std::holds_alternative<Rgb>(mode);
  std::string out =
      fmt::format("[{}:v]setpts=PTS-STARTPTS+{}/TB,{}{}format=rgba,", n, six(item.start_s),
                  matrix_tag(item.source), colour_grade(item.source));
  const auto* stacked = std::get_if<StackedSource>(&item.source);
  const auto* vid = std::get_if<VideoSource>(&item.source);
  if (stacked) {
    auto [sw, sh] = std::pair{w, h};
    if (stacked->src_size)
      sw = std::max<std::int64_t>(whole(stacked->src_size->first), 2),
      sh = std::max<std::int64_t>(whole(stacked->src_size->second), 2);
    const std::string scale =
        (sw == w && sh == h) ? "" : fmt::format(",scale={}:{}:flags=lanczos", w, h);
    if (!rgb && stacked->glass) {
      const std::string rot = turn.rotated ? rotate_box_text(turn, w, h) : "";
      const std::string sep = (!scale.empty() || !rot.empty()) ? ",format=rgba," : ",";
      out += fmt::format(
          "split[{0}gs][{0}ms];[{0}ms]crop={1}:{2}:0:{2}{3}{4}{5}alphaextract[{0}m];[{0}gs]", L, sw,
          sh, scale, rot, sep);
    }
    out += fmt::format("crop={}:{}:0:0{}", sw, sh, scale);
  } else if (vid && !vid->zoom.empty()) {
    out += zoom_step(item, *vid, "[" + L, mode, turn.rotated);
  } else {
    out += fmt::format("scale={}:{}:flags=lanczos", w, h);
  }
  const Glass* card = card_of(item);
  if (item.mask) {
    const std::size_t m = n + (card ? 2 : 1);
    out += fmt::format(
        ",format=rgba,split[{0}p1][{0}p2];[{1}:v]scale={2}:{3}:flags=bicubic,format=gray[{0}mm];[{"
        "0}"
        "p1]alphaextract[{0}pa];[{0}pa][{0}mm]blend=all_mode=multiply[{0}na];[{0}p2][{0}na]"
        "alphamerge",
        L, m, w, h);
  }
  if (turn.rotated) {
    if (vid || std::holds_alternative<ImageSource>(item.source))
      out += fmt::format(",rotate=a={0}:ow=rotw({0}):oh=roth({0}):c=none", turn.angle);
    else
      out += rotate_box_text(turn, w, h);
  }
  out += opacity_text(item) + mode_tail(mode) + "[" + L + "];";
  if (card) {
    out += fmt::format("[{}:v]setpts=PTS-STARTPTS+{}/TB,format=rgba,scale={}:{}:flags=lanczos{}{}",
                       n + 1, six(item.start_s), w, h,
                       turn.rotated ? rotate_box_text(turn, w, h) : "", opacity_text(item));
    if (rgb)
      out += fmt::format(",{}{}[{}gt]", tint(*card), mode_tail(mode), L);
    else
      out += fmt::format(
          ",format=rgba,split[{0}g1][{0}g2];[{0}g1]alphaextract[{0}gm];[{0}g2]{1}{2}[{0}gt]", L,
          tint(*card), mode_tail(mode));
    out += ";";
  }
  return out;
}

// The frosted glass behind item i, laid onto its background; returns the new
// background label or nothing when the item has no glass in this mode.
std::optional<std::string> glass_on(const Item& item, std::size_t i, const std::string& label,
                                    const GroupMode& mode, std::uint32_t fw, std::uint32_t fh,
                                    std::string& out) {
  const bool rgb = std::holds_alternative<Rgb>(mode);
  const Glass* card = card_of(item);
  const auto* stacked = std::get_if<StackedSource>(&item.source);
  const bool stacked_glass = stacked && stacked->glass && !rgb;
  if (!card && !stacked_glass) return std::nullopt;
  auto [bw, bh] = target_size(item);
  const Turn turn = turn_of(item);
  if (turn.rotated) std::tie(bw, bh) = rotated_box(bw, bh, turn.radians);
  const auto left = whole(item.x - static_cast<double>(bw) / 2);
  const auto top = whole(item.y - static_cast<double>(bh) / 2);
  std::string crop;
  if (left >= 0 && top >= 0 && left + bw <= fw && top + bh <= fh) {
    crop = fmt::format("crop={}:{}:{}:{}", bw, bh, left, top);
  } else {
    const auto x0 = std::clamp<std::int64_t>(left + bw, 0, fw + bw);
    const auto y0 = std::clamp<std::int64_t>(top + bh, 0, fh + bh);
    crop = fmt::format("pad=iw+{}:ih+{}:{}:{},crop={}:{}:{}:{}", 2 * bw, 2 * bh, bw, bh, bw, bh, x0,
                       y0);
  }
  const std::string opt = overlay_option(mode);
  const std::string en = enable_text(item);
  const std::string at = fmt::format("x={}:y={}:eof_action=pass{}:{}", left, top, opt, en);
  if (card && rgb) {
    out += fmt::format("[{0}_b{1}][{0}_i{1}gt]overlay={2}[{0}_c{1}];", label, i, at);
  } else if (card) {
    out += fmt::format(
        "[{0}_b{1}]split[{0}_p{1}][{0}_q{1}];[{0}_q{1}]{2},gblur=sigma={3:.2f}[{0}_bl{1}];[{0}_bl{"
        "1}][{0}_i{1}gm]alphamerge[{0}_fr{1}];[{0}_p{1}][{0}_fr{1}]overlay={4}[{0}_t{1}];[{0}_t{1}]"
        "[{0}_i{1}gt]overlay={4}[{0}_c{1}];",
        label, i, crop, card->sigma, at);
  } else {
    out += fmt::format(
        "[{0}_b{1}]split[{0}_p{1}][{0}_q{1}];[{0}_q{1}]{2},gblur=sigma={3:.2f},hue=s=1.4[{0}_bl{1}"
        "];[{0}_bl{1}][{0}_i{1}m]alphamerge[{0}_fr{1}];[{0}_p{1}][{0}_fr{1}]overlay={4}[{0}_c{1}];",
        label, i, crop, stacked->glass_sigma, at);
  }
  return fmt::format("{}_c{}", label, i);
}

fs::path with_extension(const fs::path& p, const std::string& ext) {
  fs::path out = p;
  out.replace_extension(ext);
  return out;
}

}  // namespace

std::vector<Item> all_items(const Layers& layers) {
  std::vector<Item> out = layers.under_style;
  out.insert(out.end(), layers.under_captions.begin(), layers.under_captions.end());
  out.insert(out.end(), layers.top.begin(), layers.top.end());
  return out;
}

std::vector<Item> Layers::all() const {
  return all_items(*this);
}

std::size_t inputs(const std::vector<Item>& items) {
  std::size_t n = 0;
  for (const auto& item : items) n += 1 + (item.mask ? 1 : 0) + (card_of(item) ? 1 : 0);
  return n;
}

std::vector<std::string> input_args(const std::vector<Item>& items) {
  std::vector<std::string> a;
  for (const auto& item : items) {
    const std::string d = duration_text(item);
    const auto looped = [&](const fs::path& p) {
      a.insert(a.end(), {"-loop", "1", "-t", d, "-i", p.string()});
    };
    const auto seek = [&](double s) {
      if (s > 0) a.insert(a.end(), {"-ss", six(s)});
    };
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, VideoSource>) {
            a.insert(a.end(), {"-ss", six(s.src_in_s), "-t", d, "-i", s.path.string()});
          } else if constexpr (std::is_same_v<S, ImageSource>) {
            looped(s.path);
          } else if constexpr (std::is_same_v<S, StackedSource>) {
            seek(s.seek_s);
            a.insert(a.end(), {"-i", s.path.string()});
          } else if (s.frames) {
            seek(s.seek_s);
            a.insert(a.end(), {"-f", "concat", "-safe", "0", "-i", s.path.string()});
          } else {
            looped(s.path);
          }
        },
        item.source);
    if (const Glass* card = card_of(item)) looped(card->path);
    if (item.mask) looped(*item.mask);
  }
  return a;
}

std::string group_on(const std::vector<Item>& items, std::size_t first_input,
                     const std::string& label, const GroupMode& mode, std::uint32_t frame_width,
                     std::uint32_t frame_height) {
  if (items.empty()) return "";
  std::string out;
  if (std::holds_alternative<Bt709>(mode))
    out += ",setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv";
  out += fmt::format("[{}_b0];", label);
  std::size_t n = first_input;
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += item_chain(items[i], i, n, label, mode);
    n += 1 + (card_of(items[i]) ? 1 : 0) + (items[i].mask ? 1 : 0);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    std::string background = fmt::format("{}_b{}", label, i);
    if (auto glass = glass_on(item, i, label, mode, frame_width, frame_height, out))
      background = *glass;
    out += fmt::format(
        "[{}][{}_i{}]overlay=x={:.3f}-overlay_w/2:y={:.3f}-overlay_h/2:eof_action=pass{}:{}",
        background, label, i, item.x, item.y, overlay_option(mode), enable_text(item));
    if (i + 1 < items.size()) out += fmt::format("[{}_b{}];", label, i + 1);
  }
  return out;
}

std::string onto_stored(const std::vector<Item>& items, std::size_t first_input,
                        const std::string& stored_label, const std::string& out_label,
                        const Stored& s) {
  const int quarter = ((s.rotation % 180) + 180) % 180;
  const double dw = quarter == 90 ? s.height : s.width;
  const double dh = quarter == 90 ? s.width : s.height;
  const double fw = s.frame_width;
  const double fh = s.frame_height;
  const double scale = std::max(fw / dw, fh / dh);
  const double ax = std::min<std::uint32_t>(s.anchor_x, 1000) / 1000.0;
  const double ay = s.anchor_y ? std::min<std::uint16_t>(*s.anchor_y, 1000) / 1000.0 : 0.5;
  std::string out =
      fmt::format("color=c=black@0:s={}x{}:r={}/{}:d={:.3f},format=rgba", s.frame_width,
                  s.frame_height, s.rate_num, s.rate_den, s.duration + 1);
  out += group_on(items, first_input, "lyc", Rgb{}, s.frame_width, s.frame_height);
  out += fmt::format(",scale={}:{}:flags=lanczos,pad={}:{}:{}:{}:color=black@0", whole(fw / scale),
                     whole(fh / scale), whole(dw), whole(dh), whole(ax * (scale * dw - fw) / scale),
                     whole((scale * dh - fh) * ay / scale));
  switch (((s.rotation % 360) + 360) % 360) {
    case 90:
      out += ",transpose=clock";
      break;
    case 180:
      out += ",hflip,vflip";
      break;
    case 270:
      out += ",transpose=cclock";
      break;
    default:
      break;
  }
  const bool deep = s.pix_fmt.find("10") != std::string::npos ||
                    s.pix_fmt.find("12") != std::string::npos ||
                    s.pix_fmt.find("16") != std::string::npos;
  const std::string layer_format = deep ? "yuva444p10le" : "yuva444p";
  if (s.lut)
    out += fmt::format(
        ",lut3d=file='{}':interp=tetrahedral,scale=out_color_matrix=bt2020:out_range=limited,"
        "format={}",
        tonemap::filter_arg(*s.lut), layer_format);
  else
    out += fmt::format(",scale=out_color_matrix={}:out_range=limited,format={}", s.matrix,
                       layer_format);
  const std::string c = s.pix_fmt.find("444") != std::string::npos   ? "444"
                        : s.pix_fmt.find("422") != std::string::npos ? "422"
                                                                     : "420";
  out += fmt::format(",{}[lyc_top];{}[lyc_top]overlay=x=0:y=0:eof_action=pass:format=yuv{}{}{}",
                     s.setparams, stored_label, c, deep ? "p10" : "", out_label);
  return out;
}

std::vector<fs::path> graph_files(const std::vector<Item>& items) {
  std::vector<fs::path> out;
  for (const auto& item : items) {
    if (const auto* v = std::get_if<VideoSource>(&item.source); v && v->lut) out.push_back(*v->lut);
    if (const auto* i = std::get_if<ImageSource>(&item.source); i && i->lut) out.push_back(*i->lut);
  }
  return out;
}

std::expected<void, RenderError> items_layer(const vx_media::sidecar::Sidecar& runner,
                                             const std::vector<Item>& items, std::int64_t rate_num,
                                             std::int64_t rate_den, const fs::path& output,
                                             std::uint32_t width, std::uint32_t height,
                                             double duration) {
  const std::string graph =
      fmt::format("color=c=black@0:s={}x{}:r={}/{}:d={},format=rgba", width, height, rate_num,
                  rate_den, six(duration)) +
      group_on(items, 0, "pre", Rgb{}, width, height) +
      ",scale=out_color_matrix=bt709:out_range=limited,format=yuva444p10le,setparams=color_"
      "primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv[v]";
  const fs::path graph_file = with_extension(output, "txt");
  if (auto w = vx_core::files::write_atomic(graph_file, graph); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing the layers graph",
                        std::error_code(w.error().code, std::generic_category()), graph_file}));
  const fs::path part = output.string() + ".part.mov";
  std::error_code ec;
  fs::remove(part, ec);
  std::vector<std::string> args{"-v", "error", "-xerror"};
  const auto in = input_args(items);
  args.insert(args.end(), in.begin(), in.end());
  args.insert(args.end(), {"-/filter_complex", graph_file.string(), "-map", "[v]"});
  const auto out = alpha_prores_output(part);
  args.insert(args.end(), out.begin(), out.end());
  vx_media::sidecar::RunOptions o;
  o.stage = "rendering";
  o.path = output;
  o.timeout = std::chrono::seconds(3600);
  o.filter_files = graph_files(items);
  if (auto run = runner.run(vx_media::sidecar::Tool::Ffmpeg, args, std::move(o)); !run)
    return std::unexpected(RenderError(run.error()));
  fs::rename(part, output, ec);
  if (ec)
    return std::unexpected(RenderError(RenderError::Io{"finishing the layers file", ec, output}));
  fs::remove(graph_file, ec);
  return {};
}

std::expected<std::vector<Item>, RenderError> bundle_group(
    const fs::path& work, const vx_media::sidecar::Sidecar& runner, std::int64_t rate_num,
    std::int64_t rate_den, double duration, const Layers& layers, const std::vector<Item>& items,
    const std::string& name) {
  if (items.empty()) return std::vector<Item>{};
  const fs::path file = work / fmt::format("layers_{}.mov", name);
  if (auto r = items_layer(runner, items, rate_num, rate_den, file, layers.width, layers.height,
                           duration);
      !r)
    return std::unexpected(r.error());
  Item item;
  item.source = VideoSource{0, "bt709", std::nullopt, file, {}};
  item.start_s = 0;
  item.end_s = duration;
  item.x = layers.width / 2.0;
  item.y = layers.height / 2.0;
  item.w = layers.width;
  item.h = layers.height;
  return std::vector<Item>{std::move(item)};
}

std::expected<Layers, RenderError> Layers::bundled(const vx_media::sidecar::Sidecar& runner,
                                                   const fs::path& work, std::int64_t rate_num,
                                                   std::int64_t rate_den, double duration) const {
  Layers out = *this;
  if (under_style.size() + under_captions.size() + top.size() < 9) return out;
  for (auto [group, name] :
       {std::pair{&Layers::under_style, "under_style"},
        std::pair{&Layers::under_captions, "under_captions"}, std::pair{&Layers::top, "top"}}) {
    auto b = bundle_group(work, runner, rate_num, rate_den, duration, *this, this->*group, name);
    if (!b) return std::unexpected(b.error());
    out.*group = std::move(*b);
  }
  return out;
}

std::vector<std::string> picture_args(const Item& item, std::uint32_t width, std::uint32_t height,
                                      std::int64_t rate_num, std::int64_t rate_den) {
  Item copy = item;
  if (auto* d = std::get_if<DrawnSource>(&copy.source)) d->glass.reset();
  std::vector<std::string> a{"-nostdin", "-v", "error"};
  const auto in = input_args({copy});
  a.insert(a.end(), in.begin(), in.end());
  std::string prefix;
  if (std::holds_alternative<VideoSource>(copy.source) ||
      std::holds_alternative<ImageSource>(copy.source))
    prefix = matrix_tag(copy.source) + colour_grade(copy.source);
  else if (std::holds_alternative<StackedSource>(copy.source))
    prefix = "crop=iw:ih/2:0:0,";
  const std::string chain = fmt::format(
      "setpts=PTS-STARTPTS,{}format=rgba,scale={}:{}:flags=lanczos,fps={}/{},format=rgba", prefix,
      width, height, rate_num, rate_den);
  if (!copy.mask)
    a.insert(a.end(), {"-map", "0:v:0", "-vf", chain});
  else
    a.insert(
        a.end(),
        {"-map", "[o]", "-filter_complex",
         fmt::format("[0:v]{}[p];[1:v]scale={}:{}:flags=bicubic,format=gray[m];[p]split[p1][p2]"
                     ";[p1]alphaextract[pa];[pa][m]blend=all_mode=multiply[na];[p2][na]"
                     "alphamerge,format=rgba[o]",
                     chain, width, height)});
  const double d = copy.end_s - copy.start_s;
  a.insert(a.end(), {"-t", six(std::isnan(d) ? 0.001 : std::max(d, 0.001)), "-f", "rawvideo",
                     "-pix_fmt", "rgba", "pipe:1"});
  return a;
}

std::vector<std::string> alpha_prores_output(const fs::path& path) {
  return {"-c:v", "prores_ks",   "-profile:v", "4444", "-pix_fmt", "yuva444p10le", "-vendor",
          "apl0", "-alpha_bits", "16",         "-f",   "mov",      path.string()};
}

}  // namespace vx_render::layers
