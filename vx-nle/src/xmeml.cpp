#include "vx_nle/xmeml.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "vx_nle/frames.hpp"
#include "vx_nle/xml.hpp"

namespace vx_nle::xmeml {

namespace {

using frames::ClipFrames;
using frames::FrameTimeline;
using xml::Xml;

struct Sequence {
  std::int64_t fps = 0;
  bool ntsc = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;
};

void rate_element(Xml& x, const Sequence& seq) {
  x.open("rate", {}, ">");
  x.text("timebase", seq.fps);
  x.text("ntsc", seq.ntsc ? "TRUE" : "FALSE");
  x.close("rate");
}

void video_characteristics(Xml& x, const Sequence& seq, std::uint32_t width, std::uint32_t height) {
  x.open("samplecharacteristics", {}, ">");
  rate_element(x, seq);
  x.text("width", width);
  x.text("height", height);
  x.text("anamorphic", "FALSE");
  x.text("pixelaspectratio", "square");
  x.text("fielddominance", "none");
  x.close("samplecharacteristics");
}

void audio_characteristics(Xml& x, std::string_view depth, std::uint32_t rate) {
  x.open("samplecharacteristics", {}, ">");
  x.text("depth", depth);
  x.text("samplerate", rate);
  x.close("samplecharacteristics");
}

bool xmeml_differs(const std::vector<MotionKey>& keys, double MotionKey::*field, double rest) {
  for (const auto& k : keys)
    if (std::abs(k.*field - rest) > 1e-9) return true;
  return false;
}

void xmeml_parameter(Xml& x, std::string_view id, std::string_view name,
                     std::optional<std::pair<std::string_view, std::string_view>> range,
                     const std::vector<MotionKey>& keys, std::int64_t base,
                     const std::function<void(const MotionKey&)>& value) {
  x.open("parameter", {}, ">");
  x.text("parameterid", id);
  x.text("name", name);
  if (range) {
    x.text("valuemin", range->first);
    x.text("valuemax", range->second);
  }
  if (keys.size() == 1) {
    value(keys[0]);
  } else {
    for (const auto& k : keys) {
      x.open("keyframe", {}, ">");
      x.text("when", base + k.at);
      value(k);
      x.close("keyframe");
    }
  }
  x.close("parameter");
}

void xmeml_effect_head(Xml& x, std::string_view name, std::string_view id,
                       std::string_view category, std::string_view type, std::string_view media) {
  x.text("name", name);
  x.text("effectid", id);
  x.text("effectcategory", category);
  x.text("effecttype", type);
  x.text("mediatype", media);
}

void motion_filters(Xml& x, const std::vector<MotionKey>& keys, std::int64_t base) {
  x.open("filter", {}, ">");
  x.open("effect", {}, ">");
  xmeml_effect_head(x, "Basic Motion", "basic", "motion", "motion", "video");
  xmeml_parameter(x, "scale", "Scale", std::pair{"0", "1000"}, keys, base,
                  [&](const MotionKey& k) { x.text("value", short_decimal(k.scale * 100)); });
  xmeml_parameter(x, "center", "Center", std::nullopt, keys, base, [&](const MotionKey& k) {
    x.open("value", {}, ">");
    x.text("horiz", short_decimal(k.x));
    x.text("vert", short_decimal(k.y));
    x.close("value");
  });
  if (xmeml_differs(keys, &MotionKey::rotation, 0))
    xmeml_parameter(x, "rotation", "Rotation", std::pair{"-8640", "8640"}, keys, base,
                    [&](const MotionKey& k) { x.text("value", short_decimal(k.rotation)); });
  x.close("effect");
  x.close("filter");
  if (!xmeml_differs(keys, &MotionKey::opacity, 1)) return;
  x.open("filter", {}, ">");
  x.open("effect", {}, ">");
  xmeml_effect_head(x, "Opacity", "opacity", "motion", "motion", "video");
  xmeml_parameter(x, "opacity", "opacity", std::pair{"0", "100"}, keys, base,
                  [&](const MotionKey& k) { x.text("value", short_decimal(k.opacity * 100)); });
  x.close("effect");
  x.close("filter");
}

struct XmemlDoc {
  Xml x{"xmeml"};
  Sequence seq;
  const FrameTimeline& tl;
  const MediaInfo& media;
  const TimelineInput& input;
  std::vector<xml::FileUrl> urls;

  const vx_core::schema::media::AudioInfo* audio_of(std::uint32_t s) const {
    const MediaInfo& m = s == 0 ? media : tl.sources[s].media;
    return m.audio.empty() ? nullptr : &m.audio.front();
  }

  void full_file(std::uint32_t s) {
    const auto& src = tl.sources[s];
    x.open("file", {{"id", fmt::format("file-{}", s + 1)}}, ">");
    x.text("name", xml::file_name(src.media_url));
    x.text("pathurl", urls[s].url("localhost"));
    rate_element(x, seq);
    x.text("duration", src.frames);
    x.open("media", {}, ">");
    x.open("video", {}, ">");
    video_characteristics(x, seq, seq.width, seq.height);
    x.close("video");
    if (const auto* a = audio_of(s)) {
      x.open("audio", {}, ">");
      audio_characteristics(x, "16", a->sample_rate.get());
      x.text("channelcount", a->channels);
      x.close("audio");
    }
    x.close("media");
    x.close("file");
  }

