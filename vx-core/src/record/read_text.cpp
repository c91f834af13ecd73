// Reading described kinds from JSON text: document order, duplicates,
// positions, the nesting allowance, "trailing characters" for arrays longer
// than the reader takes.

#include <cstring>
#include <string>
#include <vector>

#include "record/access.hpp"
#include "record/json_cursor.hpp"
#include "record/readers.hpp"
#include "record/text_forms.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record {
namespace {

using jsontext::Cursor;
using jsontext::Number;

// An object member kept for an embedded record: its key and where its value starts.
struct Leftover {
  std::string key;
  const char* key_end;
  const char* value;
  bool taken = false;
};

class TextReader : public Cursor {
 public:
  using Cursor::Cursor;

  bool read(const Kind& k, void* out);

 private:
  bool read_int(const Kind& k, void* out);
  bool read_float(const Kind& k, void* out);
  bool read_string(const Kind& k, void* out);
  bool read_optional(const Kind& k, void* out);
  bool read_seq(const Kind& k, void* out);
  bool read_map(const Kind& k, void* out);
  bool read_map_key(const Kind& key_kind, void* key);
  bool read_fixed(const Kind& k, void* out);
  bool read_record(const RecordDesc& d, void* out, std::string_view expecting,
                   std::string_view tag_key = {});
  bool record_object(const RecordDesc& d, void* out, std::string_view tag_key);
  bool record_elements(const RecordDesc& d, void* out, std::string_view expecting, bool first);
  bool embedded(const RecordDesc& d, void* out, std::vector<Leftover>& leftovers,
                const char* close);
  bool read_enum(const Kind& k, void* out);
  bool read_union(const Kind& k, void* out);
  bool union_external(const UnionDesc& u, void* out);
  bool union_internal(const UnionDesc& u, void* out);
  bool union_untagged(const UnionDesc& u, void* out);
  bool payload(const VariantDesc& v, void* alt);
  bool read_converted(const Kind& k, void* out);
  // The key of a one-key enumeration object, after '{' was consumed.
  bool variant_key(std::string_view& name);

  bool eof_or_type(int c, std::string_view expecting) {
    return c < 0 ? eof_value() : invalid_type(expecting);
  }
};

bool TextReader::read(const Kind& k, void* out) {
  switch (k.cat) {
    case Cat::Bool: {
      int c = peek_ws();
      if (c == 't' || c == 'f') {
        ++pos;
        *static_cast<bool*>(out) = c == 't';
        return ident(c == 't' ? "rue" : "alse");
      }
      return eof_or_type(c, k.expecting);
    }
    case Cat::Int:
      return read_int(k, out);
    case Cat::Float:
      return read_float(k, out);
    case Cat::String:
    case Cat::Path:
      return read_string(k, out);
    case Cat::Any:
      return value(*static_cast<json::Value*>(out));
    case Cat::Optional:
      return read_optional(k, out);
    case Cat::List:
    case Cat::Set:
      return read_seq(k, out);
    case Cat::Map:
      return read_map(k, out);
    case Cat::Fixed:
      return read_fixed(k, out);
    case Cat::Record:
      return read_record(*k.record, out, k.record->expecting);
    case Cat::Enum:
      return read_enum(k, out);
    case Cat::Union:
      return read_union(k, out);
    case Cat::Converted:
      return read_converted(k, out);
  }
  return false;
}

bool TextReader::read_int(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '-' && (c < '0' || c > '9')) return eof_or_type(c, k.expecting);
  Number n;
  if (!number(n)) return false;
  if (n.type == Number::Float)
    return fail_back(text::invalid_type(text::found_float(n.d), k.expecting));
  access::Int v{n.type == Number::Neg, n.u, n.i};
  if (!access::int_fits(k.int_type, v)) {
    std::string found = v.negative ? text::found_int(v.i) : text::found_int(v.u);
    return fail_back(text::invalid_value(found, k.expecting));
  }
  access::store_int(k.int_type, out, v);
  return true;
}

bool TextReader::read_float(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '-' && (c < '0' || c > '9')) return eof_or_type(c, k.expecting);
  Number n;
  if (!number(n)) return false;
  double d = n.type == Number::Pos   ? static_cast<double>(n.u)
             : n.type == Number::Neg ? static_cast<double>(n.i)
                                     : n.d;
  if (k.float_type == FloatType::F32)
    *static_cast<float*>(out) = text::narrow(d);
  else
    *static_cast<double*>(out) = d;
  return true;
}

