// Writing described kinds into JSON value trees: the same members and value
// forms as the text writers; objects keep their keys in ascending byte order.

#include <cmath>
#include <string>

#include "record/access.hpp"
#include "record/writers.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record {
namespace {

using json::Value;

class ValueWriter {
 public:
  explicit ValueWriter(Error& err) : err_(err) {}
  bool write(const Kind& k, const void* in, Value& out);

 private:
  bool fail(std::string m) {
    err_.message = std::move(m);
    return false;
  }
  bool fields(const RecordDesc& d, const void* in, json::Object& o);
  bool key_text(const Kind& kk, const void* key, std::string& out);
  Error& err_;
  int left_ = access::kNestingLimit;
};

bool ValueWriter::key_text(const Kind& kk, const void* key, std::string& out) {
  if (kk.cat == Cat::Int) {
    access::Int v = access::load_int(kk.int_type, key);
    out = v.negative ? std::to_string(v.i) : std::to_string(v.u);
  } else if (kk.cat == Cat::Enum) {
    const EnumDesc& e = *kk.enumeration;
    const std::string* name = e.written_name(e.get(key));
    if (!name) return fail("value outside enumeration " + e.name);
    out = *name;
  } else {
    out = *static_cast<const std::string*>(key);
  }
  return true;
}

bool ValueWriter::fields(const RecordDesc& d, const void* in, json::Object& o) {
  for (const FieldDesc& f : d.fields) {
    const void* p = access::field(in, f);
    if (f.flatten) {
      if (!fields(*f.kind().record, p, o)) return false;
      continue;
    }
    if (writers::omitted(f, p)) continue;
    Value v;
    if (!write(f.kind(), p, v)) return false;
    o.insert_or_assign(f.key, std::move(v));
  }
  return true;
}

bool ValueWriter::write(const Kind& k, const void* in, Value& out) {
  switch (k.cat) {
    case Cat::Bool:
      out = Value(*static_cast<const bool*>(in));
      return true;
    case Cat::Int: {
      access::Int v = access::load_int(k.int_type, in);
      out = v.negative ? Value(v.i) : Value(v.u);
      return true;
    }
    case Cat::Float: {
      double d = k.float_type == FloatType::F32
                     ? static_cast<double>(*static_cast<const float*>(in))
                     : *static_cast<const double*>(in);
      out = std::isfinite(d) ? Value(d) : Value();
      return true;
    }
    case Cat::String:
      out = Value(*static_cast<const std::string*>(in));
      return true;
    case Cat::Path: {
      const std::string* t;
      if (!writers::path_text(*static_cast<const std::filesystem::path*>(in), t))
        return fail(writers::kBadPath);
      out = Value(*t);
      return true;
    }
    case Cat::Any:
      if (!access::nests_within(*static_cast<const Value*>(in), left_))
        return fail(access::kTooDeep);
      out = *static_cast<const Value*>(in);
      return true;
    case Cat::Optional:
      if (!k.optional->has(in)) {
        out = Value();
        return true;
      }
      return write(k.optional->inner(), k.optional->get(in), out);
    case Cat::List:
    case Cat::Set: {
      access::Level level(left_);
      if (!level.ok()) return fail(access::kTooDeep);
      struct Ctx {
        ValueWriter* w;
        const Kind* ek;
        json::Array a;
      } ctx{this, &k.seq->elem(), {}};
      ctx.a.reserve(k.seq->size(in));
      bool ok = k.seq->each(in, &ctx, [](void* c, const void* e) {
        auto& x = *static_cast<Ctx*>(c);
        x.a.emplace_back();
        return x.w->write(*x.ek, e, x.a.back());
      });
      if (!ok) return false;
      out = Value(std::move(ctx.a));
      return true;
    }
    case Cat::Map: {
      access::Level level(left_);
      if (!level.ok()) return fail(access::kTooDeep);
      struct Ctx {
        ValueWriter* w;
        const Kind* kk;
        const Kind* vk;
        json::Object o;
      } ctx{this, &k.map->key(), &k.map->value(), {}};
      bool ok = k.map->each(in, &ctx, [](void* c, const void* key, const void* value) {
        auto& x = *static_cast<Ctx*>(c);
        std::string text;
        Value v;
        if (!x.w->key_text(*x.kk, key, text) || !x.w->write(*x.vk, value, v)) return false;
        x.o.insert_or_assign(std::move(text), std::move(v));
        return true;
      });
      if (!ok) return false;
      out = Value(std::move(ctx.o));
      return true;
    }
    case Cat::Fixed: {
      access::Level level(left_);
      if (!level.ok()) return fail(access::kTooDeep);
      const FixedOps& f = *k.fixed;
      json::Array a(f.count);
      for (std::size_t i = 0; i < f.count; ++i)
        if (!write(f.kinds[f.is_array ? 0 : i](), f.at(in, i), a[i])) return false;
      out = Value(std::move(a));
      return true;
    }
    case Cat::Record: {
      access::Level level(left_);
      if (!level.ok()) return fail(access::kTooDeep);
      const RecordDesc& d = *k.record;
      if (d.positional) {
        json::Array a(d.fields.size());
        for (std::size_t i = 0; i < d.fields.size(); ++i)
          if (!write(d.fields[i].kind(), access::field(in, d.fields[i]), a[i])) return false;
        out = Value(std::move(a));
        return true;
      }
      json::Object o;
      if (!fields(d, in, o)) return false;
      if (d.unknown == Unknown::Hold) {
        for (const auto& [key, v] :
             *static_cast<const json::Object*>(access::member(in, d.hold_offset))) {
          if (!access::nests_within(v, left_)) return fail(access::kTooDeep);
          o.insert_or_assign(key, v);
        }
      }
      out = Value(std::move(o));
      return true;
    }
    case Cat::Enum: {
      const EnumDesc& e = *k.enumeration;
      const std::string* name = e.written_name(e.get(in));
      if (!name) return fail("value outside enumeration " + e.name);
      out = Value(*name);
      return true;
    }
    case Cat::Union: {
      const UnionDesc& u = *k.union_;
      std::size_t i = u.index(in);
      const VariantDesc& v = u.variants[i];
      const void* alt = u.get(in, i);
      if (u.tagging == Tagging::Untagged) {
        if (v.payload == Payload::Unit) {
          out = Value();
          return true;
        }
        return write(v.kind(), alt, out);
      }
      if (u.tagging == Tagging::External && v.payload == Payload::Unit) {
        out = Value(v.tag);
        return true;
      }
      access::Level level(left_);
      if (!level.ok()) return fail(access::kTooDeep);
      if (u.tagging == Tagging::Internal) {
        json::Object o;
        if (v.payload != Payload::Unit && !fields(v.fields_record(), alt, o)) return false;
        o.insert_or_assign(u.tag_key, Value(v.tag));
        out = Value(std::move(o));
        return true;
      }
      Value payload;
      if (!write(v.kind(), alt, payload)) return false;
      json::Object o;
      o.emplace(v.tag, std::move(payload));
      out = Value(std::move(o));
      return true;
    }
    case Cat::Converted: {
      const ConvertedDesc& c = *k.converted;
      access::Temp inner(c.inner());
      c.to(c.to_fn, in, inner.get());
      return write(c.inner(), inner.get(), out);
    }
  }
  return false;
}

// The first float that would be written as null where null does not read
// back: anywhere but directly inside an optional. `left` is the nesting
// allowance at `in`; past it the search gives up, as the writers fail there.
bool find_unreadable(const Kind& k, const void* in, std::string& path, bool in_optional, int left) {
  const int inner = left - 1;  // the allowance inside a container written for `in`
  switch (k.cat) {
    case Cat::Float: {
      double d = k.float_type == FloatType::F32
                     ? static_cast<double>(*static_cast<const float*>(in))
                     : *static_cast<const double*>(in);
      return !in_optional && !std::isfinite(d);
    }
    case Cat::Optional:
      return k.optional->has(in) &&
             find_unreadable(k.optional->inner(), k.optional->get(in), path, true, left);
    case Cat::List:
    case Cat::Set: {
      if (inner <= 0) return false;
      struct Ctx {
        const Kind* ek;
        std::string* path;
        int left;
        std::size_t i = 0;
      } ctx{&k.seq->elem(), &path, inner};
      bool clean = k.seq->each(in, &ctx, [](void* c, const void* e) {
        auto& x = *static_cast<Ctx*>(c);
        std::string sub;
        if (find_unreadable(*x.ek, e, sub, false, x.left)) {
          *x.path = "[" + std::to_string(x.i) + "]" + sub;
          return false;
        }
        ++x.i;
        return true;
      });
      return !clean;
    }
    case Cat::Map: {
      if (inner <= 0) return false;
      struct Ctx {
        const Kind* vk;
        std::string* path;
        int left;
      } ctx{&k.map->value(), &path, inner};
      bool clean = k.map->each(in, &ctx, [](void* c, const void*, const void* value) {
        auto& x = *static_cast<Ctx*>(c);
        std::string sub;
        if (find_unreadable(*x.vk, value, sub, false, x.left)) {
          *x.path = "[...]" + sub;
          return false;
        }
        return true;
      });
      return !clean;
    }
    case Cat::Fixed:
      if (inner <= 0) return false;
      for (std::size_t i = 0; i < k.fixed->count; ++i) {
        std::string sub;
        if (find_unreadable(k.fixed->kinds[k.fixed->is_array ? 0 : i](), k.fixed->at(in, i), sub,
                            false, inner)) {
          path = "[" + std::to_string(i) + "]" + sub;
          return true;
        }
      }
      return false;
    case Cat::Record:
      if (inner <= 0) return false;
      for (const FieldDesc& f : k.record->fields) {
        const void* p = access::field(in, f);
        if (!f.flatten && writers::omitted(f, p)) continue;
        std::string sub;
        // An embedded record's keys stand in this record's object.
        if (find_unreadable(f.kind(), p, sub, false, f.flatten ? left : inner)) {
          path = (f.flatten || f.key.empty() ? std::string() : "." + f.key) + sub;
          return true;
        }
      }
      return false;
    case Cat::Union: {
      const UnionDesc& u = *k.union_;
      std::size_t i = u.index(in);
      const VariantDesc& v = u.variants[i];
      // Only the external form wraps the payload in an object of its own.
      return v.payload != Payload::Unit &&
             find_unreadable(v.kind(), u.get(in, i), path, false,
                             u.tagging == Tagging::External ? inner : left);
    }
    default:
      return false;
  }
}

}  // namespace

namespace erased {
bool write_value(const Kind& k, const void* in, json::Value& out, Error& err) {
  ValueWriter w(err);
  return w.write(k, in, out);
}

std::string unreadable_float(const Kind& k, const void* in) {
  std::string path;
  if (!find_unreadable(k, in, path, false, access::kNestingLimit)) return {};
  if (path.empty()) return "(the value)";
  return path[0] == '.' ? path.substr(1) : path;
}
}  // namespace erased

}  // namespace vx_core::record
