// How ffprobe's JSON reads into the probe records: only the keys listed are
// read, every other key is skipped, and the kinds are strict (numbers where
// numbers are expected, texts where texts are).

#include "probe/raw.hpp"
#include "vx_core/error.hpp"
#include "vx_core/json.hpp"
#include "vx_core/record.hpp"

namespace vx_media::probe {
namespace {

namespace json = vx_core::json;
using namespace vx_core::record;

// The reader's own wording for a value of the wrong kind.
std::string kind_word(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::Null:
      return "null";
    case json::Value::Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case json::Value::Kind::String:
      return "string " + vx_core::error::quoted(vx_core::error::clipped(v.as_string()));
    case json::Value::Kind::Array:
      return "sequence";
    default:
      return "map";
  }
}

json::Value number_value(const RawNumber& n) {
  switch (n.kind) {
    case RawNumber::Kind::PosInt:
      return json::Value(n.pos);
    case RawNumber::Kind::NegInt:
      return json::Value(n.neg);
    case RawNumber::Kind::Float:
      return json::Value(n.real);
  }
  return {};
}

std::expected<RawNumber, std::string> number_from(json::Value v) {
  switch (v.kind()) {
    case json::Value::Kind::PosInt:
      return RawNumber{RawNumber::Kind::PosInt, v.as_pos_int(), 0, 0};
    case json::Value::Kind::NegInt:
      return RawNumber{RawNumber::Kind::NegInt, 0, v.as_neg_int(), 0};
    case json::Value::Kind::Float:
      return RawNumber{RawNumber::Kind::Float, 0, 0, v.as_float()};
    default:
      return std::unexpected("invalid type: " + kind_word(v) + ", expected a number");
  }
}

}  // namespace

const Kind& describe(Of<RawNumber>) {
  static const Kind k = converted<RawNumber, json::Value>(&number_value, &number_from);
  return k;
}

const Kind& describe(Of<RawDisposition>) {
  static const Kind k = record<RawDisposition>(
      "RawDisposition", unknown::skip, {defaulted("attached_pic", &RawDisposition::attached_pic)});
  return k;
}

const Kind& describe(Of<RawSideData>) {
  static const Kind k =
      record<RawSideData>("RawSideData", unknown::skip,
                          {optional("side_data_type", &RawSideData::side_data_type),
                           optional("rotation", &RawSideData::rotation)});
  return k;
}

const Kind& describe(Of<RawTags>) {
  static const Kind k = record<RawTags>(
      "RawTags", unknown::skip,
      {optional("rotate", &RawTags::rotate), optional("DURATION", &RawTags::duration)});
  return k;
}

const Kind& describe(Of<RawStream>) {
  static const Kind k = record<RawStream>("RawStream", unknown::skip,
                                          {defaulted("index", &RawStream::index),
                                           optional("codec_name", &RawStream::codec_name),
                                           optional("codec_type", &RawStream::codec_type),
                                           optional("profile", &RawStream::profile),
                                           optional("level", &RawStream::level),
                                           optional("pix_fmt", &RawStream::pix_fmt),
                                           optional("width", &RawStream::width),
                                           optional("height", &RawStream::height),
                                           optional("time_base", &RawStream::time_base),
                                           optional("avg_frame_rate", &RawStream::avg_frame_rate),
                                           optional("r_frame_rate", &RawStream::r_frame_rate),
                                           optional("start_pts", &RawStream::start_pts),
                                           optional("duration_ts", &RawStream::duration_ts),
                                           optional("nb_frames", &RawStream::nb_frames),
                                           optional("color_primaries", &RawStream::color_primaries),
                                           optional("color_transfer", &RawStream::color_transfer),
                                           optional("color_space", &RawStream::color_space),
                                           optional("color_range", &RawStream::color_range),
                                           optional("bit_rate", &RawStream::bit_rate),
                                           optional("sample_rate", &RawStream::sample_rate),
                                           optional("channels", &RawStream::channels),
                                           optional("channel_layout", &RawStream::channel_layout),
                                           optional("disposition", &RawStream::disposition),
                                           defaulted("side_data_list", &RawStream::side_data_list),
                                           optional("tags", &RawStream::tags)});
  return k;
}

const Kind& describe(Of<RawFormat>) {
  static const Kind k = record<RawFormat>("RawFormat", unknown::skip,
                                          {required("format_name", &RawFormat::format_name),
                                           optional("duration", &RawFormat::duration)});
  return k;
}

const Kind& describe(Of<RawProbe>) {
  static const Kind k = record<RawProbe>(
      "RawProbe", unknown::skip,
      {defaulted("streams", &RawProbe::streams), optional("format", &RawProbe::format)});
  return k;
}

std::expected<RawProbe, std::string> read_raw_probe(std::string_view json_text) {
  auto r = vx_core::json::parse_json_bytes<RawProbe>(json_text);
  if (!r) return std::unexpected(r.error().text());
  return std::move(*r);
}

}  // namespace vx_media::probe