bool TextReader::read_string(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '"') return eof_or_type(c, k.expecting);
  ++pos;
  std::string_view s;
  if (!string(s)) return false;
  if (k.cat == Cat::Path)
    *static_cast<std::filesystem::path*>(out) = std::filesystem::path(std::string(s));
  else
    static_cast<std::string*>(out)->assign(s);
  return true;
}

bool TextReader::read_optional(const Kind& k, void* out) {
  int c = peek_ws();
  if (c == 'n') {
    ++pos;
    k.optional->reset(out);
    return ident("ull");
  }
  return read(k.optional->inner(), k.optional->emplace(out));
}

bool TextReader::read_seq(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '[') return eof_or_type(c, k.expecting);
  if (!enter(pos)) return false;
  ++pos;
  const SeqOps& s = *k.seq;
  s.clear(out);
  const Kind& ek = s.elem();
  bool first = true;
  if (k.cat == Cat::List) {
    for (;;) {
      int r = next_element(first);
      if (r < 0) return false;
      if (r == 0) break;
      if (!read(ek, s.append(out))) return false;
    }
  } else {
    access::Temp tmp(ek);
    for (;;) {
      int r = next_element(first);
      if (r < 0) return false;
      if (r == 0) break;
      tmp.reset();
      if (!read(ek, tmp.get())) return false;
      s.insert(out, tmp.get());
    }
  }
  ++pos;
  leave();
  return true;
}

bool TextReader::read_map_key(const Kind& kk, void* key) {
  // Positioned at the key's opening quote.
  ++pos;
  if (kk.cat == Cat::Int) {
    // A number in quotes: nothing but the number between them.
    if (pos == end) return fail_eof("EOF while parsing a value");
    if (*pos != '-' && (*pos < '0' || *pos > '9'))
      return fail_at(pos, "invalid value: expected key to be a number in quotes");
    Number n;
    if (!number(n)) return false;
    if (n.type == Number::Float)
      return fail_back(text::invalid_type(text::found_float(n.d), kk.expecting));
    access::Int v{n.type == Number::Neg, n.u, n.i};
    if (!access::int_fits(kk.int_type, v))
      return fail_back(text::invalid_value(v.negative ? text::found_int(v.i) : text::found_int(v.u),
                                           kk.expecting));
    if (pos == end) return fail_eof("EOF while parsing an object");
    if (*pos != '"') return fail_at(pos, "expected `\"`");
    ++pos;
    access::store_int(kk.int_type, key, v);
    return true;
  }
  std::string_view s;
  if (!string(s)) return false;
  if (kk.cat == Cat::Enum) {
    const EnumDesc& e = *kk.enumeration;
    const EnumDesc::Name* n = e.find(s);
    if (!n) return fail_back(text::unknown_variant(s, e.names_list));
    e.set(key, n->value);
    return true;
  }
  *static_cast<std::string*>(key) = std::string(s);
  return true;
}

bool TextReader::read_map(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '{') return eof_or_type(c, k.expecting);
  if (!enter(pos)) return false;
  ++pos;
  const MapOps& m = *k.map;
  m.clear(out);
  const Kind& kk = m.key();
  const Kind& vk = m.value();
  access::Temp key(kk);
  bool first = true;
  for (;;) {
    int r = next_member(first);
    if (r < 0) return false;
    if (r == 0) break;
    key.reset();
    if (!read_map_key(kk, key.get()) || !colon()) return false;
    if (!read(vk, m.slot(out, key.get()))) return false;
  }
  ++pos;
  leave();
  return true;
}

bool TextReader::read_fixed(const Kind& k, void* out) {
  int c = peek_ws();
  if (c != '[') return eof_or_type(c, k.expecting);
  if (!enter(pos)) return false;
  ++pos;
  const FixedOps& f = *k.fixed;
  bool first = true;
  for (std::size_t i = 0; i < f.count; ++i) {
    int r = next_element(first);
    if (r < 0) return false;
    if (r == 0) return fail_at(pos, text::invalid_length(i, k.expecting));
    if (!read(f.kinds[f.is_array ? 0 : i](), f.at(out, i))) return false;
  }
  if (!end_array()) return false;
  leave();
  return true;
}

