// Writing described kinds as JSON text, pretty (two spaces, no final line
// break) or compact: record keys in declaration order, maps in key order.

#include <charconv>
#include <cmath>
#include <string>

#include "record/access.hpp"
#include "record/text_forms.hpp"
#include "record/writers.hpp"
#include "vx_core/record.hpp"
#include "vx_core/utf8.hpp"

namespace vx_core::record {
namespace writers {

bool omitted(const FieldDesc& f, const void* p) {
  if (f.omit == Omit::Never) return false;
  if (f.omit == Omit::Always) return true;
  if (f.omit == Omit::When) return f.omit_test(p);
  const Kind& k = f.kind();
  if (k.cat == Cat::Converted) {
    // A converted value is left out when the value it is written as would be.
    Temp inner(k.converted->inner());
    k.converted->to(k.converted->to_fn, p, inner.get());
    FieldDesc as_inner = f;
    as_inner.kind = k.converted->inner;
    return omitted(as_inner, inner.get());
  }
  switch (f.omit) {
    case Omit::None:
      return k.cat == Cat::Optional && !k.optional->has(p);
    case Omit::Empty:
      switch (k.cat) {
        case Cat::List:
        case Cat::Set:
          return k.seq->size(p) == 0;
        case Cat::Map:
          return k.map->size(p) == 0;
        case Cat::String:
          return static_cast<const std::string*>(p)->empty();
        case Cat::Path:
          return static_cast<const std::filesystem::path*>(p)->empty();
        case Cat::Optional:
          return !k.optional->has(p);
        case Cat::Any:
          return static_cast<const json::Value*>(p)->is_null();
        default:
          return false;
      }
    case Omit::False:
      if (k.cat == Cat::Fixed && k.fixed->is_array && k.fixed->kinds[0]().cat == Cat::Bool) {
        // An array of flags is left out when every flag is false.
        for (std::size_t i = 0; i < k.fixed->count; ++i)
          if (*static_cast<const bool*>(k.fixed->at(p, i))) return false;
        return true;
      }
      return k.cat == Cat::Bool && !*static_cast<const bool*>(p);
    case Omit::Zero:
      if (k.cat == Cat::Int) {
        access::Int v = access::load_int(k.int_type, p);
        return !v.negative && v.u == 0;
      }
      if (k.cat == Cat::Float)
        return k.float_type == FloatType::F32 ? *static_cast<const float*>(p) == 0
                                              : *static_cast<const double*>(p) == 0;
      return false;
    default:
      return false;
  }
}

bool path_text(const std::filesystem::path& p, const std::string*& t) {
  t = &p.native();
  return utf8::valid(*t);
}

namespace {
void indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}
void append_uint(std::string& out, std::uint64_t v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}
void append_int(std::string& out, std::int64_t v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}
}  // namespace

bool append_value(std::string& out, const json::Value& v, const TextStyle& style, int depth,
                  int left) {
  // Written without recursion: one open container per step on `open`.
  struct Open {
    const json::Value* v;
    std::size_t next;                 // arrays: the next element
    json::Object::const_iterator it;  // objects: the next member
  };
  const bool pretty = style.layout == Layout::Pretty;
  std::vector<Open> open;
  const json::Value* at = &v;
  for (;;) {
    if (at) {
      switch (at->kind()) {
        case json::Value::Kind::Null:
          out += "null";
          break;
        case json::Value::Kind::Bool:
          out += at->as_bool() ? "true" : "false";
          break;
        case json::Value::Kind::PosInt:
          append_uint(out, at->as_pos_int());
          break;
        case json::Value::Kind::NegInt:
          append_int(out, at->as_neg_int());
          break;
        case json::Value::Kind::Float:
          if (std::isfinite(at->as_float()))
            text::append_f64(out, at->as_float(), style.exponent_plus);
          else
            out += "null";
          break;
        case json::Value::Kind::String:
          text::append_quoted(out, at->as_string());
          break;
        case json::Value::Kind::Array:
        case json::Value::Kind::Object:
          if (static_cast<int>(open.size()) + 1 >= left) return false;
          out += at->is_array() ? '[' : '{';
          open.push_back(
              {at, 0, at->is_object() ? at->as_object().begin() : json::Object::const_iterator()});
          break;
      }
      at = nullptr;
    }
    if (open.empty()) return true;
    Open& o = open.back();
    const int inner = depth + static_cast<int>(open.size());
    const bool first = o.v->is_array() ? o.next == 0 : o.it == o.v->as_object().begin();
    const bool done =
        o.v->is_array() ? o.next == o.v->as_array().size() : o.it == o.v->as_object().end();
    if (done) {
      const char close = o.v->is_array() ? ']' : '}';
      open.pop_back();
      if (pretty && !first) indent(out, inner - 1);
      out += close;
      continue;
    }
    if (!first) out += ',';
    if (pretty) indent(out, inner);
    if (o.v->is_array()) {
      at = &o.v->as_array()[o.next++];
    } else {
      text::append_quoted(out, o.it->first);
      out += pretty ? ": " : ":";
      at = &o.it->second;
      ++o.it;
    }
  }
}

}  // namespace writers

