#include "vx_nle/edl.hpp"

#include <fmt/format.h>

#include "vx_core/utf8.hpp"
#include "vx_nle/frames.hpp"
#include "vx_nle/xml.hpp"

namespace vx_nle::edl {

std::optional<std::string> TimecodeRate::timecode(std::int64_t frame) const {
  std::int64_t f = frame;
  if (drop_frame) {
    std::int64_t d = fps / 15;
    std::int64_t ten_minutes = fps * 600 - 9 * d;
    std::int64_t q = f / ten_minutes, r = f % ten_minutes;
    f += 9 * d * q;
    if (r > d) f += d * ((r - d) / (fps * 60 - d));
  }
  if (f < 0 || f >= fps * 86400) return std::nullopt;
  return fmt::format("{:02}:{:02}:{:02}{}{:02}", f / (fps * 3600), (f / (fps * 60)) % 60,
                     (f / fps) % 60, drop_frame ? ';' : ':', f % fps);
}

namespace {

// Control characters would break the line-based format; they become spaces.
std::string edl_plain(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Without trailing white space; leading white space stays.
std::string edl_trim_end(std::string text) {
  auto t = vx_core::utf8::trim(text);
  text.resize(t.empty() ? 0 : static_cast<std::size_t>(t.data() - text.data()) + t.size());
  return text;
}

}  // namespace

std::expected<Written, NleError> edl(const EditPlan& plan, const MediaInfo& media,
                                     const TimelineInput& input) {
  const std::string path = media.path.string();
  if (!media.video) return std::unexpected(NleError::no_video(path));
  auto tl = frames::timeline_for(plan, media, input);
  if (!tl) return std::unexpected(tl.error());
  for (const auto& s : tl->sources)
    if (auto url = xml::file_url(s.media_url); !url) return std::unexpected(url.error());

  Written w;
  w.notes = tl->notes;
  const Rational rate = tl->rate.get();
  auto fps = rate.round(vx_core::rational::Rounding::NearestEven);
  if (!fps) return std::unexpected(NleError::time(path, fps.error()));
  if (*fps < 1 || *fps > 100)
    return std::unexpected(NleError::edl_unsupported(
        path, fmt::format("{} fps cannot be written as CMX3600 timecode (the two-digit frame field "
                          "counts at most 100 frames per second)",
                          rate)));
  TimecodeRate tc{*fps, false};
  if (rate.den() == 1001) {
    tc.drop_frame = *fps == 30 || *fps == 60;
  } else if (rate.den() != 1) {
    w.notes.push_back(
        fmt::format("CMX3600 timecode needs an integer or NTSC (x/1001) frame rate; {} fps is "
                    "counted as {} fps "
                    "non-drop, so timecode drifts from clock time (frame numbers are exact)",
                    rate, *fps));
  }

  std::uint32_t channels = media.audio.empty() ? 0 : media.audio.front().channels;
  std::string_view track = channels == 0 ? "V" : channels == 1 ? "B" : "AA/V";
  if (channels > 2)
    w.notes.push_back(
        fmt::format("the source has {} audio channels; a CMX3600 EDL can only carry A1 and A2, so "
                    "the others are "
                    "not on the timeline (use FCPXML, xmeml or OTIO for every channel)",
                    channels));
  if (tl->clips.size() >= 1000)
    w.notes.push_back(fmt::format(
        "{} events exceed CMX3600's 999; events from 1000 on use 4-digit numbers, which some tools "
        "reject",
        tl->clips.size()));

  std::vector<std::string> names;
  for (const auto& s : tl->sources) names.push_back(edl_plain(xml::file_name(s.media_url)));
  std::string plain_name = edl_plain(input.name);
  std::string title = edl_trim_end(plain_name.substr(0, vx_core::utf8::prefix(plain_name, 70)));

  std::string& out = w.text;
  out.reserve(128 * tl->clips.size() + 128);
  out +=
      fmt::format("TITLE: {}\nFCM: {}\n", title, tc.drop_frame ? "DROP FRAME" : "NON-DROP FRAME");
  for (std::size_t i = 0; i < tl->clips.size(); ++i) {
    const auto& c = tl->clips[i];
    std::string codes[4];
    const std::int64_t at[4] = {c.src_in, c.src_out, c.rec_in, c.rec_out()};
    for (int k = 0; k < 4; ++k) {
      auto code = tc.timecode(at[k]);
      if (!code) {
        w.text.clear();
        return std::unexpected(NleError::edl_unsupported(
            path, fmt::format("keep {} reaches frame {}, past CMX3600's 24-hour timecode limit", i,
                              at[k])));
      }
      codes[k] = std::move(*code);
    }
    out += fmt::format("\n{:03}  {:<8} {:<6}C        {} {} {} {}\n* FROM CLIP NAME: {}\n", i + 1,
                       "AX", track, codes[0], codes[1], codes[2], codes[3], names[c.source]);
  }
  return w;
}

}  // namespace vx_nle::edl