bool TextReader::read_record(const RecordDesc& d, void* out, std::string_view expecting,
                             std::string_view tag_key) {
  int c = peek_ws();
  if (c == '{' && !d.positional) {
    if (!enter(pos)) return false;
    ++pos;
    if (!record_object(d, out, tag_key)) return false;
    leave();
    return true;
  }
  if (c == '[' && !d.has_flatten && !d.object_only) {
    if (!enter(pos)) return false;
    ++pos;
    if (!record_elements(d, out, expecting, true)) return false;
    leave();
    return true;
  }
  return eof_or_type(c, expecting);
}

bool TextReader::record_object(const RecordDesc& d, void* out, std::string_view tag_key) {
  access::Seen seen(d.fields.size());
  std::vector<Leftover> leftovers;
  json::Object* held = d.unknown == Unknown::Hold
                           ? static_cast<json::Object*>(access::member(out, d.hold_offset))
                           : nullptr;
  if (held) held->clear();
  bool first = true;
  int hint = 0;
  for (;;) {
    int r = next_member(first);
    if (r < 0) return false;
    if (r == 0) break;
    ++pos;
    std::string_view key;
    int i = -1;
    // Writers put keys in declaration order: try the next field's key as it
    // stands (record keys need no escapes) before reading the key in full.
    if (hint < static_cast<int>(d.fields.size())) {
      const std::string& want = d.fields[static_cast<std::size_t>(hint)].key;
      std::size_t len = want.size();
      if (len && static_cast<std::size_t>(end - pos) > len && pos[len] == '"' &&
          std::memcmp(pos, want.data(), len) == 0) {
        key = std::string_view(pos, len);
        pos += len + 1;
        i = hint;
      }
    }
    if (i < 0) {
      if (!string(key)) return false;
      i = d.find(key, hint);
    }
    const char* key_end = pos - 1;
    if (i >= 0) {
      if (seen.test(static_cast<std::size_t>(i)))
        return fail_at(key_end, text::duplicate_field(key));
      if (!colon()) return false;
      const FieldDesc& f = d.fields[static_cast<std::size_t>(i)];
      if (!read(f.kind(), access::field(out, f))) return false;
      seen.set(static_cast<std::size_t>(i));
      hint = i + 1;
      continue;
    }
    if (!tag_key.empty() && key == tag_key) {  // checked by the union reader
      if (!colon() || !skip_value()) return false;
      continue;
    }
    if (d.has_flatten) {
      std::string k(key);
      if (!colon()) return false;
      peek_ws();
      leftovers.push_back({std::move(k), key_end, pos});
      if (!skip_value()) return false;
    } else if (d.unknown == Unknown::Reject) {
      return fail_at(key_end, text::unknown_field(key, d.keys_list));
    } else if (held) {
      std::string k(key);
      json::Value v;
      if (!colon() || !value(v)) return false;
      held->insert_or_assign(std::move(k), std::move(v));
    } else {
      if (!colon() || !skip_value()) return false;
    }
  }
  const char* close = pos;
  ++pos;
  int missing = access::settle_absent(d, out, seen);
  if (missing >= 0)
    return fail_at(close, text::missing_field(d.fields[static_cast<std::size_t>(missing)].key));
  if (!d.has_flatten) return true;

  const char* after = pos;
  for (const FieldDesc& f : d.fields) {
    if (!f.flatten) continue;
    if (!embedded(*f.kind().record, access::field(out, f), leftovers, close)) return false;
  }
  for (Leftover& l : leftovers) {
    if (l.taken) continue;
    if (d.unknown == Unknown::Reject) return fail_at(l.key_end, text::unknown_field(l.key));
    if (held) {
      pos = l.value;
      json::Value v;
      if (!value(v)) return false;
      held->insert_or_assign(l.key, std::move(v));
    }
  }
  pos = after;
  return true;
}

bool TextReader::embedded(const RecordDesc& d, void* out, std::vector<Leftover>& leftovers,
                          const char* close) {
  access::Seen seen(d.fields.size());
  for (Leftover& l : leftovers) {
    if (l.taken) continue;
    int i = d.find(l.key, -1);
    if (i < 0) continue;
    if (seen.test(static_cast<std::size_t>(i)))
      return fail_at(l.key_end, text::duplicate_field(l.key));
    pos = l.value;
    const FieldDesc& f = d.fields[static_cast<std::size_t>(i)];
    if (!read(f.kind(), access::field(out, f))) return false;
    seen.set(static_cast<std::size_t>(i));
    l.taken = true;
  }
  int missing = access::settle_absent(d, out, seen);
  if (missing >= 0)
    return fail_at(close, text::missing_field(d.fields[static_cast<std::size_t>(missing)].key));
  return true;
}

