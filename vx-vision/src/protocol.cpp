#include "vx_vision/protocol.hpp"

#include "vx_core/json.hpp"
#include "vx_core/record.hpp"

namespace vx_vision {

using namespace vx_core::record;

const Kind& describe(Of<Info>) {
  static const Kind k =
      record<Info>("Info", unknown::skip,
                   {required("width", &Info::width), required("height", &Info::height),
                    required("orientation", &Info::orientation), required("hz", &Info::hz),
                    required("vision", &Info::vision)});
  return k;
}

const Kind& describe(Of<Rect>) {
  static const Kind k =
      record<Rect>("Rect", unknown::skip,
                   {required("x", &Rect::x), required("y", &Rect::y), required("w", &Rect::w),
                    required("h", &Rect::h), required("c", &Rect::c)});
  return k;
}

const Kind& describe(Of<Face>) {
  static const Kind k = record<Face>("Face", unknown::skip,
                                     {required("box", &Face::box), defaulted("yaw", &Face::yaw),
                                      defaulted("pitch", &Face::pitch)});
  return k;
}

const Kind& describe(Of<Animal>) {
  static const Kind k = record<Animal>(
      "Animal", unknown::skip, {required("label", &Animal::label), required("box", &Animal::box)});
  return k;
}

const Kind& describe(Of<ClassLabel>) {
  static const Kind k =
      record<ClassLabel>("ClassLabel", unknown::skip,
                         {required("label", &ClassLabel::label), required("c", &ClassLabel::c)});
  return k;
}

const Kind& describe(Of<Frame>) {
  static const Kind k =
      record<Frame>("Frame", unknown::skip,
                    {required("pts", &Frame::pts), required("faces", &Frame::faces),
                     required("humans", &Frame::humans), required("animals", &Frame::animals),
                     required("hands", &Frame::hands), defaulted("classes", &Frame::classes),
                     defaulted("gaze", &Frame::gaze), required("thumb", &Frame::thumb)});
  return k;
}

const Kind& describe(Of<Done>) {
  static const Kind k = record<Done>("Done", unknown::skip, {required("frames", &Done::frames)});
  return k;
}

const Kind& describe(Of<Line>) {
  static const Kind k =
      tagged<Line>("Line", tagging::internal("type"),
                   {fields("info", "Info"), fields("frame", "Frame"), fields("done", "Done")});
  return k;
}

std::expected<Line, std::string> parse_line(std::string_view text) {
  auto line = vx_core::json::parse_json_bytes<Line>(text);
  if (!line) return std::unexpected(line.error().text());
  return std::move(*line);
}

}  // namespace vx_vision
