#include "vx_core/json_value.hpp"

#include <utility>

namespace vx_core::json {
namespace {

// Levels copied and dropped by plain recursion; below them an explicit list
// takes over. Trees read from text never nest this deep.
constexpr int kRecursiveLevels = 200;
thread_local int value_copy_level = 0;
thread_local int value_drop_level = 0;

class ValueLevel {
 public:
  explicit ValueLevel(int& level) : level_(level) { ++level_; }
  ~ValueLevel() { --level_; }
  ValueLevel(const ValueLevel&) = delete;
  ValueLevel& operator=(const ValueLevel&) = delete;

 private:
  int& level_;
};

}  // namespace

Value::Value(const Value& other) {
  if (!other.has_members()) {
    v_ = other.v_;
    return;
  }
  if (value_copy_level >= kRecursiveLevels) {
    copy_deep(other);
    return;
  }
  ValueLevel level(value_copy_level);
  v_ = other.v_;
}

Value& Value::operator=(const Value& other) {
  // Copied first: `other` may live inside this value.
  if (this != &other) *this = Value(other);
  return *this;
}

Value::~Value() {
  if (!has_members()) return;
  if (value_drop_level >= kRecursiveLevels) {
    drop_deep();
    return;
  }
  ValueLevel level(value_drop_level);
  v_.emplace<std::monostate>();
}

void Value::copy_deep(const Value& from) {
  struct Step {
    const Value* from;
    Value* to;
  };
  std::vector<Step> steps{{&from, this}};
  while (!steps.empty()) {
    Step s = steps.back();
    steps.pop_back();
    if (const auto* a = std::get_if<Array>(&s.from->v_)) {
      auto& to = s.to->v_.emplace<Array>(a->size());
      for (std::size_t i = 0; i < a->size(); ++i) steps.push_back({&(*a)[i], &to[i]});
    } else if (const auto* o = std::get_if<Object>(&s.from->v_)) {
      auto& to = s.to->v_.emplace<Object>();
      for (const auto& [key, v] : *o)
        steps.push_back({&v, &to.emplace_hint(to.end(), key, Value())->second});
    } else {
      s.to->v_ = s.from->v_;
    }
  }
}

void Value::drop_deep() {
  // Members that have members of their own move out to a list, so that each
  // value dropped here has nothing below it but leaves and empty containers.
  std::vector<Value> pending;
  auto detach = [&pending](Value& v) {
    if (auto* a = std::get_if<Array>(&v.v_)) {
      for (auto& m : *a)
        if (m.has_members()) pending.push_back(std::exchange(m, Value()));
    } else if (auto* o = std::get_if<Object>(&v.v_)) {
      for (auto& [key, m] : *o)
        if (m.has_members()) pending.push_back(std::exchange(m, Value()));
    }
  };
  detach(*this);
  while (!pending.empty()) {
    Value v = std::exchange(pending.back(), Value());
    pending.pop_back();
    detach(v);
  }
}

bool operator==(const Value& a, const Value& b) {
  if (!a.has_members() || !b.has_members()) return a.v_ == b.v_;
  std::vector<std::pair<const Value*, const Value*>> pairs{{&a, &b}};
  while (!pairs.empty()) {
    auto [x, y] = pairs.back();
    pairs.pop_back();
    if (x->v_.index() != y->v_.index()) return false;
    if (const auto* xa = std::get_if<Array>(&x->v_)) {
      const auto& ya = std::get<Array>(y->v_);
      if (xa->size() != ya.size()) return false;
      for (std::size_t i = 0; i < xa->size(); ++i) pairs.emplace_back(&(*xa)[i], &ya[i]);
    } else if (const auto* xo = std::get_if<Object>(&x->v_)) {
      const auto& yo = std::get<Object>(y->v_);
      if (xo->size() != yo.size()) return false;
      for (auto i = xo->begin(), j = yo.begin(); i != xo->end(); ++i, ++j) {
        if (i->first != j->first) return false;
        pairs.emplace_back(&i->second, &j->second);
      }
    } else if (!(x->v_ == y->v_)) {
      return false;
    }
  }
  return true;
}

}  // namespace vx_core::json