bool TextReader::record_elements(const RecordDesc& d, void* out, std::string_view expecting,
                                 bool first) {
  const std::size_t n = d.fields.size();
  std::size_t i = 0;
  for (; i < n; ++i) {
    int r = next_element(first);
    if (r < 0) return false;
    if (r == 0) break;
    const FieldDesc& f = d.fields[i];
    if (!read(f.kind(), access::field(out, f))) return false;
  }
  for (std::size_t j = i; j < n; ++j) {
    const FieldDesc& f = d.fields[j];
    if (f.presence != Presence::Defaulted)
      return fail_at(pos, text::invalid_length(j, text::with_elements(expecting, n)));
    access::apply_default(f, out);
  }
  return end_array();
}

bool TextReader::variant_key(std::string_view& name) {
  int c = peek_ws();
  if (c < 0) return fail_eof("EOF while parsing an object");
  if (c == '}') return fail_at(pos, "expected value");
  if (c != '"') return fail_at(pos, "key must be a string");
  ++pos;
  return string(name);
}

bool TextReader::read_enum(const Kind& k, void* out) {
  const EnumDesc& e = *k.enumeration;
  int c = peek_ws();
  if (c == '"') {
    ++pos;
    std::string_view s;
    if (!string(s)) return false;
    const EnumDesc::Name* n = e.find(s);
    if (!n) return fail_back(text::unknown_variant(s, e.names_list));
    e.set(out, n->value);
    return true;
  }
  if (c == '{') {
    if (!enter(pos)) return false;
    ++pos;
    std::string_view s;
    if (!variant_key(s)) return false;
    const EnumDesc::Name* n = e.find(s);
    if (!n) return fail_back(text::unknown_variant(s, e.names_list));
    e.set(out, n->value);
    if (!colon()) return false;
    int v = peek_ws();
    if (v != 'n') return eof_or_type(v, "unit");
    ++pos;
    if (!ident("ull")) return false;
    int close = peek_ws();
    if (close < 0) return fail_eof("EOF while parsing an object");
    if (close != '}') return fail_at(pos, "expected value");
    ++pos;
    leave();
    return true;
  }
  if (c < 0) return eof_value();
  return fail_at(pos, "expected value");
}

bool TextReader::payload(const VariantDesc& v, void* alt) {
  switch (v.payload) {
    case Payload::Unit: {
      int c = peek_ws();
      if (c != 'n') return eof_or_type(c, "unit");
      ++pos;
      return ident("ull");
    }
    case Payload::Fields:
      return read_record(v.fields_record(), alt, v.expecting);
    case Payload::Value:
      return read(v.kind(), alt);
  }
  return false;
}

bool TextReader::read_union(const Kind& k, void* out) {
  const UnionDesc& u = *k.union_;
  switch (u.tagging) {
    case Tagging::External:
      return union_external(u, out);
    case Tagging::Internal:
      return union_internal(u, out);
    case Tagging::Untagged:
      return union_untagged(u, out);
  }
  return false;
}

bool TextReader::union_external(const UnionDesc& u, void* out) {
  int c = peek_ws();
  if (c == '"') {
    ++pos;
    std::string_view s;
    if (!string(s)) return false;
    int i = u.find(s);
    if (i < 0) return fail_back(text::unknown_variant(s, u.tags_list));
    const VariantDesc& v = u.variants[static_cast<std::size_t>(i)];
    if (v.payload != Payload::Unit)
      return fail_back(text::invalid_type(
          "unit variant", v.payload == Payload::Fields ? "struct variant" : "newtype variant"));
    u.emplace(out, static_cast<std::size_t>(i));
    return true;
  }
  if (c == '{') {
    if (!enter(pos)) return false;
    ++pos;
    std::string_view s;
    if (!variant_key(s)) return false;
    int i = u.find(s);
    if (i < 0) return fail_back(text::unknown_variant(s, u.tags_list));
    if (!colon()) return false;
    const VariantDesc& v = u.variants[static_cast<std::size_t>(i)];
    if (!payload(v, u.emplace(out, static_cast<std::size_t>(i)))) return false;
    int close = peek_ws();
    if (close < 0) return fail_eof("EOF while parsing an object");
    if (close != '}') return fail_at(pos, "expected value");
    ++pos;
    leave();
    return true;
  }
  if (c < 0) return eof_value();
  return fail_at(pos, "expected value");
}