namespace {

class TextWriter {
 public:
  TextWriter(std::string& out, const TextStyle& style, Error& err)
      : out_(out), style_(style), pretty_(style.layout == Layout::Pretty), err_(err) {}

  bool write(const Kind& k, const void* in);

 private:
  bool fail(std::string m) {
    err_.message = std::move(m);
    return false;
  }
  bool open(char c) {
    out_ += c;
    return ++depth_ < access::kNestingLimit || fail(access::kTooDeep);
  }
  bool any(const json::Value& v) {
    return writers::append_value(out_, v, style_, depth_, access::kNestingLimit - depth_) ||
           fail(access::kTooDeep);
  }
  void item(bool& first) {
    if (!first) out_ += ',';
    first = false;
    if (pretty_) writers_indent();
  }
  void writers_indent() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }
  void close(char c, bool any) {
    --depth_;
    if (pretty_ && any) writers_indent();
    out_ += c;
  }
  void key(std::string_view k) {
    text::append_quoted(out_, k);
    out_ += pretty_ ? ": " : ":";
  }
  bool fields(const RecordDesc& d, const void* in, bool& first);
  bool record(const RecordDesc& d, const void* in, const std::string* tag_key = nullptr,
              const std::string* tag = nullptr);
  bool map_key(const Kind& kk, const void* key);
  bool write_union(const UnionDesc& u, const void* in);

  std::string& out_;
  const TextStyle& style_;
  bool pretty_;
  int depth_ = 0;
  Error& err_;
};

bool TextWriter::write(const Kind& k, const void* in) {
  switch (k.cat) {
    case Cat::Bool:
      out_ += *static_cast<const bool*>(in) ? "true" : "false";
      return true;
    case Cat::Int: {
      access::Int v = access::load_int(k.int_type, in);
      char b[24];
      auto r =
          v.negative ? std::to_chars(b, b + sizeof b, v.i) : std::to_chars(b, b + sizeof b, v.u);
      out_.append(b, r.ptr);
      return true;
    }
    case Cat::Float:
      if (k.float_type == FloatType::F32) {
        float f = *static_cast<const float*>(in);
        if (std::isfinite(f))
          text::append_f32(out_, f, style_.exponent_plus);
        else
          out_ += "null";
      } else {
        double d = *static_cast<const double*>(in);
        if (std::isfinite(d))
          text::append_f64(out_, d, style_.exponent_plus);
        else
          out_ += "null";
      }
      return true;
    case Cat::String:
      text::append_quoted(out_, *static_cast<const std::string*>(in));
      return true;
    case Cat::Path: {
      const std::string* t;
      if (!writers::path_text(*static_cast<const std::filesystem::path*>(in), t))
        return fail(writers::kBadPath);
      text::append_quoted(out_, *t);
      return true;
    }
    case Cat::Any:
      return any(*static_cast<const json::Value*>(in));
    case Cat::Optional:
      if (!k.optional->has(in)) {
        out_ += "null";
        return true;
      }
      return write(k.optional->inner(), k.optional->get(in));
    case Cat::List:
    case Cat::Set: {
      struct Ctx {
        TextWriter* w;
        const Kind* ek;
        bool first = true;
      } ctx{this, &k.seq->elem()};
      if (!open('[')) return false;
      bool ok = k.seq->each(in, &ctx, [](void* c, const void* e) {
        auto& x = *static_cast<Ctx*>(c);
        x.w->item(x.first);
        return x.w->write(*x.ek, e);
      });
      if (!ok) return false;
      close(']', !ctx.first);
      return true;
    }
    case Cat::Map: {
      struct Ctx {
        TextWriter* w;
        const Kind* kk;
        const Kind* vk;
        bool first = true;
      } ctx{this, &k.map->key(), &k.map->value()};
      if (!open('{')) return false;
      bool ok = k.map->each(in, &ctx, [](void* c, const void* key, const void* value) {
        auto& x = *static_cast<Ctx*>(c);
        x.w->item(x.first);
        if (!x.w->map_key(*x.kk, key)) return false;
        return x.w->write(*x.vk, value);
      });
      if (!ok) return false;
      close('}', !ctx.first);
      return true;
    }
    case Cat::Fixed: {
      const FixedOps& f = *k.fixed;
      if (!open('[')) return false;
      bool first = true;
      for (std::size_t i = 0; i < f.count; ++i) {
        item(first);
        if (!write(f.kinds[f.is_array ? 0 : i](), f.at(in, i))) return false;
      }
      close(']', !first);
      return true;
    }
    case Cat::Record:
      return record(*k.record, in);
    case Cat::Enum: {
      const EnumDesc& e = *k.enumeration;
      const std::string* name = e.written_name(e.get(in));
      if (!name) return fail("value outside enumeration " + e.name);
      text::append_quoted(out_, *name);
      return true;
    }
    case Cat::Union:
      return write_union(*k.union_, in);
    case Cat::Converted: {
      const ConvertedDesc& c = *k.converted;
      access::Temp inner(c.inner());
      c.to(c.to_fn, in, inner.get());
      return write(c.inner(), inner.get());
    }
  }
  return false;
}

