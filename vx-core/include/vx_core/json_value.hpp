#pragma once
// An in-memory JSON value tree. Objects keep their keys in ascending byte
// order (a later duplicate replaces an earlier one), which is the order every
// value-tree writer and reader of the system relies on. Numbers keep the three
// kinds a JSON number can have here: non-negative integer, negative integer
// and float.
//
// Trees built in code may nest far deeper than any text the readers take:
// copying, comparing and dropping a value never recurse without bound.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vx_core::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  enum class Kind { Null, Bool, PosInt, NegInt, Float, String, Array, Object };

  Value() = default;
  Value(const Value& other);
  Value(Value&&) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&&) noexcept = default;
  ~Value();

  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : Value(static_cast<std::int64_t>(i)) {}
  Value(unsigned u) : v_(static_cast<std::uint64_t>(u)) {}
  Value(std::int64_t i) {
    if (i >= 0) v_ = static_cast<std::uint64_t>(i);
    else v_ = i;
  }
  Value(std::uint64_t u) : v_(u) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const {
    auto k = kind();
    return k == Kind::PosInt || k == Kind::NegInt || k == Kind::Float;
  }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool as_bool() const { return std::get<bool>(v_); }
  std::uint64_t as_pos_int() const { return std::get<std::uint64_t>(v_); }
  std::int64_t as_neg_int() const { return std::get<std::int64_t>(v_); }
  double as_float() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Member lookup on an object; nullptr when absent or not an object.
  const Value* find(std::string_view key) const {
    if (!is_object()) return nullptr;
    auto& o = as_object();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
  }

  friend bool operator==(const Value& a, const Value& b);

 private:
  // Containers with at least one member.
  bool has_members() const {
    if (auto* a = std::get_if<Array>(&v_)) return !a->empty();
    if (auto* o = std::get_if<Object>(&v_)) return !o->empty();
    return false;
  }
  void copy_deep(const Value& from);
  void drop_deep();

  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>
      v_;
};

}  // namespace vx_core::json
