#include "vx_nle/otio.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vx_nle/frames.hpp"
#include "vx_nle/xml.hpp"

namespace vx_nle::otio {

J J::object(std::vector<std::pair<std::string, J>> members) {
  J j;
  j.kind = Kind::Object;
  j.members = std::move(members);
  return j;
}
J J::array(std::vector<J> items) {
  J j;
  j.kind = Kind::Array;
  j.items = std::move(items);
  return j;
}
J J::string(std::string s) {
  J j;
  j.kind = Kind::String;
  j.text = std::move(s);
  return j;
}
J J::number(std::string text) {
  J j;
  j.kind = Kind::Number;
  j.text = std::move(text);
  return j;
}
J J::integer(std::int64_t n) {
  return number(fmt::format("{}", n));
}
J J::real(double v) {
  return number(real_text(v));
}
J J::boolean(bool b) {
  J j;
  j.kind = Kind::Bool;
  j.flag = b;
  return j;
}
J J::null() {
  return J{};
}

J J::from_value(const vx_core::json::Value& v) {
  using K = vx_core::json::Value::Kind;
  switch (v.kind()) {
    case K::Null:
      return null();
    case K::Bool:
      return boolean(v.as_bool());
    case K::PosInt:
      return number(fmt::format("{}", v.as_pos_int()));
    case K::NegInt:
      return integer(v.as_neg_int());
    case K::Float:
      return real(v.as_float());
    case K::String:
      return string(v.as_string());
    case K::Array: {
      std::vector<J> items;
      for (const auto& e : v.as_array()) items.push_back(from_value(e));
      return array(std::move(items));
    }
    case K::Object: {
      std::vector<std::pair<std::string, J>> members;
      for (const auto& [k, e] : v.as_object()) members.emplace_back(k, from_value(e));
      return object(std::move(members));
    }
  }
  return null();
}

std::string real_text(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string t = ec == std::errc() ? std::string(buf, end) : fmt::format("{}", v);
  if (t.find_first_of(".eE") == std::string::npos) t += ".0";
  return t;
}

namespace {

void otio_string(const std::string& s, std::string& out) {
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20)
          out += fmt::format("\\u{:04X}", c);
        else
          out += ch;
    }
  }
  out += '"';
}

}  // namespace

void write_json(const J& value, std::string& out, std::size_t level) {
  switch (value.kind) {
    case J::Kind::Null:
      out += "null";
      return;
    case J::Kind::Bool:
      out += value.flag ? "true" : "false";
      return;
    case J::Kind::Number:
      out += value.text;
      return;
    case J::Kind::String:
      otio_string(value.text, out);
      return;
    case J::Kind::Object:
    case J::Kind::Array:
      break;
  }
  const bool is_object = value.kind == J::Kind::Object;
  const std::size_t count = is_object ? value.members.size() : value.items.size();
  if (count == 0) {
    out += is_object ? "{}" : "[]";
    return;
  }
  out += is_object ? '{' : '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += '\n';
    out.append((level + 1) * 4, ' ');
    if (is_object) {
      otio_string(value.members[i].first, out);
      out += ": ";
      write_json(value.members[i].second, out, level + 1);
    } else {
      write_json(value.items[i], out, level + 1);
    }
  }
  out += '\n';
  out.append(level * 4, ' ');
  out += is_object ? '}' : ']';
}

