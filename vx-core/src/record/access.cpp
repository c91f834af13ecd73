#include "record/access.hpp"

#include <utility>

namespace vx_core::record::access {

bool nests_within(const json::Value& v, int left) {
  auto container = [](const json::Value& x) { return x.is_array() || x.is_object(); };
  if (!container(v)) return true;
  if (left <= 1) return false;
  std::vector<std::pair<const json::Value*, int>> open{{&v, 1}};
  while (!open.empty()) {
    const json::Value* x = open.back().first;
    const int level = open.back().second;
    open.pop_back();
    auto member = [&](const json::Value& m) {
      if (!container(m)) return true;
      if (level + 1 >= left) return false;
      open.emplace_back(&m, level + 1);
      return true;
    };
    if (x->is_array()) {
      for (const auto& m : x->as_array())
        if (!member(m)) return false;
    } else {
      for (const auto& [key, m] : x->as_object())
        if (!member(m)) return false;
    }
  }
  return true;
}

bool is_signed(IntType t) {
  return t >= IntType::I8;
}

bool int_fits(IntType t, const Int& v) {
  switch (t) {
    case IntType::U8:
      return !v.negative && v.u <= UINT8_MAX;
    case IntType::U16:
      return !v.negative && v.u <= UINT16_MAX;
    case IntType::U32:
      return !v.negative && v.u <= UINT32_MAX;
    case IntType::U64:
    case IntType::Usize:
      return !v.negative;
    case IntType::I8:
      return v.negative ? v.i >= INT8_MIN : v.u <= INT8_MAX;
    case IntType::I16:
      return v.negative ? v.i >= INT16_MIN : v.u <= INT16_MAX;
    case IntType::I32:
      return v.negative ? v.i >= INT32_MIN : v.u <= INT32_MAX;
    case IntType::I64:
      return v.negative || v.u <= INT64_MAX;
  }
  return false;
}

void store_int(IntType t, void* p, const Int& v) {
  std::int64_t s = v.negative ? v.i : static_cast<std::int64_t>(v.u);
  switch (t) {
    case IntType::U8:
      *static_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(v.u);
      break;
    case IntType::U16:
      *static_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(v.u);
      break;
    case IntType::U32:
      *static_cast<std::uint32_t*>(p) = static_cast<std::uint32_t>(v.u);
      break;
    case IntType::U64:
    case IntType::Usize:
      *static_cast<std::uint64_t*>(p) = v.u;
      break;
    case IntType::I8:
      *static_cast<std::int8_t*>(p) = static_cast<std::int8_t>(s);
      break;
    case IntType::I16:
      *static_cast<std::int16_t*>(p) = static_cast<std::int16_t>(s);
      break;
    case IntType::I32:
      *static_cast<std::int32_t*>(p) = static_cast<std::int32_t>(s);
      break;
    case IntType::I64:
      *static_cast<std::int64_t*>(p) = s;
      break;
  }
}

Int load_int(IntType t, const void* p) {
  Int v;
  std::int64_t s = 0;
  switch (t) {
    case IntType::U8:
      v.u = *static_cast<const std::uint8_t*>(p);
      return v;
    case IntType::U16:
      v.u = *static_cast<const std::uint16_t*>(p);
      return v;
    case IntType::U32:
      v.u = *static_cast<const std::uint32_t*>(p);
      return v;
    case IntType::U64:
    case IntType::Usize:
      v.u = *static_cast<const std::uint64_t*>(p);
      return v;
    case IntType::I8:
      s = *static_cast<const std::int8_t*>(p);
      break;
    case IntType::I16:
      s = *static_cast<const std::int16_t*>(p);
      break;
    case IntType::I32:
      s = *static_cast<const std::int32_t*>(p);
      break;
    case IntType::I64:
      s = *static_cast<const std::int64_t*>(p);
      break;
  }
  v.negative = s < 0;
  v.i = s;
  v.u = v.negative ? 0 : static_cast<std::uint64_t>(s);
  return v;
}

void apply_default(const FieldDesc& f, void* rec) {
  const Kind& k = f.kind();
  void* p = field(rec, f);
  if (f.default_value)
    k.ops.copy(p, f.default_value.get());
  else
    k.ops.reset(p);
}

int settle_absent(const RecordDesc& d, void* rec, const Seen& seen) {
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const FieldDesc& f = d.fields[i];
    if (seen.test(i) || f.flatten) continue;
    if (f.presence == Presence::Required) return static_cast<int>(i);
    apply_default(f, rec);
  }
  return -1;
}

}  // namespace vx_core::record::access
