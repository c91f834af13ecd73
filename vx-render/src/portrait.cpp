#include "vx_render/portrait.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vx_render/filters.hpp"
#include "vx_render/orientation.hpp"
#include "vx_render/request.hpp"

namespace vx_render::video {
namespace {

namespace fs = std::filesystem;

// The chain without its trailing commas, and what joins it to the next filter.
std::pair<std::string, std::string> portrait_joint(std::string chain) {
  while (!chain.empty() && chain.back() == ',') chain.pop_back();
  const bool label = !chain.empty() && chain.back() == ']';
  return {std::move(chain), label ? "" : ","};
}

std::uint32_t portrait_reduced(std::uint32_t side, std::uint32_t c) {
  const auto r = static_cast<std::uint32_t>(2 * std::round(double(side) / double(c) / 2.0));
  return r < 4 ? 2 : r;
}

}  // namespace

double Portrait::sigma_for(double strength) {
  return 0.004 + 0.026 * std::clamp(strength, 0.0, 1.0);
}

PortraitAt PortraitAt::stored(const VideoInfo& video) {
  const std::string p = video.pix_fmt.value_or("yuv420p");
  const bool deep = p.find("10") != std::string::npos || p.find("12") != std::string::npos ||
                    p.find("16") != std::string::npos || p.rfind("p01", 0) == 0;
  PortraitAt at;
  if (p.find("444") != std::string::npos || p.rfind("gbr", 0) == 0 || p.rfind("rgb", 0) == 0) {
    at.pix_fmt = deep ? "yuv444p10le" : "yuv444p";
    at.overlay_format = deep ? "yuv444p10" : "yuv444";
  } else if (p.find("422") != std::string::npos) {
    at.pix_fmt = deep ? "yuv422p10le" : "yuv422p";
    at.overlay_format = deep ? "yuv422p10" : "yuv422";
  } else {
    at.pix_fmt = deep ? "yuv420p10le" : "yuv420p";
    at.overlay_format = deep ? "yuv420p10" : "yuv420";
  }
  switch (video.rotation_deg) {
    case 90:
      at.orientation = ",transpose=clock";
      break;
    case 180:
      at.orientation = ",hflip,vflip";
      break;
    case 270:
      at.orientation = ",transpose=cclock";
      break;
    default:
      break;
  }
  at.width = video.width;
  at.height = video.height;
  return at;
}

std::string with_portrait(const std::string& chain, const Portrait& portrait,
                          const PortraitAt& at) {
  const auto [head, joint] = portrait_joint(chain);
  const double s = std::min(at.width, at.height);
  const auto c = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::floor(s / 540.0)), 1);
  const double per = s / double(c);
  std::string blur;
  if (!portrait.blur_keys.empty()) {
    std::string commands;
    for (const auto& [t, v] : portrait.blur_keys) {
      if (!commands.empty()) commands += ' ';
      commands += fmt::format("{:.6f} [enter] gblur@pt sigma {:.3f};",
                              std::max(t - at.mask_seek - 0.0005, 0.0), std::max(v * per, 0.5));
    }
    blur = fmt::format("sendcmd=c='{}',gblur@pt=sigma={:.2f}:steps=3", commands,
                       std::max(portrait.blur_keys.front().second * per, 0.5));
  } else {
    blur = fmt::format("gblur=sigma={:.2f}:steps=3", std::max(portrait.blur * per, 0.5));
  }
  const double e = std::max(portrait.edge * 540.0, 0.5);
  return fmt::format(
      "{head}{joint}format={pix},split[pt_a][pt_b];[pt_b]scale={rw}:{rh}:flags=area,{blur},scale={"
      "w}"
      ":{h}:flags=bicubic[pt_bl];movie=filename='{mask}':seek_point={seek:.6f}{reset},setpts=PTS-0."
      "5/FRAME_RATE/TB,format=gray{extra},gblur=sigma={e:.2f},scale={w}:{h}:flags=bicubic[pt_m];["
      "pt_a][pt_m]alphamerge[pt_s];[pt_bl][pt_s]overlay=x=0:y=0:format={over}:eof_action=pass,"
      "format={pix}[pt_out];[pt_out]",
      fmt::arg("head", head), fmt::arg("joint", joint), fmt::arg("pix", at.pix_fmt),
      fmt::arg("rw", portrait_reduced(at.width, c)), fmt::arg("rh", portrait_reduced(at.height, c)),
      fmt::arg("blur", blur), fmt::arg("w", at.width), fmt::arg("h", at.height),
      fmt::arg("mask", filter_path(portrait.mask)), fmt::arg("seek", at.mask_seek),
      fmt::arg("reset", at.reset_pts ? ",setpts=PTS-STARTPTS" : ""), fmt::arg("extra", at.extra),
      fmt::arg("e", e), fmt::arg("over", at.overlay_format));
}

std::expected<void, RenderError> portrait_still(const vx_media::sidecar::Sidecar& tools,
                                                const MediaInfo& media, std::int64_t pts,
                                                const std::optional<Portrait>& portrait,
                                                const fs::path& output, double mask_time,
                                                const ToneMapping& tone) {
  if (!media.video)
    return std::unexpected(RenderError(RenderError::File{media.path, "this file has no video"}));
  const VideoInfo& v = *media.video;
  std::vector<std::string> ignored;
  auto oriented = orientation_chain(v, hdr_class(v) != HdrClass::Sdr, false, true, ignored, tone);
  if (!oriented) return std::unexpected(oriented.error());
  std::string chain = oriented->chain;
  if (const auto at = chain.find("[cat]"); at != std::string::npos)
    chain.replace(at, 5, "[0:v]setpts=PTS-STARTPTS,");
  std::vector<fs::path> files;
  if (portrait) {
    const bool swapped = ((v.rotation_deg % 180) + 180) % 180 == 90;
    PortraitAt at;
    at.width = swapped ? v.height : v.width;
    at.height = swapped ? v.width : v.height;
    at.mask_seek = mask_time;
    at.reset_pts = true;
    chain = with_portrait(chain, *portrait, at);
    files.push_back(portrait->mask);
  }
  const auto [head, joint] = portrait_joint(chain);
  const std::string graph =
      head + joint + "scale=w='if(gt(iw,ih),-2,min(iw,1080))':h='if(gt(iw,ih),min(ih,1080),-2)'" +
      oriented->scale_options +
      ",format=yuv420p,setsar=1,setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:"
      "range=tv[v]";
  const auto tb = v.time_base.get();
  const double seek =
      std::max(double(pts - v.start_pts) * double(tb.num()) / double(tb.den()), 0.0);
  fs::path part = output;
  part += ".part.png";
  std::error_code ec;
  fs::remove(part, ec);
  vx_media::sidecar::RunOptions options;
  options.stage = "drawing a portrait frame";
  options.path = output;
  options.timeout = std::chrono::seconds(60);
  options.filter_files = std::move(files);
  auto run = tools.run_streaming(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-nostdin", "-v", "error", "-noautorotate", "-ss", fmt::format("{:.6f}", seek), "-i",
       media.path.string(), "-filter_complex", graph, "-map", "[v]", "-frames:v", "1", "-f",
       "image2", "-c:v", "png", part.string()},
      std::move(options), [](std::string_view) -> std::expected<void, std::string> { return {}; });
  if (!run) return std::unexpected(RenderError(std::move(run.error())));
  fs::rename(part, output, ec);
  if (ec)
    return std::unexpected(
        RenderError(RenderError::Io{"finishing the portrait frame", ec, output}));
  return {};
}

}  // namespace vx_render::video
