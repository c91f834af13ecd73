#include "json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace vx_app::json_text {
namespace {

using vx_core::json::Value;

Value from_nlohmann(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return Value(j.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return Value(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
      vx_core::json::Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(from_nlohmann(e));
      return Value(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      vx_core::json::Object o;
      for (const auto& [k, v] : j.items()) o.insert_or_assign(k, from_nlohmann(v));
      return Value(std::move(o));
    }
    default:
      return Value();
  }
}

nlohmann::json to_nlohmann(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return nullptr;
    case Value::Kind::Bool:
      return v.as_bool();
    case Value::Kind::PosInt:
      return v.as_pos_int();
    case Value::Kind::NegInt:
      return v.as_neg_int();
    case Value::Kind::Float:
      return v.as_float();
    case Value::Kind::String:
      return v.as_string();
    case Value::Kind::Array: {
      auto a = nlohmann::json::array();
      for (const auto& e : v.as_array()) a.push_back(to_nlohmann(e));
      return a;
    }
    case Value::Kind::Object: {
      auto o = nlohmann::json::object();
      for (const auto& [k, e] : v.as_object()) o[k] = to_nlohmann(e);
      return o;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<Value> parse(std::string_view text) {
  auto j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return from_nlohmann(j);
}

std::string compact(const Value& value) {
  return to_nlohmann(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

double widen(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

}  // namespace vx_app::json_text
