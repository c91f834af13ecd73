#include "probe/media_info.hpp"

#include <limits>

#include <fmt/format.h>

#include "text.hpp"
#include "vx_core/error.hpp"
#include "vx_media/probe.hpp"

namespace vx_media::probe {
namespace {

using vx_core::rational::Rational;
using vx_core::schema::media::AudioInfo;
using vx_core::schema::media::ColorInfo;
using vx_core::schema::media::Hdr;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;
using vx_core::time::FrameRate;
using vx_core::time::SampleRate;
using vx_core::time::TimeBase;

constexpr std::string_view kStage = "probing";

MediaError parse_error(const std::filesystem::path& path, std::string_view what,
                       std::string detail) {
  return MediaError::Parse{std::string(kStage), path, what, std::move(detail)};
}

std::optional<Rational> frame_rate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto r = Rational::parse(*text);
  if (!r) return std::nullopt;
  auto rate = FrameRate::make(*r);
  if (!rate) return std::nullopt;
  return rate->get();
}

std::optional<std::string> known(const std::optional<std::string>& text) {
  if (!text || *text == "unknown") return std::nullopt;
  return text;
}

bool attached_picture(const RawStream& s) {
  return s.disposition && s.disposition->attached_pic != 0;
}

Hdr hdr_kind(const RawStream& s, const ColorInfo& color) {
  for (const auto& side : s.side_data_list)
    if (side.side_data_type && side.side_data_type->find("DOVI") != std::string::npos)
      return Hdr::DolbyVision;
  if (color.transfer == "arib-std-b67") return Hdr::Hlg;
  if (color.transfer == "smpte2084") return Hdr::Pq;
  return Hdr::Sdr;
}

std::int32_t rotation_deg(const RawStream& s) {
  std::optional<std::int64_t> rotation;
  for (const auto& side : s.side_data_list) {
    if (!side.rotation) continue;
    const auto& n = *side.rotation;
    if (n.kind == RawNumber::Kind::NegInt) {
      rotation = n.neg;
    } else if (n.kind == RawNumber::Kind::PosInt &&
               n.pos <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      rotation = static_cast<std::int64_t>(n.pos);
    }
    if (rotation) break;
  }
  if (!rotation && s.tags && s.tags->rotate)
    rotation = text::parse_i64(*s.tags->rotate).value_or(0);
  std::int64_t r = rotation.value_or(0) % 360;
  return static_cast<std::int32_t>(r < 0 ? r + 360 : r);
}

std::expected<VideoInfo, MediaError> video_info(const RawStream& s,
                                                const std::filesystem::path& path) {
  VideoInfo v;
  v.index = s.index;
  v.codec = s.codec_name.value_or("");
  v.profile = s.profile;
  if (s.level && *s.level != -99) v.level = s.level;
  v.pix_fmt = s.pix_fmt;
  v.width = s.width.value_or(0);
  v.height = s.height.value_or(0);
  auto tb = stream_time_base(s, path);
  if (!tb) return std::unexpected(std::move(tb.error()));
  v.time_base = *tb;
  v.avg_frame_rate = frame_rate(s.avg_frame_rate);
  v.r_frame_rate = frame_rate(s.r_frame_rate);
  v.is_vfr = v.avg_frame_rate && v.r_frame_rate && *v.avg_frame_rate != *v.r_frame_rate;
  v.start_pts = s.start_pts.value_or(0);
  v.duration_ts = s.duration_ts;
  if (s.nb_frames) v.nb_frames = text::parse_u64(*s.nb_frames);
  v.rotation_deg = rotation_deg(s);
  v.color = {known(s.color_primaries), known(s.color_transfer), known(s.color_space),
             known(s.color_range)};
  v.hdr = hdr_kind(s, v.color);
  if (s.bit_rate) v.bit_rate = text::parse_u64(*s.bit_rate);
  return v;
}

}  // namespace

std::expected<TimeBase, MediaError> stream_time_base(const RawStream& s,
                                                     const std::filesystem::path& path) {
  if (!s.time_base)
    return std::unexpected(
        parse_error(path, "time_base", fmt::format("stream {} has none", s.index)));
  auto r = Rational::parse(*s.time_base);
  auto tb = r ? TimeBase::make(*r) : std::unexpected(r.error());
  if (!tb)
    return std::unexpected(parse_error(
        path, "time_base", fmt::format("stream {}: {}", s.index, tb.error().message())));
  return *tb;
}

std::expected<AudioInfo, MediaError> audio_info(const RawStream& s,
                                                const std::filesystem::path& path) {
  std::optional<SampleRate> rate;
  if (s.sample_rate)
    if (auto hz = text::parse_u32(*s.sample_rate))
      if (auto made = SampleRate::make(*hz)) rate = *made;
  if (!rate) {
    std::string shown =
        s.sample_rate ? fmt::format("Some({})",
                                    vx_core::error::quoted(vx_core::error::clipped(*s.sample_rate)))
                      : "None";
    return std::unexpected(
        parse_error(path, "sample_rate", fmt::format("audio stream {}: {}", s.index, shown)));
  }
  AudioInfo a;
  a.index = s.index;
  a.codec = s.codec_name.value_or("");
  a.sample_rate = *rate;
  a.channels = s.channels.value_or(0);
  a.layout = s.channel_layout;
  a.start_pts = s.start_pts.value_or(0);
  auto tb = stream_time_base(s, path);
  if (!tb) return std::unexpected(std::move(tb.error()));
  a.time_base = *tb;
  if (s.duration_ts)
    a.duration_ts = s.duration_ts;
  else if (s.tags && s.tags->duration)
    a.duration_ts = hms_to_ticks(*s.tags->duration, *tb);
  return a;
}

std::expected<MediaInfo, MediaError> media_info_from(const RawProbe& raw,
                                                     const std::filesystem::path& path,
                                                     std::uint64_t size, std::string blake3) {
  if (!raw.format)
    return std::unexpected(
        parse_error(path, "ffprobe JSON", "no `format` section; is this a media file?"));
  MediaInfo m;
  m.path = path;
  m.blake3 = std::move(blake3);
  m.size = size;
  m.container = raw.format->format_name;
  m.duration_time_base = *TimeBase::from_parts(1, 1000000);
  if (const auto& d = raw.format->duration; d && *d != "N/A") {
    m.duration_pts = decimal_to_ticks(*d, m.duration_time_base);
    if (!m.duration_pts)
      return std::unexpected(parse_error(path, "format.duration",
                                         vx_core::error::quoted(vx_core::error::clipped(*d))));
  }
  for (const auto& s : raw.streams) {
    if (s.codec_type == "video" && !attached_picture(s)) {
      auto v = video_info(s, path);
      if (!v) return std::unexpected(std::move(v.error()));
      m.video = std::move(*v);
      break;
    }
  }
  for (const auto& s : raw.streams) {
    if (s.codec_type != "audio") continue;
    auto a = audio_info(s, path);
    if (!a) return std::unexpected(std::move(a.error()));
    m.audio.push_back(std::move(*a));
  }
  if (!m.video && m.audio.empty())
    return std::unexpected(parse_error(path, "streams", "no audio or video stream found"));
  return m;
}

}  // namespace vx_media::probe
