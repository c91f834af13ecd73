#include "vx_render/encoder.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vx_render::video {
namespace {

using EncoderArgs = std::vector<std::string>;

const EncoderArgs kEncoderBt709Tags = {"-color_primaries", "bt709", "-color_trc",   "bt709",
                                       "-colorspace",      "bt709", "-color_range", "tv"};

EncoderArgs encoder_with_tags(EncoderArgs args, const EncoderArgs& tags) {
  args.insert(args.end(), tags.begin(), tags.end());
  return args;
}

struct EncoderPixelFacts {
  bool four_two_zero, full_chroma, deep;
};

EncoderPixelFacts encoder_pixel_facts(const std::string& f) {
  auto starts = [&](std::initializer_list<std::string_view> p) {
    return std::any_of(p.begin(), p.end(), [&](std::string_view s) { return f.starts_with(s); });
  };
  auto has = [&](std::initializer_list<std::string_view> p) {
    return std::any_of(p.begin(), p.end(),
                       [&](std::string_view s) { return f.find(s) != std::string::npos; });
  };
  return {starts({"yuv420", "yuvj420", "nv12", "p010"}),
          starts({"yuva", "rgb", "gbr"}) || has({"444"}), has({"10", "12", "p016"})};
}

double encoder_frame_rate(const VideoInfo& v) {
  return v.avg_frame_rate ? double(v.avg_frame_rate->num()) / double(v.avg_frame_rate->den())
                          : 30.0;
}

Encoder encoder_prores(std::uint8_t profile, const VideoInfo& v) {
  auto [args, label, bpp] = prores_args(profile);
  const double bits = double(v.width) * double(v.height) * encoder_frame_rate(v) * bpp;
  return {std::move(args), std::move(label), bits * 0.125,
          profile >= 4 ? "yuva444p10le" : "yuv422p10le"};
}

std::uint64_t encoder_target_bits(double source_bits) {
  const double b = 1.5 * source_bits;
  return b > 0 ? static_cast<std::uint64_t>(b) : 0;
}

}  // namespace

std::tuple<std::vector<std::string>, std::string, double> prores_args(std::uint8_t profile) {
  return {{"-c:v", "prores_ks", "-profile:v", std::to_string(profile), "-vendor", "apl0",
           "-pix_fmt", profile <= 3 ? "yuv422p10le" : "yuva444p10le"},
          fmt::format("prores_ks profile {}", profile),
          profile <= 3 ? 3.6 : 5.3};
}

std::vector<std::string> source_color_args(const VideoInfo& video) {
  EncoderArgs out;
  const std::pair<const char*, const std::optional<std::string>*> tags[] = {
      {"-color_primaries", &video.color.primaries},
      {"-color_trc", &video.color.transfer},
      {"-colorspace", &video.color.matrix},
      {"-color_range", &video.color.range}};
  for (const auto& [flag, value] : tags)
    if (*value) out.insert(out.end(), {flag, **value});
  return out;
}

RenderError chroma_error(const std::filesystem::path& path, const std::string& message) {
  return RenderError::File{
      path, message + " Export ProRes (mode I) instead: it keeps 10-bit 4:2:2 or 4:4:4."};
}