  void clip_item(std::size_t i, std::uint32_t a, std::vector<bool>& source_written) {
    const std::size_t n = tl.clips.size();
    const ClipFrames& c = tl.clips[i];
    const auto& src = tl.sources[c.source];
    x.open("clipitem", {{"id", fmt::format("clipitem-{}", a * n + i + 1)}}, ">");
    x.text("name", xml::file_name(src.media_url));
    x.text("enabled", "TRUE");
    x.text("duration", src.frames);
    rate_element(x, seq);
    x.text("start", c.rec_in);
    x.text("end", c.rec_out());
    x.text("in", c.src_in);
    x.text("out", c.src_out);
    if (a == 0 && !source_written[c.source]) {
      source_written[c.source] = true;
      full_file(c.source);
    } else {
      x.open("file", {{"id", fmt::format("file-{}", c.source + 1)}}, "/>");
    }
    if (a > 0) {
      const auto* audio = audio_of(c.source);
      std::uint32_t have = audio && audio->channels >= 2 ? audio->channels : 1;
      x.open("sourcetrack", {}, ">");
      x.text("mediatype", "audio");
      x.text("trackindex", std::min(a, have));
      x.close("sourcetrack");
    } else if (const auto* keys = keys_of(input, i); keys && !keys->empty()) {
      motion_filters(x, *keys, c.src_in);
    }
    auto link = [&](std::size_t ref, std::string_view kind, std::uint32_t track) {
      x.open("link", {}, ">");
      x.text("linkclipref", fmt::format("clipitem-{}", ref));
      x.text("mediatype", kind);
      x.text("trackindex", track);
      x.text("clipindex", static_cast<std::int64_t>(i + 1));
      x.close("link");
    };
    link(i + 1, "video", 1);
    for (std::uint32_t m = 1; m <= seq.channels; ++m) link(i + 1 + m * n, "audio", m);
    x.close("clipitem");
  }
};

}  // namespace

std::expected<Written, NleError> xmeml(const EditPlan& plan, const MediaInfo& media,
                                       const TimelineInput& input) {
  const std::string path = media.path.string();
  if (!media.video) return std::unexpected(NleError::no_video(path));
  auto tl = frames::timeline_for(plan, media, input);
  if (!tl) return std::unexpected(tl.error());
  XmemlDoc doc{.seq = {}, .tl = *tl, .media = media, .input = input, .urls = {}};
  for (const auto& s : tl->sources) {
    auto url = xml::file_url(s.media_url);
    if (!url) return std::unexpected(url.error());
    doc.urls.push_back(*url);
  }
  Written w;
  w.notes = tl->notes;
  const Rational rate = tl->rate.get();
  auto fps = rate.round(vx_core::rational::Rounding::NearestEven);
  if (!fps) return std::unexpected(NleError::time(path, fps.error()));
  Sequence& seq = doc.seq;
  seq.fps = *fps;
  seq.ntsc = rate.den() == 1001;
  if (rate.den() != 1 && rate.den() != 1001)
    w.notes.push_back(fmt::format(
        "xmeml can only express integer or NTSC (x/1001) frame rates; {} fps is written as "
        "timebase {}, so timeline durations will be slightly off in Premiere/Resolve (frame "
        "numbers are exact)",
        rate, seq.fps));
  auto display = frames::display_size(*media.video);
  seq.width = display.width;
  seq.height = display.height;
  seq.channels = media.audio.empty() ? 0 : media.audio.front().channels;
  auto placed = sound_frames(input.sounds, tl->frame_duration);
  if (!placed) return std::unexpected(NleError::time(path, placed.error()));

  Xml& x = doc.x;
  x.open("xmeml", {{"version", "5"}}, ">");
  x.open("sequence", {{"id", "sequence-1"}}, ">");
  x.text("name", input.name);
  x.text("duration", tl->frames);
  rate_element(x, seq);
  x.open("timecode", {}, ">");
  rate_element(x, seq);
  x.text("string", "00:00:00:00");
  x.text("frame", "0");
  x.text("displayformat", "NDF");
  x.close("timecode");
  x.open("media", {}, ">");
  x.open("video", {}, ">");
  x.open("format", {}, ">");
  video_characteristics(x, seq, seq.width, seq.height);
  x.close("format");
  std::vector<bool> source_written(tl->sources.size(), false);
  x.open("track", {}, ">");
  for (std::size_t i = 0; i < tl->clips.size(); ++i) doc.clip_item(i, 0, source_written);
  x.close("track");

  for (std::size_t k = 1; k <= input.overlays.size(); ++k) {
    const auto& o = input.overlays[k - 1];
    auto url = xml::file_url(o.path);
    if (!url) return std::unexpected(url.error());
    double fit = o.width && o.height ? std::min(static_cast<double>(seq.width) / o.width,
                                                static_cast<double>(seq.height) / o.height)
                                     : 1.0;
    bool identity = std::abs(o.scale - 1) < 1e-9 && std::abs(o.x) < 1e-9 && std::abs(o.y) < 1e-9 &&
                    std::abs(fit - 1) < 1e-9;
    bool first = true;
    x.open("track", {}, ">");
    for (std::size_t j = 0; j < tl->clips.size(); ++j) {
      const auto& c = tl->clips[j];
      std::int64_t end = std::min(o.frames, c.rec_out());
      if (c.rec_in >= end) continue;
      x.open("clipitem", {{"id", fmt::format("overlay-{}-{}", k, j + 1)}}, ">");
      x.text("name", o.name);
      x.text("enabled", "TRUE");
      x.text("duration", o.frames);
      rate_element(x, seq);
      x.text("start", c.rec_in);
      x.text("end", end);
      x.text("in", c.rec_in);
      x.text("out", end);
      x.text("alphatype", "straight");
      std::string file_id = fmt::format("overlay-file-{}", k);
      if (first) {
        first = false;
        x.open("file", {{"id", file_id}}, ">");
        x.text("name", xml::file_name(o.path));
        x.text("pathurl", url->url("localhost"));
        rate_element(x, seq);
        x.text("duration", o.frames);
        x.open("media", {}, ">");
        x.open("video", {}, ">");
        video_characteristics(x, seq, o.width, o.height);
        x.close("video");
        x.close("media");
        x.close("file");
      } else {
        x.open("file", {{"id", file_id}}, "/>");
      }
      if (!identity) motion_filters(x, {{0, o.scale * fit, o.x, o.y, 0.0, 1.0}}, c.src_in);
      x.close("clipitem");
    }
    x.close("track");
  }
  x.close("video");

  x.open("audio", {}, ">");
  if (!media.audio.empty()) {
    x.open("format", {}, ">");
    audio_characteristics(x, "16", media.audio.front().sample_rate.get());
    x.close("format");
    for (std::uint32_t a = 1; a <= seq.channels; ++a) {
      x.open("track", {}, ">");
      for (std::size_t i = 0; i < tl->clips.size(); ++i) doc.clip_item(i, a, source_written);
      x.close("track");
    }
  }
  std::uint32_t lanes = 0;
  for (const auto& s : *placed) lanes = std::max(lanes, s.lane + 1);
  std::map<std::string, std::size_t> sound_files;
  for (std::uint32_t lane = 0; lane < lanes; ++lane) {
    for (std::uint32_t ch = 1; ch <= 2; ++ch) {
      x.open("track", {}, ">");
      for (std::size_t pos = 0; pos < placed->size(); ++pos) {
        const PlacedSound& s = (*placed)[pos];
        if (s.lane != lane) continue;
        x.open("clipitem", {{"id", fmt::format("sfx-{}-{}", pos + 1, ch)}}, ">");
        x.text("name", xml::file_name(s.sound->path));
        x.text("enabled", s.sound->muted ? "FALSE" : "TRUE");
        x.text("duration", s.length);
        rate_element(x, seq);
        x.text("start", s.start);
        x.text("end", s.start + s.length);
        x.text("in", "0");
        x.text("out", s.length);
        auto known = sound_files.find(s.sound->path);
        if (known != sound_files.end()) {
          x.open("file", {{"id", fmt::format("sfx-file-{}", known->second)}}, "/>");
        } else {
          auto url = xml::file_url(s.sound->path);
          if (!url) return std::unexpected(url.error());
          std::size_t number = sound_files.size() + 1;
          sound_files.emplace(s.sound->path, number);
          x.open("file", {{"id", fmt::format("sfx-file-{}", number)}}, ">");
          x.text("name", xml::file_name(s.sound->path));
          x.text("pathurl", url->url("localhost"));
          rate_element(x, seq);
          x.text("duration", s.length);
          x.open("media", {}, ">");
          x.open("audio", {}, ">");
          audio_characteristics(x, "24", 48000);
          x.text("channelcount", "2");
          x.close("audio");
          x.close("media");
          x.close("file");
        }
        x.open("sourcetrack", {}, ">");
        x.text("mediatype", "audio");
        x.text("trackindex", ch);
        x.close("sourcetrack");
        if (s.sound->gain_db != 0) {
          x.open("filter", {}, ">");
          x.open("effect", {}, ">");
          xmeml_effect_head(x, "Audio Levels", "audiolevels", "audiolevels", "audiolevels",
                            "audio");
          x.open("parameter", {}, ">");
          x.text("parameterid", "level");
          x.text("name", "Level");
          x.text("valuemin", "0");
          x.text("valuemax", "3.98109");
          x.text("value", fmt::format("{:.5f}", std::pow(10.0, s.sound->gain_db / 20.0)));
          x.close("parameter");
          x.close("effect");
          x.close("filter");
        }
        x.close("clipitem");
      }
      x.close("track");
    }
  }
  x.close("audio");
  x.close("media");
  x.close("sequence");
  x.close("xmeml");
  w.text = std::move(x).finish();
  return w;
}

}  // namespace vx_nle::xmeml