namespace {

J rational_time(std::int64_t frames, const std::string& rate) {
  return J::object({{"OTIO_SCHEMA", J::string("RationalTime.1")},
                    {"rate", J::number(rate)},
                    {"value", J::number(fmt::format("{}.0", frames))}});
}

J time_range(std::int64_t start, std::int64_t duration, const std::string& rate) {
  return J::object({{"OTIO_SCHEMA", J::string("TimeRange.1")},
                    {"duration", rational_time(duration, rate)},
                    {"start_time", rational_time(start, rate)}});
}

J empty_object() {
  return J::object({});
}
J empty_array() {
  return J::array({});
}

J gap(std::int64_t frames, const std::string& rate) {
  return J::object({{"OTIO_SCHEMA", J::string("Gap.1")},
                    {"metadata", empty_object()},
                    {"name", J::string("")},
                    {"source_range", time_range(0, frames, rate)},
                    {"effects", empty_array()},
                    {"markers", empty_array()},
                    {"enabled", J::boolean(true)},
                    {"color", J::null()}});
}

J external_reference(std::string name, J available, std::string url) {
  return J::object({{"OTIO_SCHEMA", J::string("ExternalReference.1")},
                    {"metadata", empty_object()},
                    {"name", J::string(std::move(name))},
                    {"available_range", std::move(available)},
                    {"available_image_bounds", J::null()},
                    {"target_url", J::string(std::move(url))}});
}

J clip(J metadata, std::string name, J range, J effects, bool enabled, J reference) {
  return J::object({{"OTIO_SCHEMA", J::string("Clip.2")},
                    {"metadata", std::move(metadata)},
                    {"name", J::string(std::move(name))},
                    {"source_range", std::move(range)},
                    {"effects", std::move(effects)},
                    {"markers", empty_array()},
                    {"enabled", J::boolean(enabled)},
                    {"color", J::null()},
                    {"media_references", J::object({{"DEFAULT_MEDIA", std::move(reference)}})},
                    {"active_media_reference_key", J::string("DEFAULT_MEDIA")}});
}

J track(std::string name, std::string_view kind, std::vector<J> children) {
  return J::object({{"OTIO_SCHEMA", J::string("Track.1")},
                    {"metadata", empty_object()},
                    {"name", J::string(std::move(name))},
                    {"source_range", J::null()},
                    {"effects", empty_array()},
                    {"markers", empty_array()},
                    {"enabled", J::boolean(true)},
                    {"color", J::null()},
                    {"children", J::array(std::move(children))},
                    {"kind", J::string(std::string(kind))}});
}

J zoom_metadata(const std::vector<MotionKey>& keys) {
  bool full = false;
  for (const auto& k : keys)
    full = full || std::abs(k.rotation) > 1e-9 || std::abs(k.opacity - 1) > 1e-9;
  std::vector<J> rows;
  for (const auto& k : keys) {
    std::vector<J> row{J::integer(k.at), J::real(k.scale), J::real(k.x), J::real(k.y)};
    if (full) {
      row.push_back(J::real(k.rotation));
      row.push_back(J::real(k.opacity));
    }
    rows.push_back(J::array(std::move(row)));
  }
  return J::object({{"morvane", J::object({{"zoom", J::array(std::move(rows))}})}});
}

J effect(const AnimationEffect& e) {
  std::string name = "Morvane.Animate." + e.name;
  return J::object(
      {{"OTIO_SCHEMA", J::string("Effect.1")},
       {"metadata", J::object({{"morvane", J::object({{"animate", J::from_value(e.value)}})}})},
       {"name", J::string(name)},
       {"effect_name", J::string(name)}});
}

std::vector<J> clip_track(const frames::FrameTimeline& tl, const TimelineInput& input,
                          const std::vector<std::string>& urls, bool video,
                          const std::string& rate) {
  std::vector<J> children;
  const std::string name = xml::file_name(tl.sources.front().media_url);
  std::int64_t p = 0;
  for (std::size_t i = 0; i < tl.clips.size(); ++i) {
    const auto& c = tl.clips[i];
    if (c.rec_in > p) children.push_back(gap(c.rec_in - p, rate));
    J metadata = empty_object();
    std::vector<J> effects;
    if (video && i < input.motion.size() && input.motion[i]) {
      if (!input.motion[i]->keys.empty()) metadata = zoom_metadata(input.motion[i]->keys);
      for (const auto& e : input.motion[i]->effects) effects.push_back(effect(e));
    }
    const auto& src = tl.sources[c.source];
    children.push_back(clip(std::move(metadata), name,
                            time_range(c.src_in, c.src_out - c.src_in, rate),
                            J::array(std::move(effects)), true,
                            external_reference(xml::file_name(src.media_url),
                                               time_range(0, src.frames, rate), urls[c.source])));
    p = c.rec_out();
  }
  // A plan that ends in a pause runs on past its last clip.
  if (p < tl.frames) children.push_back(gap(tl.frames - p, rate));
  return children;
}

}  // namespace

