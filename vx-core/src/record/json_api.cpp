// The untyped entry points of json.hpp.

#include <limits>

#include "record/json_cursor.hpp"
#include "record/text_forms.hpp"
#include "record/writers.hpp"
#include "vx_core/json.hpp"

namespace vx_core::json {

std::expected<Value, Error> parse(std::string_view text) {
  record::jsontext::Cursor c(text);
  Value v;
  if (c.value(v) && c.end_text()) return v;
  return std::unexpected(c.error());
}

std::string write(const Value& v, Layout layout) {
  std::string out;
  // No allowance: a tree built in code is written however deep it is.
  record::writers::append_value(out, v, TextStyle{layout}, 0, std::numeric_limits<int>::max());
  return out;
}

std::string format_f64(double v, bool exponent_plus) {
  std::string s;
  record::text::append_f64(s, v, exponent_plus);
  return s;
}

std::string format_f32(float v, bool exponent_plus) {
  std::string s;
  record::text::append_f32(s, v, exponent_plus);
  return s;
}

std::string quote(std::string_view s) {
  std::string out;
  record::text::append_quoted(out, s);
  return out;
}

}  // namespace vx_core::json
