#include "vx_nle/fcpxml.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vx_core/rational.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/time.hpp"
#include "vx_nle/frames.hpp"
#include "vx_nle/nle.hpp"
#include "vx_nle/xml.hpp"

namespace vx_nle::fcpxml {

namespace {

using frames::DisplaySize;
using frames::FrameTimeline;
using xml::Attrs;
using xml::Xml;

// Time arithmetic of one document; the first failure is kept and ends it.
class FcpClock {
 public:
  FcpClock(const FrameTimeline& tl, std::string path) : tl_(tl), path_(std::move(path)) {}

  std::string of(Rational r) { return fcp_time(r.num(), r.den()); }
  std::string frames(std::int64_t n) {
    return keep(Rational::integer(n).checked_mul(tl_.frame_duration));
  }
  std::string source(std::uint32_t s, std::int64_t n) {
    auto t = Rational::integer(n).checked_mul(tl_.frame_duration);
    if (!t) return keep(t);
    return keep(tl_.sources[s].start.checked_add(*t));
  }
  void fail(NleError e) {
    if (!error) error = std::move(e);
  }
  std::optional<NleError> error;

 private:
  std::string keep(std::expected<Rational, TimeError> r) {
    if (r) return of(*r);
    fail(NleError::time(path_, r.error()));
    return "0s";
  }
  const FrameTimeline& tl_;
  std::string path_;
};

std::string fcp_audio_rate_name(std::uint32_t hz) {
  switch (hz) {
    case 32000:
      return "32k";
    case 44100:
      return "44.1k";
    case 48000:
      return "48k";
    case 88200:
      return "88.2k";
    case 96000:
      return "96k";
    case 176400:
      return "176.4k";
    case 192000:
      return "192k";
    default:
      return {};
  }
}

void fcp_audio_attrs(Attrs& a, const MediaInfo& m) {
  if (m.audio.empty()) {
    a.emplace_back("hasAudio", "0");
    return;
  }
  a.emplace_back("hasAudio", "1");
  a.emplace_back("audioSources", "1");
  a.emplace_back("audioChannels", fmt::format("{}", m.audio.front().channels));
  a.emplace_back("audioRate", fmt::format("{}", m.audio.front().sample_rate.get()));
}

void fcp_media_rep(Xml& x, const xml::FileUrl& url) {
  x.open("media-rep", {{"kind", "original-media"}, {"src", url.url()}}, "/>");
}

bool fcp_rotates(const std::vector<MotionKey>& keys) {
  for (const auto& k : keys)
    if (std::abs(k.rotation) > 1e-9) return true;
  return false;
}

bool fcp_fades(const std::vector<MotionKey>& keys) {
  for (const auto& k : keys)
    if (std::abs(k.opacity - 1) > 1e-9) return true;
  return false;
}

std::string fcp_position(double x, double y, DisplaySize d) {
  return fmt::format(
      "{} {}",
      short_decimal(x * static_cast<double>(d.width) / static_cast<double>(d.height) * 100),
      short_decimal(y * -100));
}

std::string fcp_scale(double s) {
  return fmt::format("{} {}", short_decimal(s), short_decimal(s));
}

// One animated parameter: a `param` holding one keyframe per key.
template <class Value>
void fcp_keyframed(Xml& x, FcpClock& clock, const frames::ClipFrames& c, std::string_view name,
                   const std::vector<MotionKey>& keys, Value value) {
  x.open("param", {{"name", std::string(name)}}, ">");
  x.open("keyframeAnimation", {}, ">");
  for (const auto& k : keys)
    x.open("keyframe",
           {{"time", clock.source(c.source, c.src_in + k.at)},
            {"value", value(k)},
            {"curve", "linear"}},
           "/>");
  x.close("keyframeAnimation");
  x.close("param");
}

void fcp_motion(Xml& x, FcpClock& clock, const frames::ClipFrames& c,
                const std::vector<MotionKey>& keys, DisplaySize d) {
  bool rotates = fcp_rotates(keys);
  auto position = [&](const MotionKey& k) { return fcp_position(k.x, k.y, d); };
  auto scale = [](const MotionKey& k) { return fcp_scale(k.scale); };
  auto rotation = [](const MotionKey& k) { return short_decimal(-k.rotation); };
  auto opacity = [](const MotionKey& k) { return short_decimal(k.opacity); };
  if (keys.size() == 1) {
    Attrs a{{"position", position(keys[0])}, {"scale", scale(keys[0])}};
    if (rotates) a.emplace_back("rotation", rotation(keys[0]));
    x.open("adjust-transform", a, "/>");
  } else {
    x.open("adjust-transform", {}, ">");
    fcp_keyframed(x, clock, c, "position", keys, position);
    fcp_keyframed(x, clock, c, "scale", keys, scale);
    if (rotates) fcp_keyframed(x, clock, c, "rotation", keys, rotation);
    x.close("adjust-transform");
  }
  if (!fcp_fades(keys)) return;
  if (keys.size() == 1) {
    x.open("adjust-blend", {{"amount", opacity(keys[0])}}, "/>");
  } else {
    x.open("adjust-blend", {}, ">");
    fcp_keyframed(x, clock, c, "amount", keys, opacity);
    x.close("adjust-blend");
  }
}

}  // namespace

std::string fcp_time(std::int64_t num, std::int64_t den) {
  if (den == 1) return fmt::format("{}s", num);
  return fmt::format("{}/{}s", num, den);
}

std::string colour_space(const vx_core::schema::media::ColorInfo& color) {
  if (color.transfer == "smpte2084") return "9-16-9 (Rec. 2020 PQ)";
  if (color.transfer == "arib-std-b67") return "9-18-9 (Rec. 2020 HLG)";
  if (color.primaries == "bt2020") return "9-1-9 (Rec. 2020)";
  if (color.matrix == "bt2020c" || color.matrix == "bt2020nc") return "9-1-9 (Rec. 2020)";
  const auto& by = color.primaries ? color.primaries : color.matrix;
  if (by == "bt470bg") return "5-1-6 (Rec. 601 PAL)";
  if (by == "smpte170m") return "6-1-6 (Rec. 601 NTSC)";
  return "1-1-1 (Rec. 709)";
}

std::expected<Written, NleError> fcpxml(const EditPlan& plan, const MediaInfo& media,
                                        const TimelineInput& input) {
  return fcpxml_version(plan, media, input, false);
}

namespace {

// The document being written and what its resources and its spine share.
struct FcpDocument {
  const FrameTimeline& tl;
  const TimelineInput& input;
  DisplaySize display;
  std::string main_name;
  FcpClock& clock;
  Xml& x;
};

// Final Cut places clips on whole frames from the sequence's start.
std::expected<void, NleError> fcp_start_note(const FrameTimeline& tl, const std::string& path,
                                             std::vector<std::string>& notes) {
  auto first_frames = tl.start.checked_div(tl.frame_duration);
  if (!first_frames) return std::unexpected(NleError::time(path, first_frames.error()));
  if (first_frames->den() != 1)
    notes.push_back(fmt::format(
        "the first video frame is at {}s, which is not a multiple of the frame duration {}s; Final "
        "Cut may report clip starts as off the edit-frame boundary",
        tl.start, tl.frame_duration));
  return {};
}

struct FcpSequenceAudio {
  std::string layout = "stereo";
  std::string rate_name = "48k";
};

// The sequence's sound follows the file's first audio stream, at a rate
// Final Cut's sequences can run at.
FcpSequenceAudio fcp_sequence_audio(const EditPlan& plan, const MediaInfo& media,
                                    std::vector<std::string>& notes) {
  FcpSequenceAudio out;
  if (media.audio.empty()) return out;
  const auto& a = media.audio.front();
  std::uint32_t hz = a.sample_rate.get();
  if (hz != plan.source_rate.get())
    notes.push_back(fmt::format(
        "plan source_rate {} Hz differs from the first audio stream's {} Hz; the NLE uses the "
        "file's audio",
        plan.source_rate.get(), hz));
  out.rate_name = fcp_audio_rate_name(hz);
  if (out.rate_name.empty()) {
    out.rate_name = "48k";
    notes.push_back(fmt::format(
        "Final Cut sequences cannot run at {} Hz; the sequence uses 48 kHz and FCP resamples the "
        "source",
        hz));
  }
  out.layout = a.channels == 1 ? "mono" : a.channels == 2 ? "stereo" : "surround";
  return out;
}

// The main source: format "r1" (the sequence's too) and asset "r2".
void fcp_main_resources(FcpDocument& d, const MediaInfo& media, const xml::FileUrl& url) {
  d.x.open("format",
           {{"id", "r1"},
            {"frameDuration", d.clock.of(d.tl.frame_duration)},
            {"width", fmt::format("{}", d.display.width)},
            {"height", fmt::format("{}", d.display.height)},
            {"colorSpace", colour_space(media.video->color)}},
           "/>");
  Attrs main_asset{{"id", "r2"},
                   {"name", d.main_name},
                   {"start", d.clock.of(d.tl.start)},
                   {"duration", d.clock.frames(d.tl.source_frames)},
                   {"hasVideo", "1"},
                   {"format", "r1"}};
  fcp_audio_attrs(main_asset, media);
  d.x.open("asset", main_asset, ">");
  fcp_media_rep(d.x, url);
  d.x.close("asset");
}

// Every further recording of a joined project: format "rF{i+1}" at its own
// standard rate and asset "r{i+2}".
std::expected<void, NleError> fcp_source_resources(FcpDocument& d) {
  for (std::size_t i = 1; i < d.tl.sources.size(); ++i) {
    const auto& src = d.tl.sources[i];
    if (!src.media.video) return std::unexpected(NleError::no_video(src.media.path.string()));
    auto own = frames::stream_rate(*src.media.video);
    Rational duration = d.tl.frame_duration;
    if (own)
      duration = vx_core::time::FrameRate::make(frames::nearest_standard(*own))->frame_duration();
    DisplaySize size = frames::display_size(*src.media.video);
    std::string format_id = fmt::format("rF{}", i + 1);
    d.x.open("format",
             {{"id", format_id},
              {"frameDuration", d.clock.of(duration)},
              {"width", fmt::format("{}", size.width)},
              {"height", fmt::format("{}", size.height)},
              {"colorSpace", colour_space(src.media.video->color)}},
             "/>");
    auto url = xml::file_url(src.media_url);
    if (!url) return std::unexpected(url.error());
    Attrs a{{"id", fmt::format("r{}", i + 2)},
            {"name", xml::stem(src.media_url)},
            {"start", d.clock.of(src.start)},
            {"duration", d.clock.frames(src.frames)},
            {"hasVideo", "1"},
            {"format", format_id}};
    fcp_audio_attrs(a, src.media);
    d.x.open("asset", a, ">");
    fcp_media_rep(d.x, *url);
    d.x.close("asset");
  }
  return {};
}

// One asset "rS{n}" per sound file, however often it is placed; the ids by
// file path.
std::expected<std::map<std::string, std::string>, NleError> fcp_sound_resources(
    FcpDocument& d, const std::vector<PlacedSound>& placed) {
  std::map<std::string, std::string> sound_ids;
  for (const auto& p : placed) {
    if (sound_ids.contains(p.sound->path)) continue;
    std::string id = fmt::format("rS{}", sound_ids.size() + 1);
    sound_ids.emplace(p.sound->path, id);
    auto url = xml::file_url(p.sound->path);
    if (!url) return std::unexpected(url.error());
    d.x.open("asset",
             {{"id", id},
              {"name", xml::stem(p.sound->path)},
              {"start", "0s"},
              {"duration", d.clock.of(p.sound->duration)},
              {"hasAudio", "1"},
              {"audioSources", "1"},
              {"audioChannels", "2"},
              {"audioRate", "48000"}},
             ">");
    fcp_media_rep(d.x, *url);
    d.x.close("asset");
  }
  return sound_ids;
}

// Every overlay: format "rFO{j}" in Rec. 709 at the sequence's rate and
// asset "rO{j}".
std::expected<void, NleError> fcp_overlay_resources(FcpDocument& d) {
  for (std::size_t j = 1; j <= d.input.overlays.size(); ++j) {
    const auto& o = d.input.overlays[j - 1];
    d.x.open("format",
             {{"id", fmt::format("rFO{}", j)},
              {"frameDuration", d.clock.of(d.tl.frame_duration)},
              {"width", fmt::format("{}", o.width)},
              {"height", fmt::format("{}", o.height)},
              {"colorSpace", "1-1-1 (Rec. 709)"}},
             "/>");
    auto url = xml::file_url(o.path);
    if (!url) return std::unexpected(url.error());
    d.x.open("asset",
             {{"id", fmt::format("rO{}", j)},
              {"name", o.name},
              {"start", "0s"},
              {"duration", d.clock.frames(o.frames)},
              {"hasVideo", "1"},
              {"hasAudio", "0"},
              {"format", fmt::format("rFO{}", j)}},
             ">");
    fcp_media_rep(d.x, *url);
    d.x.close("asset");
  }
  return {};
}

// The overlays over one clip, each on its own lane, as long as both last.
void fcp_overlay_clips(FcpDocument& d, const frames::ClipFrames& c) {
  for (std::size_t j = 1; j <= d.input.overlays.size(); ++j) {
    const auto& o = d.input.overlays[j - 1];
    std::int64_t overlap = std::min(o.frames - c.rec_in, c.src_out - c.src_in);
    if (overlap < 1) continue;
    bool identity = std::abs(o.scale - 1) < 1e-9 && std::abs(o.x) < 1e-9 && std::abs(o.y) < 1e-9;
    d.x.open("asset-clip",
             {{"ref", fmt::format("rO{}", j)},
              {"lane", fmt::format("{}", j)},
              {"offset", d.clock.source(c.source, c.src_in)},
              {"name", o.name},
              {"start", d.clock.frames(c.rec_in)},
              {"duration", d.clock.frames(overlap)},
              {"format", fmt::format("rFO{}", j)}},
             identity ? "/>" : ">");
    if (!identity) {
      d.x.open("adjust-transform",
               {{"position", fcp_position(o.x, o.y, d.display)}, {"scale", fcp_scale(o.scale)}},
               "/>");
      d.x.close("asset-clip");
    }
  }
}

// The sounds attached to one clip, below it on negative lanes.
void fcp_sound_clips(FcpDocument& d, const frames::ClipFrames& c,
                     const std::vector<const PlacedSound*>& attached,
                     const std::map<std::string, std::string>& sound_ids) {
  for (const PlacedSound* s : attached) {
    Attrs a{{"ref", sound_ids.at(s->sound->path)},
            {"lane", fmt::format("{}", -static_cast<std::int64_t>(s->lane) - 1)},
            {"offset", d.clock.source(c.source, s->start - c.rec_in + c.src_in)},
            {"name", xml::stem(s->sound->path)},
            {"start", "0s"},
            {"duration", d.clock.frames(s->length)},
            {"audioRole", "effects"}};
    if (s->sound->muted) a.emplace_back("enabled", "0");
    bool level = s->sound->gain_db != 0;
    d.x.open("asset-clip", a, level ? ">" : "/>");
    if (level) {
      d.x.open("adjust-volume", {{"amount", fmt::format("{}dB", s->sound->gain_db)}}, "/>");
      d.x.close("asset-clip");
    }
  }
}

// The spine: the clips in timeline order with gaps between them, each clip
// holding its motion and the overlays and sounds connected to it. A sound
// belongs to the clip it starts in; those after the last clip to the last.
void fcp_spine(FcpDocument& d, const std::vector<PlacedSound>& placed,
               const std::map<std::string, std::string>& sound_ids) {
  const auto& tl = d.tl;
  d.x.open("spine", {}, ">");
  auto gap = [&](std::int64_t from, std::int64_t to) {
    d.x.open("gap",
             {{"name", "Gap"},
              {"offset", d.clock.frames(from)},
              {"start", "0s"},
              {"duration", d.clock.frames(to - from)}},
             "/>");
  };
  std::int64_t p = 0;
  for (std::size_t ci = 0; ci < tl.clips.size(); ++ci) {
    const auto& c = tl.clips[ci];
    if (p < c.rec_in) gap(p, c.rec_in);
    const bool last = ci + 1 == tl.clips.size();
    std::vector<const PlacedSound*> attached;
    for (const auto& s : placed)
      if ((p <= s.start && s.start < c.rec_out()) || (last && s.start >= c.rec_out()))
        attached.push_back(&s);
    const auto* keys = keys_of(d.input, ci);
    const bool moves = keys && !keys->empty();
    const bool leaf = !moves && attached.empty() && d.input.overlays.empty();
    d.x.open("asset-clip",
             {{"ref", c.source == 0 ? std::string("r2") : fmt::format("r{}", c.source + 2)},
              {"offset", d.clock.frames(c.rec_in)},
              {"name", c.source == 0 ? d.main_name : xml::stem(tl.sources[c.source].media_url)},
              {"start", d.clock.source(c.source, c.src_in)},
              {"duration", d.clock.frames(c.src_out - c.src_in)},
              {"format", c.source == 0 ? std::string("r1") : fmt::format("rF{}", c.source + 1)},
              {"tcFormat", "NDF"}},
             leaf ? "/>" : ">");
    if (!leaf) {
      if (moves) fcp_motion(d.x, d.clock, c, *keys, d.display);
      fcp_overlay_clips(d, c);
      fcp_sound_clips(d, c, attached, sound_ids);
      d.x.close("asset-clip");
    }
    p = c.rec_out();
  }
  if (p < tl.frames) gap(p, tl.frames);
  d.x.close("spine");
}

}  // namespace

std::expected<Written, NleError> fcpxml_version(const EditPlan& plan, const MediaInfo& media,
                                                const TimelineInput& input, bool v113) {
  const std::string path = media.path.string();
  if (!media.video) return std::unexpected(NleError::no_video(path));
  auto tl = frames::timeline_for(plan, media, input);
  if (!tl) return std::unexpected(tl.error());
  auto main_url = xml::file_url(tl->sources.front().media_url);
  if (!main_url) return std::unexpected(main_url.error());

  Written w;
  w.notes = tl->notes;
  if (auto noted = fcp_start_note(*tl, path, w.notes); !noted)
    return std::unexpected(noted.error());
  const FcpSequenceAudio audio = fcp_sequence_audio(plan, media, w.notes);

  FcpClock clock(*tl, path);
  Xml x("fcpxml");
  FcpDocument d{
      *tl,   input, frames::display_size(*media.video), xml::stem(tl->sources.front().media_url),
      clock, x};
  x.open("fcpxml", {{"version", v113 ? "1.13" : "1.11"}}, ">");
  x.open("resources", {}, ">");
  fcp_main_resources(d, media, *main_url);
  if (auto sources = fcp_source_resources(d); !sources) return std::unexpected(sources.error());
  auto placed = sound_frames(input.sounds, tl->frame_duration);
  if (!placed) return std::unexpected(NleError::time(path, placed.error()));
  auto sound_ids = fcp_sound_resources(d, *placed);
  if (!sound_ids) return std::unexpected(sound_ids.error());
  if (auto overlays = fcp_overlay_resources(d); !overlays) return std::unexpected(overlays.error());
  x.close("resources");

  x.open("library", {}, ">");
  x.open("event", {{"name", input.name}}, ">");
  x.open("project", {{"name", input.name}}, ">");
  x.open("sequence",
         {{"format", "r1"},
          {"duration", clock.frames(tl->frames)},
          {"tcStart", "0s"},
          {"tcFormat", "NDF"},
          {"audioLayout", audio.layout},
          {"audioRate", audio.rate_name}},
         ">");
  fcp_spine(d, *placed, *sound_ids);
  x.close("sequence");
  x.close("project");
  x.close("event");
  x.close("library");
  x.close("fcpxml");
  if (clock.error) return std::unexpected(*clock.error);
  w.text = std::move(x).finish();
  return w;
}

}  // namespace vx_nle::fcpxml
