#include "vx_core/schema/media_json.hpp"

#include <expected>
#include <string>

#include "vx_core/time_json.hpp"

namespace vx_core::schema::media {
namespace {
// The stream's frame rates are kept as rationals, but read as frame rates:
// a rate that is not positive fails the read with the frame rate's own text.
struct as_frame_rate {};
}  // namespace
}  // namespace vx_core::schema::media

namespace vx_core::record {
template <>
struct KindFor<rational::Rational, schema::media::as_frame_rate> {
  static const Kind& get() {
    static const Kind k = converted<rational::Rational, std::string>(
        [](const rational::Rational& r) { return r.to_string(); },
        [](std::string text) -> std::expected<rational::Rational, std::string> {
          auto r = rational::Rational::parse(text);
          if (!r) return std::unexpected(r.error().message());
          auto rate = time::FrameRate::make(*r);
          if (!rate) return std::unexpected(rate.error().message());
          return rate->get();
        });
    return k;
  }
};
}  // namespace vx_core::record

namespace vx_core::schema::media {
using namespace record;

const Kind& describe(Of<Hdr>) {
  static const Kind k = enumeration<Hdr>(
      "Hdr",
      {{"sdr", Hdr::Sdr}, {"hlg", Hdr::Hlg}, {"pq", Hdr::Pq}, {"dolby_vision", Hdr::DolbyVision}});
  return k;
}

const Kind& describe(Of<ColorInfo>) {
  static const Kind k = record<ColorInfo>("ColorInfo", unknown::reject,
                                          {
                                              optional("primaries", &ColorInfo::primaries),
                                              optional("transfer", &ColorInfo::transfer),
                                              optional("matrix", &ColorInfo::matrix),
                                              optional("range", &ColorInfo::range),
                                          });
  return k;
}

const Kind& describe(Of<FrameIndexRef>) {
  static const Kind k = record<FrameIndexRef>("FrameIndexRef", unknown::reject,
                                              {
                                                  required("path", &FrameIndexRef::path),
                                                  required("frames", &FrameIndexRef::frames),
                                                  required("keyframes", &FrameIndexRef::keyframes),
                                              });
  return k;
}

const Kind& describe(Of<VideoInfo>) {
  static const Kind k =
      record<VideoInfo>("VideoInfo", unknown::reject,
                        {
                            required("index", &VideoInfo::index),
                            required("codec", &VideoInfo::codec),
                            optional("profile", &VideoInfo::profile),
                            optional("level", &VideoInfo::level),
                            optional("pix_fmt", &VideoInfo::pix_fmt),
                            required("width", &VideoInfo::width),
                            required("height", &VideoInfo::height),
                            required("time_base", &VideoInfo::time_base),
                            optional<as_frame_rate>("avg_frame_rate", &VideoInfo::avg_frame_rate),
                            optional<as_frame_rate>("r_frame_rate", &VideoInfo::r_frame_rate),
                            required("is_vfr", &VideoInfo::is_vfr),
                            required("start_pts", &VideoInfo::start_pts),
                            optional("duration_ts", &VideoInfo::duration_ts),
                            optional("nb_frames", &VideoInfo::nb_frames),
                            required("rotation_deg", &VideoInfo::rotation_deg),
                            required("color", &VideoInfo::color),
                            required("hdr", &VideoInfo::hdr),
                            optional("bit_rate", &VideoInfo::bit_rate),
                            optional("frame_pts_index", &VideoInfo::frame_pts_index),
                        });
  return k;
}

const Kind& describe(Of<AudioInfo>) {
  static const Kind k =
      record<AudioInfo>("AudioInfo", unknown::reject,
                        {
                            required("index", &AudioInfo::index),
                            required("codec", &AudioInfo::codec),
                            required("sample_rate", &AudioInfo::sample_rate),
                            required("channels", &AudioInfo::channels),
                            optional("layout", &AudioInfo::layout),
                            required("start_pts", &AudioInfo::start_pts),
                            required("time_base", &AudioInfo::time_base),
                            optional("duration_ts", &AudioInfo::duration_ts),
                            optional("decoded_samples", &AudioInfo::decoded_samples),
                            optional("priming_samples", &AudioInfo::priming_samples),
                        });
  return k;
}

const Kind& describe(Of<MediaInfo>) {
  static const Kind k =
      record<MediaInfo>("MediaInfo", unknown::reject,
                        {
                            required("path", &MediaInfo::path),
                            required("blake3", &MediaInfo::blake3),
                            required("size", &MediaInfo::size),
                            required("container", &MediaInfo::container),
                            optional("duration_pts", &MediaInfo::duration_pts),
                            required("duration_time_base", &MediaInfo::duration_time_base),
                            optional("video", &MediaInfo::video),
                            required("audio", &MediaInfo::audio),
                        });
  return k;
}

}  // namespace vx_core::schema::media