std::expected<Written, NleError> otio(const EditPlan& plan, const MediaInfo& media,
                                      const TimelineInput& input) {
  const std::string path = media.path.string();
  if (!media.video) return std::unexpected(NleError::no_video(path));
  auto tl = frames::timeline_for(plan, media, input);
  if (!tl) return std::unexpected(tl.error());
  std::vector<std::string> urls;
  for (const auto& s : tl->sources) {
    auto url = xml::file_url(s.media_url);
    if (!url) return std::unexpected(url.error());
    urls.push_back(url->url());
  }
  const Rational r = tl->rate.get();
  const std::string rate = real_text(static_cast<double>(r.num()) / static_cast<double>(r.den()));

  std::vector<J> tracks;
  tracks.push_back(track("V1", "Video", clip_track(*tl, input, urls, true, rate)));
  for (const auto& o : input.overlays) {
    auto url = xml::file_url(o.path);
    if (!url) return std::unexpected(url.error());
    bool placed = std::abs(o.scale - 1) >= 1e-9 || std::abs(o.x) >= 1e-9 || std::abs(o.y) >= 1e-9;
    J metadata = placed
                     ? J::object({{"morvane", J::object({{"place", J::object({
                                                                       {"scale", J::real(o.scale)},
                                                                       {"dx", J::real(o.x)},
                                                                       {"dy", J::real(o.y)},
                                                                   })}})}})
                     : empty_object();
    std::vector<J> children;
    std::int64_t p = 0;
    for (const auto& c : tl->clips) {
      std::int64_t end = std::min(o.frames, c.rec_out());
      if (c.rec_in >= end) continue;
      if (c.rec_in > p) children.push_back(gap(c.rec_in - p, rate));
      children.push_back(
          clip(metadata, o.name, time_range(c.rec_in, end - c.rec_in, rate), empty_array(), true,
               external_reference(o.name, time_range(0, o.frames, rate), url->url())));
      p = end;
    }
    tracks.push_back(track(o.name, "Video", std::move(children)));
  }
  if (!media.audio.empty())
    tracks.push_back(track("A1", "Audio", clip_track(*tl, input, urls, false, rate)));

  auto placed = sound_frames(input.sounds, tl->frame_duration);
  if (!placed) return std::unexpected(NleError::time(path, placed.error()));
  std::uint32_t lanes = 0;
  for (const auto& s : *placed) lanes = std::max(lanes, s.lane + 1);
  for (std::uint32_t lane = 0; lane < lanes; ++lane) {
    std::vector<J> children;
    std::int64_t p = 0;
    for (const auto& s : *placed) {
      if (s.lane != lane) continue;
      auto url = xml::file_url(s.sound->path);
      if (!url) return std::unexpected(url.error());
      if (s.start > p) children.push_back(gap(s.start - p, rate));
      J metadata =
          s.sound->gain_db != 0 || s.sound->muted
              ? J::object({{"morvane", J::object({{"volume_db", J::integer(s.sound->gain_db)},
                                                  {"muted", J::boolean(s.sound->muted)}})}})
              : empty_object();
      std::string name = xml::file_name(s.sound->path);
      children.push_back(clip(std::move(metadata), name, time_range(0, s.length, rate),
                              empty_array(), !s.sound->muted,
                              external_reference(name, time_range(0, s.length, rate), url->url())));
      p = s.start + s.length;
    }
    tracks.push_back(track(fmt::format("SFX {}", lane + 1), "Audio", std::move(children)));
  }

  J stack = J::object({{"OTIO_SCHEMA", J::string("Stack.1")},
                       {"metadata", empty_object()},
                       {"name", J::string("tracks")},
                       {"source_range", J::null()},
                       {"effects", empty_array()},
                       {"markers", empty_array()},
                       {"enabled", J::boolean(true)},
                       {"color", J::null()},
                       {"children", J::array(std::move(tracks))}});
  J timeline = J::object({{"OTIO_SCHEMA", J::string("Timeline.1")},
                          {"metadata", empty_object()},
                          {"name", J::string(input.name)},
                          {"global_start_time", rational_time(0, rate)},
                          {"tracks", std::move(stack)}});
  Written w;
  w.text.reserve(4096 * tl->clips.size() + 4096);
  write_json(timeline, w.text, 0);
  w.notes = tl->notes;
  return w;
}

}  // namespace vx_nle::otio
