#include "vx_render/framing.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vx_render::video {

std::string explainer_chain(const std::optional<ExplainerPlace>& place, const OutFrame& frame) {
  if (!place) return "";
  const ExplainerPlace& x = *place;
  const std::string& p = x.progress;
  std::string captions;
  if (x.mid_ass)
    captions = fmt::format(",setparams=colorspace=bt709,subtitles=filename='{}':fontsdir='{}'",
                           filter_path(*x.mid_ass), filter_path(x.fonts));
  const std::string s = fmt::format("(1-{:.4f}*({}))", 1 - x.scale, p);
  const double W = frame.width;
  const double H = frame.height;
  const std::string width =
      fmt::format("2*trunc(({}*{}+{:.3f}*({}))/2)", frame.width, s, x.border * W / 1080, p);
  const std::string height =
      fmt::format("2*trunc(({}*{}+{:.3f}*({}))/2)", frame.height, s, x.border * H / 1080, p);
  const std::string across = std::abs(x.centre_x - 0.5) < 1e-9
                                 ? std::string("(W-w)/2")
                                 : fmt::format("W*(0.5+{:.4f}*({}))-w/2", x.centre_x - 0.5, p);
  double turn = std::fmod(x.rotation, 360.0);
  if (turn < 0) turn += 360;
  const std::string rotation =
      turn > 1e-6
          ? fmt::format(",rotate=a='{:.8f}*({})':ow='hypot(iw,ih)':oh='hypot(iw,ih)':c=0x{}",
                        x.rotation * 0.017453292519943295, p, x.background)
          : "";
  const std::string rise = std::abs(x.rise) < 1e-6 ? "" : fmt::format("+H*{:.4f}*({})", x.rise, p);
  return fmt::format(
      "[xin];[xin]split[xsp][xbg];[xbg]drawbox=c=0x{0}:t=fill[xbk];[xsp]scale=w='{1}':h='{2}':eval="
      "frame:flags=bicubic{3}[xsc];[xbk][xsc]overlay=x='{4}':y='H*(0.5+{5:.4f}*({6}))-h/2{7}':eval="
      "frame[xa];[2:v]format=rgba,setpts=PTS-STARTPTS+{8:.6f}/TB[xsl];[xa][xsl]overlay=0:0:eof_"
      "action=pass:format=auto{9}",
      x.background, width, height, rotation, across, x.centre_y - 0.5, p, rise, x.layer_offset,
      captions);
}

std::string shape_mask(const std::string& shape, std::uint64_t width, std::uint64_t height,
                       double radius) {
  std::string out = fmt::format("P5\n{} {}\n255\n", width, height);
  if (width == 0 || height == 0) return out;
  const double w = double(width);
  const double h = double(height);
  const double hw = w / 2;
  const double hh = h / 2;
  const double m = std::min(hw, hh);
  const double r = std::isnan(radius) ? m : std::clamp(radius, 0.0, m);
  out.reserve(out.size() + width * height);
  for (std::uint64_t i = 0; i < height; ++i) {
    const double y = double(i) + 0.5;
    for (std::uint64_t j = 0; j < width; ++j) {
      const double x = double(j) + 0.5;
      double d = 0;
      if (shape == "circle") {
        d = m * (std::sqrt(std::pow((x - hw) / hw, 2) + std::pow((y - hh) / hh, 2)) - 1);
      } else if (shape == "arch") {
        d = y < hw ? std::hypot(x - hw, y - hw) - hw : std::max({-x, x - w, y - h});
      } else {
        const double qx = std::abs(x - hw) - (hw - r);
        const double qy = std::abs(y - hh) - (hh - r);
        d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
      }
      const double v = std::round(std::clamp(0.5 - d, 0.0, 1.0) * 255.0);
      out.push_back(static_cast<char>(static_cast<unsigned char>(std::min(v, 255.0))));
    }
  }
  return out;
}

}  // namespace vx_render::video