bool TextReader::union_internal(const UnionDesc& u, void* out) {
  int c = peek_ws();
  if (c == '{') {
    // The tag may stand anywhere: find it first, then read the variant's
    // fields from the same object.
    const char* start = pos;
    if (!enter(pos)) return false;
    ++pos;
    bool first = true;
    bool found = false;
    std::string tag;
    const char* tag_end = nullptr;
    for (;;) {
      int r = next_member(first);
      if (r < 0) return false;
      if (r == 0) break;
      ++pos;
      std::string_view key;
      if (!string(key)) return false;
      const char* key_end = pos - 1;
      bool is_tag = key == u.tag_key;
      if (is_tag && found) return fail_at(key_end, text::duplicate_field(u.tag_key));
      if (!colon()) return false;
      if (!is_tag) {
        if (!skip_value()) return false;
        continue;
      }
      int t = peek_ws();
      if (t != '"') return eof_or_type(t, "variant identifier");
      ++pos;
      std::string_view s;
      if (!string(s)) return false;
      tag.assign(s);
      tag_end = pos - 1;
      found = true;
    }
    const char* close = pos;
    ++pos;
    leave();
    if (!found) return fail_at(close, text::missing_field(u.tag_key));
    int i = u.find(tag);
    if (i < 0) return fail_at(tag_end, text::unknown_variant(tag, u.tags_list));
    const VariantDesc& v = u.variants[static_cast<std::size_t>(i)];
    void* alt = u.emplace(out, static_cast<std::size_t>(i));
    if (v.payload == Payload::Unit) return true;
    const char* after = pos;
    pos = start;
    if (!read_record(v.fields_record(), alt, v.expecting, u.tag_key)) return false;
    pos = after;
    return true;
  }
  if (c == '[') {
    if (!enter(pos)) return false;
    ++pos;
    bool first = true;
    int r = next_element(first);
    if (r < 0) return false;
    if (r == 0) return fail_at(pos, text::missing_field(u.tag_key));
    int t = peek_ws();
    if (t != '"') return eof_or_type(t, "variant identifier");
    ++pos;
    std::string_view s;
    if (!string(s)) return false;
    int i = u.find(s);
    if (i < 0) return fail_back(text::unknown_variant(s, u.tags_list));
    const VariantDesc& v = u.variants[static_cast<std::size_t>(i)];
    void* alt = u.emplace(out, static_cast<std::size_t>(i));
    if (v.payload == Payload::Unit) {
      if (!end_array()) return false;
    } else if (!record_elements(v.fields_record(), alt, v.expecting, false)) {
      return false;
    }
    leave();
    return true;
  }
  return eof_or_type(c, u.expecting);
}

bool TextReader::union_untagged(const UnionDesc& u, void* out) {
  json::Value v;
  if (!value(v)) return false;
  ValueReadRules rules;
  for (std::size_t i = 0; i < u.variants.size(); ++i) {
    const VariantDesc& var = u.variants[i];
    void* alt = u.emplace(out, i);
    std::string ignored;
    if (var.payload == Payload::Unit) {
      if (v.is_null()) return true;
      continue;
    }
    if (var.object_only && !v.is_object()) continue;
    if (readers::from_value(var.kind(), alt, v, rules.content, rules.content, ignored)) return true;
  }
  return fail_back("data did not match any variant of untagged enum " + u.name);
}

bool TextReader::read_converted(const Kind& k, void* out) {
  const ConvertedDesc& c = *k.converted;
  access::Temp inner(c.inner());
  if (!read(c.inner(), inner.get())) return false;
  std::string error;
  if (!c.from(c.from_fn, inner.get(), out, error)) return fail_back(std::move(error));
  return true;
}

}  // namespace

namespace erased {
bool read_text(const Kind& k, void* out, std::string_view text, Error& err) {
  TextReader r(text);
  if (r.read(k, out) && r.end_text()) return true;
  err = r.error();
  return false;
}
}  // namespace erased

}  // namespace vx_core::record
