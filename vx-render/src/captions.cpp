#include "vx_render/captions.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vx_render/filters.hpp"

namespace vx_render::video {
namespace {

std::int64_t caption_side(std::int64_t size) {
  return size < 3 ? 2 : size;
}

// Half away from zero, as std::round does, into an integer.
std::int64_t caption_round(double v) {
  return static_cast<std::int64_t>(std::round(v));
}

std::int64_t caption_even(double v) {
  return std::max<std::int64_t>(2 * caption_round(v / 2), 2);
}

}  // namespace

std::string subtitles_filter(const Subtitles& s, const std::string& prefix) {
  return fmt::format("{}subtitles=filename='{}':fontsdir='{}'", prefix, filter_path(s.ass),
                     filter_path(s.fonts));
}

std::string behind_captions(const Subtitles& s, const std::string& tail) {
  if (!s.behind_ass) return "," + tail;
  const std::string d = fmt::format("{}.{:03}", s.duration_ms / 1000, s.duration_ms % 1000);
  return fmt::format(
      ",format=yuv420p,split[bh_a][bh_b];[bh_a]setparams=colorspace=bt709,subtitles=filename='{0}':"
      "fontsdir='{1}'[bh_w];movie=filename='{2}',format=gray,trim=end={3},setpts=PTS-STARTPTS[bh_"
      "m];[bh_b]trim=end={3},setpts=PTS-STARTPTS[bh_p0];[bh_p0][bh_m]alphamerge[bh_p];[bh_w][bh_"
      "p]overlay=x=0:y=0:eof_action=pass:format=yuv420,{4}",
      filter_path(*s.behind_ass), filter_path(s.fonts), filter_path(s.matte), d, tail);
}

std::string caption_pictures(const std::string& head, const std::vector<CaptionImage>& pictures,
                             const std::string& tag) {
  std::string out = head;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto& p = pictures[i];
    out += fmt::format(
        "[cp_{0}c{1}];movie=filename='{2}',scale={3}:{3}:flags=lanczos,format=rgba[cp_{0}i{1}];[cp_"
        "{0}c{1}][cp_{0}i{1}]overlay=x={4}:y={5}:format=rgb:enable='between(t,{6:.4f},{7:.4f})'",
        tag, i, filter_path(p.path), caption_side(p.size), p.x, p.y, p.start, p.end);
  }
  return out;
}

std::string caption_strip(const Subtitles& s, const std::string& prefix) {
  const std::string k = caption_pictures(subtitles_filter(s, ""), s.pictures, "k");
  const std::string w = caption_pictures(subtitles_filter(s, ""), s.pictures, "w");
  return fmt::format(
      "{0}format=rgb24,split[cp_k][cp_w];[cp_k]drawbox=c=black:t=fill,{1}[cp_B];[cp_w]drawbox=c="
      "white:t=fill,{2}[cp_W];[cp_B]split[cp_B1][cp_B2];[cp_W]extractplanes=g[cp_Wg];[cp_B1]"
      "extractplanes=g[cp_Bg];[cp_Wg][cp_Bg]blend=all_expr='255-(A-B)'[cp_al];[cp_B2][cp_al]"
      "alphamerge,setparams=alpha_mode=premultiplied,unpremultiply=inplace=1",
      prefix, k, w);
}

std::string Subtitles::chain() const {
  const std::string looked = look ? look->chain() : "";
  if (placement == CaptionPlacement::InPlace) {
    const std::string burned = subtitles_filter(*this, "setparams=colorspace=bt709,");
    std::string pics;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const auto& p = pictures[i];
      pics += fmt::format(
          "[im_c{0}];movie=filename='{1}',scale={2}:{2}:flags=lanczos,format=rgba[im_p{0}];[im_c{"
          "0}][im_p{0}]overlay=x={3}:y={4}:format=auto:enable='between(t,{5:.4f},{6:.4f})'",
          i, filter_path(p.path), caption_side(p.size), p.x, p.y, p.start, p.end);
    }
    return looked + behind_captions(*this, burned) + pics;
  }
  const std::int64_t gw = caption_even(crop_width * scale);
  const std::int64_t gh = caption_even(crop_height * scale);
  std::int64_t ow = gw, oh = gh;
  std::string rotate;
  const double reduced = std::fmod(std::fmod(rotation, 360.0) + 360.0, 360.0);
  if (reduced > 1e-6) {
    const double a = rotation * 0.017453292519943295;
    ow = caption_even(std::abs(gw * std::cos(a)) + std::abs(gh * std::sin(a)) + 1);
    oh = caption_even(std::abs(gw * std::sin(a)) + std::abs(gh * std::cos(a)) + 1);
    rotate = fmt::format(",rotate=a={:.8f}:ow={}:oh={}:c=none", a, ow, oh);
  }
  const std::string q = behind_ass ? behind_captions(*this, "null") : "";
  if (placement == CaptionPlacement::NotDrawn) return looked + q;
  return looked + fmt::format(
                      "{},split[cp_a][cp_b];{},crop={}:{}:{}:{},scale={}:{}:flags=lanczos{}[cp_l];["
                      "cp_a][cp_l]"
                      "overlay=x={}:y={}:format=auto",
                      q, caption_strip(*this, "[cp_b]"), caption_round(crop_width),
                      caption_round(crop_height), caption_round(crop_x), caption_round(crop_y), gw,
                      gh, rotate, caption_round(centre_x - double(ow) / 2),
                      caption_round(centre_y - double(oh) / 2));
}

std::vector<std::filesystem::path> Subtitles::files() const {
  std::vector<std::filesystem::path> out{ass, fonts};
  if (behind_ass) {
    out.push_back(*behind_ass);
    out.push_back(matte);
  }
  for (const auto& p : pictures) out.push_back(p.path);
  if (look) {
    auto more = look->files();
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace vx_render::video