bool TextWriter::map_key(const Kind& kk, const void* key) {
  if (kk.cat == Cat::Int) {
    access::Int v = access::load_int(kk.int_type, key);
    char b[26];
    b[0] = '"';
    auto r = v.negative ? std::to_chars(b + 1, b + sizeof b, v.i)
                        : std::to_chars(b + 1, b + sizeof b, v.u);
    *r.ptr = '"';
    out_.append(b, r.ptr + 1);
  } else if (kk.cat == Cat::Enum) {
    const EnumDesc& e = *kk.enumeration;
    const std::string* name = e.written_name(e.get(key));
    if (!name) return fail("value outside enumeration " + e.name);
    text::append_quoted(out_, *name);
  } else {
    text::append_quoted(out_, *static_cast<const std::string*>(key));
  }
  out_ += pretty_ ? ": " : ":";
  return true;
}

bool TextWriter::fields(const RecordDesc& d, const void* in, bool& first) {
  for (const FieldDesc& f : d.fields) {
    const void* p = access::field(in, f);
    if (f.flatten) {
      if (!fields(*f.kind().record, p, first)) return false;
      continue;
    }
    if (writers::omitted(f, p)) continue;
    item(first);
    key(f.key);
    if (!write(f.kind(), p)) return false;
  }
  return true;
}

bool TextWriter::record(const RecordDesc& d, const void* in, const std::string* tag_key,
                        const std::string* tag) {
  bool first = true;
  if (d.positional) {
    if (!open('[')) return false;
    for (const FieldDesc& f : d.fields) {
      item(first);
      if (!write(f.kind(), access::field(in, f))) return false;
    }
    close(']', !first);
    return true;
  }
  if (!open('{')) return false;
  if (tag_key) {
    item(first);
    key(*tag_key);
    text::append_quoted(out_, *tag);
  }
  if (!fields(d, in, first)) return false;
  if (d.unknown == Unknown::Hold) {
    for (const auto& [k, v] :
         *static_cast<const json::Object*>(access::member(in, d.hold_offset))) {
      item(first);
      key(k);
      if (!any(v)) return false;
    }
  }
  close('}', !first);
  return true;
}

bool TextWriter::write_union(const UnionDesc& u, const void* in) {
  std::size_t i = u.index(in);
  const VariantDesc& v = u.variants[i];
  const void* alt = u.get(in, i);
  switch (u.tagging) {
    case Tagging::Untagged:
      if (v.payload == Payload::Unit) {
        out_ += "null";
        return true;
      }
      return write(v.kind(), alt);
    case Tagging::Internal:
      if (v.payload == Payload::Unit) {
        bool first = true;
        if (!open('{')) return false;
        item(first);
        key(u.tag_key);
        text::append_quoted(out_, v.tag);
        close('}', true);
        return true;
      }
      return record(v.fields_record(), alt, &u.tag_key, &v.tag);
    case Tagging::External: {
      if (v.payload == Payload::Unit) {
        text::append_quoted(out_, v.tag);
        return true;
      }
      bool first = true;
      if (!open('{')) return false;
      item(first);
      key(v.tag);
      if (!write(v.kind(), alt)) return false;
      close('}', true);
      return true;
    }
  }
  return false;
}

}  // namespace

namespace erased {
bool write_text(const Kind& k, const void* in, const TextStyle& style, std::string& out,
                Error& err) {
  out.reserve(out.size() + 128);
  TextWriter w(out, style, err);
  return w.write(k, in);
}
}  // namespace erased

}  // namespace vx_core::record