std::expected<Encoder, RenderError> encoder(std::uint32_t choice, const VideoInfo& video,
                                            const MediaInfo& media, double duration) {
  const bool hevc = (choice >> 16) & 1;
  const unsigned kind = choice >> 24;
  const std::string pix_fmt = video.pix_fmt.value_or("yuv420p");
  const EncoderPixelFacts px = encoder_pixel_facts(pix_fmt);
  constexpr double kSocialBits = 24'000'000;

  if ((kind == 0 || kind == 1) && !hevc)
    return Encoder{
        encoder_with_tags({"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt", "yuv420p",
                           "-b:v", "16M", "-maxrate", "24M", "-bufsize", "32M"},
                          kEncoderBt709Tags),
        "h264 1080\u00d71920 16 Mb/s", kSocialBits * 0.125, "yuv420p"};
  if (kind == 0)
    return Encoder{encoder_with_tags({"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v",
                                      "main", "-pix_fmt", "yuv420p", "-b:v", "10M", "-maxrate",
                                      "15M", "-bufsize", "20M", "-allow_sw", "1"},
                                     kEncoderBt709Tags),
                   "hevc 1080\u00d71920 10 Mb/s", kSocialBits * 0.125, "yuv420p"};
  if (kind == 1)
    return Encoder{encoder_with_tags({"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v",
                                      "main10", "-pix_fmt", "p010le", "-b:v", "12M", "-maxrate",
                                      "18M", "-bufsize", "24M", "-allow_sw", "1"},
                                     source_color_args(video)),
                   "hevc 1080\u00d71920 10-bit HDR 12 Mb/s", kSocialBits * 0.125, "yuv420p10le"};
  if (kind == 2) return encoder_prores(px.full_chroma ? 4 : 3, video);

  if (kind == 5) {
    const double w = std::max(video.width, 1u), h = std::max(video.height, 1u);
    const double s = std::min(1080.0 / std::min(w, h), 1.0);
    const double pixels = s * s * w * h;
    const double rate = std::clamp(encoder_frame_rate(video), 1.0, 120.0);
    const double bps = std::clamp(pixels * rate * 0.1, 4'000'000.0, 16'000'000.0);
    const std::string kbps = fmt::format("{}k", std::round(bps / 1000));
    return Encoder{encoder_with_tags({"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt",
                                      "yuv420p", "-b:v", kbps, "-bf", "0", "-g", "15"},
                                     kEncoderBt709Tags),
                   fmt::format("h264 1080p preview {}b/s", kbps), 4'500'000 * 0.125, "yuv420p"};
  }

  // Source codec.
  const double source_bits = video.bit_rate
                                 ? double(*video.bit_rate)
                                 : double(media.size) * 8 / std::max(duration, 1.0) * 0.9;
  const std::string& codec = video.codec;
  if (codec == "prores") {
    const std::string profile = video.profile.value_or("");
    const std::uint8_t p = profile == "Proxy"                        ? 0
                           : profile == "LT"                         ? 1
                           : profile == "Standard"                   ? 2
                           : profile == "4444"                       ? 4
                           : profile == "4444 XQ" || profile == "XQ" ? 5
                                                                     : 3;
    return encoder_prores(p, video);
  }
  if (codec != "hevc" && codec != "h264")
    return std::unexpected(RenderError::File{
        media.path,
        fmt::format("mode H re-encodes in the source codec, which supports H.264, HEVC and ProRes "
                    "sources here; this file is {}. Export ProRes (mode I) instead.",
                    codec)});
  if (!px.four_two_zero || pix_fmt.find("12") != std::string::npos)
    return std::unexpected(chroma_error(
        media.path, fmt::format("This {} source is {}; the hardware encoder can't keep that chroma "
                                "or bit depth.",
                                codec, pix_fmt)));
  const std::uint64_t b = encoder_target_bits(source_bits);
  if (codec == "hevc")
    return Encoder{
        {"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-profile:v", px.deep ? "main10" : "main",
         "-pix_fmt", px.deep ? "p010le" : "nv12", "-b:v", std::to_string(b), "-allow_sw", "1"},
        fmt::format("hevc_videotoolbox {} kb/s", b / 1000),
        1.5 * source_bits * 0.125,
        px.deep ? "yuv420p10le" : "yuv420p"};
  if (px.deep)
    return std::unexpected(chroma_error(
        media.path, fmt::format("This H.264 source is 10-bit ({}); the hardware H.264 encoder is "
                                "8-bit only.",
                                pix_fmt)));
  return Encoder{{"-c:v", "h264_videotoolbox", "-profile:v", "high", "-pix_fmt", "nv12", "-b:v",
                  std::to_string(b), "-allow_sw", "1"},
                 fmt::format("h264_videotoolbox {} kb/s", b / 1000),
                 1.5 * source_bits * 0.125,
                 "yuv420p"};
}

}  // namespace vx_render::video
