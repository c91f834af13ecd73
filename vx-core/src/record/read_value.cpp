// Reading described kinds from JSON value trees: keys in ascending byte
// order, no duplicates, no positions; the rules that differ between a plain
// value and an operation's content come from ValueRules.

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "record/access.hpp"
#include "record/json_cursor.hpp"
#include "record/readers.hpp"
#include "record/text_forms.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record {
namespace {

using json::Value;
using ValueEntry = std::pair<std::string_view, const Value*>;

class ValueReader {
 public:
  // `left`: the nesting allowance still open where this reader starts.
  ValueReader(const ValueRules& rules, const ValueRules& content, std::string& message,
              int left = access::kNestingLimit)
      : r_(rules), content_(content), msg_(message), left_(left) {}

  bool read(const Kind& k, void* out, const Value& v);
  // A record from object entries (an operation's content without its tag).
  bool record_entries(const RecordDesc& d, void* out, const std::vector<ValueEntry>& entries);
  bool record_elements(const RecordDesc& d, void* out, const Value* first, std::size_t count,
                       std::string_view expecting);

 private:
  bool fail(std::string m) {
    msg_ = std::move(m);
    return false;
  }
  bool type_error(const Value& v, std::string_view expecting) {
    return fail(text::invalid_type(found(v), expecting));
  }
  std::string found(const Value& v) const;
  // Keeps an unknown member, held to the same nesting allowance as a field.
  bool hold(json::Object& held, std::string_view key, const Value& v) {
    if (!access::nests_within(v, left_)) return fail(access::kTooDeep);
    held.insert_or_assign(std::string(key), v);
    return true;
  }
  bool too_long(std::size_t len, std::size_t count);
  bool read_int(const Kind& k, void* out, const Value& v);
  bool read_seq(const Kind& k, void* out, const Value& v);
  bool read_map(const Kind& k, void* out, const Value& v);
  bool read_fixed(const Kind& k, void* out, const Value& v);
  bool read_record(const RecordDesc& d, void* out, const Value& v, std::string_view expecting);
  bool read_enum(const Kind& k, void* out, const Value& v);
  bool unit_value(const Value& v);
  bool read_union(const Kind& k, void* out, const Value& v);
  bool read_converted(const Kind& k, void* out, const Value& v);

  const ValueRules& r_;
  const ValueRules& content_;
  std::string& msg_;
  int left_;
};

std::string ValueReader::found(const Value& v) const {
  switch (v.kind()) {
    case Value::Kind::Null:
      return std::string(r_.null_word);
    case Value::Kind::Bool:
      return text::found_bool(v.as_bool());
    case Value::Kind::PosInt:
      return text::found_int(v.as_pos_int());
    case Value::Kind::NegInt:
      return text::found_int(v.as_neg_int());
    case Value::Kind::Float:
      return text::found_float(v.as_float());
    case Value::Kind::String:
      return text::found_string(v.as_string());
    case Value::Kind::Array:
      return "sequence";
    case Value::Kind::Object:
      return "map";
  }
  return {};
}

bool ValueReader::too_long(std::size_t len, std::size_t count) {
  switch (r_.too_long) {
    case TooLong::FewerElements:
      return fail(text::invalid_length(len, "fewer elements in array"));
    case TooLong::ElementsInSequence:
      return fail(text::invalid_length(len, text::in_sequence(count)));
    case TooLong::Ignore:
      return true;
  }
  return false;
}

bool ValueReader::read(const Kind& k, void* out, const Value& v) {
  switch (k.cat) {
    case Cat::Bool:
      if (!v.is_bool()) return type_error(v, k.expecting);
      *static_cast<bool*>(out) = v.as_bool();
      return true;
    case Cat::Int:
      return read_int(k, out, v);
    case Cat::Float: {
      double d;
      switch (v.kind()) {
        case Value::Kind::PosInt:
          d = static_cast<double>(v.as_pos_int());
          break;
        case Value::Kind::NegInt:
          d = static_cast<double>(v.as_neg_int());
          break;
        case Value::Kind::Float:
          d = v.as_float();
          break;
        default:
          return type_error(v, k.expecting);
      }
      if (k.float_type == FloatType::F32)
        *static_cast<float*>(out) = text::narrow(d);
      else
        *static_cast<double*>(out) = d;
      return true;
    }
    case Cat::String:
      if (!v.is_string()) return type_error(v, k.expecting);
      *static_cast<std::string*>(out) = v.as_string();
      return true;
    case Cat::Path:
      if (!v.is_string()) return type_error(v, k.expecting);
      *static_cast<std::filesystem::path*>(out) = std::filesystem::path(v.as_string());
      return true;
    case Cat::Any:
      if (!access::nests_within(v, left_)) return fail(access::kTooDeep);
      *static_cast<Value*>(out) = v;
      return true;
    case Cat::Optional:
      if (v.is_null()) {
        k.optional->reset(out);
        return true;
      }
      return read(k.optional->inner(), k.optional->emplace(out), v);
    case Cat::List:
    case Cat::Set:
      return read_seq(k, out, v);
    case Cat::Map:
      return read_map(k, out, v);
    case Cat::Fixed:
      return read_fixed(k, out, v);
    case Cat::Record:
      return read_record(*k.record, out, v, k.record->expecting);
    case Cat::Enum:
      return read_enum(k, out, v);
    case Cat::Union:
      return read_union(k, out, v);
    case Cat::Converted:
      return read_converted(k, out, v);
  }
  return false;
}

bool ValueReader::read_int(const Kind& k, void* out, const Value& v) {
  access::Int n;
  if (v.kind() == Value::Kind::PosInt)
    n.u = v.as_pos_int();
  else if (v.kind() == Value::Kind::NegInt)
    n.negative = true, n.i = v.as_neg_int();
  else
    return type_error(v, k.expecting);
  if (!access::int_fits(k.int_type, n)) return fail(text::invalid_value(found(v), k.expecting));
  access::store_int(k.int_type, out, n);
  return true;
}

bool ValueReader::read_seq(const Kind& k, void* out, const Value& v) {
  if (!v.is_array()) return type_error(v, k.expecting);
  access::Level level(left_);
  if (!level.ok()) return fail(access::kTooDeep);
  const SeqOps& s = *k.seq;
  const Kind& ek = s.elem();
  const auto& a = v.as_array();
  s.clear(out);
  if (k.cat == Cat::List) {
    // Room for the known length, but never more than 1 MiB up front.
    std::size_t cap =
        std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(1, ek.ops.size));
    s.reserve(out, std::min(a.size(), cap));
    for (const Value& e : a)
      if (!read(ek, s.append(out), e)) return false;
    return true;
  }
  access::Temp tmp(ek);
  for (const Value& e : a) {
    tmp.reset();
    if (!read(ek, tmp.get(), e)) return false;
    s.insert(out, tmp.get());
  }
  return true;
}

bool ValueReader::read_map(const Kind& k, void* out, const Value& v) {
  if (!v.is_object()) return type_error(v, k.expecting);
  access::Level level(left_);
  if (!level.ok()) return fail(access::kTooDeep);
  const MapOps& m = *k.map;
  m.clear(out);
  const Kind& kk = m.key();
  const Kind& vk = m.value();
  access::Temp key(kk);
  for (const auto& [text, value] : v.as_object()) {
    key.reset();
    if (!readers::map_key(kk, key.get(), text, r_.number_keys, msg_)) return false;
    if (!read(vk, m.slot(out, key.get()), value)) return false;
  }
  return true;
}

bool ValueReader::read_fixed(const Kind& k, void* out, const Value& v) {
  if (!v.is_array()) return type_error(v, k.expecting);
  access::Level level(left_);
  if (!level.ok()) return fail(access::kTooDeep);
  const FixedOps& f = *k.fixed;
  const auto& a = v.as_array();
  std::size_t n = std::min(a.size(), f.count);
  for (std::size_t i = 0; i < n; ++i)
    if (!read(f.kinds[f.is_array ? 0 : i](), f.at(out, i), a[i])) return false;
  if (a.size() < f.count) return fail(text::invalid_length(a.size(), k.expecting));
  if (a.size() > f.count) return too_long(a.size(), f.count);
  return true;
}

bool ValueReader::record_entries(const RecordDesc& d, void* out,
                                 const std::vector<ValueEntry>& entries) {
  access::Seen seen(d.fields.size());
  json::Object* held = d.unknown == Unknown::Hold
                           ? static_cast<json::Object*>(access::member(out, d.hold_offset))
                           : nullptr;
  if (held) held->clear();
  std::vector<ValueEntry> leftovers;
  int hint = 0;
  for (const auto& [key, value] : entries) {
    int i = d.find(key, hint);
    if (i >= 0) {
      if (seen.test(static_cast<std::size_t>(i))) return fail(text::duplicate_field(key));
      const FieldDesc& f = d.fields[static_cast<std::size_t>(i)];
      if (!read(f.kind(), access::field(out, f), *value)) return false;
      seen.set(static_cast<std::size_t>(i));
      hint = i + 1;
    } else if (d.has_flatten) {
      leftovers.emplace_back(key, value);
    } else if (d.unknown == Unknown::Reject) {
      return fail(text::unknown_field(key, d.keys_list));
    } else if (held) {
      if (!hold(*held, key, *value)) return false;
    }
  }
  int missing = access::settle_absent(d, out, seen);
  if (missing >= 0)
    return fail(text::missing_field(d.fields[static_cast<std::size_t>(missing)].key));
  if (!d.has_flatten) return true;
  std::vector<bool> taken(leftovers.size());
  for (const FieldDesc& f : d.fields) {
    if (!f.flatten) continue;
    const RecordDesc& inner = *f.kind().record;
    void* p = access::field(out, f);
    access::Seen iseen(inner.fields.size());
    for (std::size_t j = 0; j < leftovers.size(); ++j) {
      if (taken[j]) continue;
      int i = inner.find(leftovers[j].first, -1);
      if (i < 0) continue;
      if (iseen.test(static_cast<std::size_t>(i)))
        return fail(text::duplicate_field(leftovers[j].first));
      const FieldDesc& g = inner.fields[static_cast<std::size_t>(i)];
      if (!read(g.kind(), access::field(p, g), *leftovers[j].second)) return false;
      iseen.set(static_cast<std::size_t>(i));
      taken[j] = true;
    }
    int m = access::settle_absent(inner, p, iseen);
    if (m >= 0) return fail(text::missing_field(inner.fields[static_cast<std::size_t>(m)].key));
  }
  for (std::size_t j = 0; j < leftovers.size(); ++j) {
    if (taken[j]) continue;
    if (d.unknown == Unknown::Reject) return fail(text::unknown_field(leftovers[j].first));
    if (held && !hold(*held, leftovers[j].first, *leftovers[j].second)) return false;
  }
  return true;
}

bool ValueReader::record_elements(const RecordDesc& d, void* out, const Value* first,
                                  std::size_t count, std::string_view expecting) {
  const std::size_t n = d.fields.size();
  std::size_t given = std::min(count, n);
  for (std::size_t i = 0; i < given; ++i) {
    const FieldDesc& f = d.fields[i];
    if (!read(f.kind(), access::field(out, f), first[i])) return false;
  }
  for (std::size_t j = given; j < n; ++j) {
    const FieldDesc& f = d.fields[j];
    if (f.presence != Presence::Defaulted)
      return fail(text::invalid_length(j, text::with_elements(expecting, n)));
    access::apply_default(f, out);
  }
  if (count > n) return too_long(count, n);
  return true;
}

bool ValueReader::read_record(const RecordDesc& d, void* out, const Value& v,
                              std::string_view expecting) {
  access::Level level(left_);
  if ((v.is_object() || v.is_array()) && !level.ok()) return fail(access::kTooDeep);
  if (v.is_object() && !d.positional) {
    std::vector<ValueEntry> entries;
    entries.reserve(v.as_object().size());
    for (const auto& [key, value] : v.as_object()) entries.emplace_back(key, &value);
    return record_entries(d, out, entries);
  }
  if (v.is_array() && !d.has_flatten && !d.object_only) {
    const auto& a = v.as_array();
    return record_elements(d, out, a.data(), a.size(), expecting);
  }
  return type_error(v, expecting);
}

bool ValueReader::unit_value(const Value& v) {
  if (v.is_null()) return true;
  if (r_.unit_from_empty_map && v.is_object() && v.as_object().empty()) return true;
  return type_error(v, "unit");
}

bool ValueReader::read_enum(const Kind& k, void* out, const Value& v) {
  const EnumDesc& e = *k.enumeration;
  const std::string* name = nullptr;
  const Value* inner = nullptr;
  if (v.is_string()) {
    name = &v.as_string();
  } else if (v.is_object()) {
    if (left_ <= 1) return fail(access::kTooDeep);
    if (v.as_object().size() != 1) return fail(text::invalid_value("map", "map with a single key"));
    name = &v.as_object().begin()->first;
    inner = &v.as_object().begin()->second;
  } else {
    return type_error(v, "string or map");
  }
  const EnumDesc::Name* n = e.find(*name);
  if (!n) return fail(text::unknown_variant(*name, e.names_list));
  if (inner && !unit_value(*inner)) return false;
  e.set(out, n->value);
  return true;
}

bool ValueReader::read_union(const Kind& k, void* out, const Value& v) {
  const UnionDesc& u = *k.union_;
  if (u.tagging == Tagging::Untagged) {
    for (std::size_t i = 0; i < u.variants.size(); ++i) {
      const VariantDesc& var = u.variants[i];
      void* alt = u.emplace(out, i);
      if (var.payload == Payload::Unit) {
        if (v.is_null()) return true;
        continue;
      }
      if (var.object_only && !v.is_object()) continue;
      std::string ignored;
      ValueReader attempt(content_, content_, ignored, left_);
      if (attempt.read(var.kind(), alt, v)) return true;
    }
    return fail("data did not match any variant of untagged enum " + u.name);
  }
  access::Level level(left_);
  if ((v.is_object() || v.is_array()) && !level.ok()) return fail(access::kTooDeep);
  if (u.tagging == Tagging::External) {
    const std::string* tag = nullptr;
    const Value* inner = nullptr;
    if (v.is_string()) {
      tag = &v.as_string();
    } else if (v.is_object()) {
      if (v.as_object().size() != 1)
        return fail(text::invalid_value("map", "map with a single key"));
      tag = &v.as_object().begin()->first;
      inner = &v.as_object().begin()->second;
    } else {
      return type_error(v, "string or map");
    }
    int i = u.find(*tag);
    if (i < 0) return fail(text::unknown_variant(*tag, u.tags_list));
    const VariantDesc& var = u.variants[static_cast<std::size_t>(i)];
    void* alt = u.emplace(out, static_cast<std::size_t>(i));
    if (!inner) {
      if (var.payload == Payload::Unit) return true;
      return fail(text::invalid_type(
          "unit variant", var.payload == Payload::Fields ? "struct variant" : "newtype variant"));
    }
    switch (var.payload) {
      case Payload::Unit:
        return unit_value(*inner);
      case Payload::Fields:
        return read_record(var.fields_record(), alt, *inner, var.expecting);
      case Payload::Value:
        return read(var.kind(), alt, *inner);
    }
    return false;
  }
  // Internally tagged: the tag, then the variant read from the remaining
  // entries under the content rules.
  const Value* tag = nullptr;
  if (v.is_object()) {
    tag = v.find(u.tag_key);
    if (!tag) return fail(text::missing_field(u.tag_key));
  } else if (v.is_array()) {
    if (v.as_array().empty()) return fail(text::missing_field(u.tag_key));
    tag = &v.as_array()[0];
  } else {
    return type_error(v, u.expecting);
  }
  if (!tag->is_string()) return type_error(*tag, "variant identifier");
  int i = u.find(tag->as_string());
  if (i < 0) return fail(text::unknown_variant(tag->as_string(), u.tags_list));
  const VariantDesc& var = u.variants[static_cast<std::size_t>(i)];
  void* alt = u.emplace(out, static_cast<std::size_t>(i));
  ValueReader inner(content_, content_, msg_, left_);
  if (v.is_object()) {
    if (var.payload == Payload::Unit) return true;
    std::vector<ValueEntry> entries;
    for (const auto& [key, value] : v.as_object())
      if (key != u.tag_key) entries.emplace_back(key, &value);
    return inner.record_entries(var.fields_record(), alt, entries);
  }
  const auto& a = v.as_array();
  if (var.payload == Payload::Unit) {
    if (a.size() > 1) return fail(text::invalid_length(a.size() - 1, text::in_sequence(0)));
    return true;
  }
  return inner.record_elements(var.fields_record(), alt, a.data() + 1, a.size() - 1, var.expecting);
}

bool ValueReader::read_converted(const Kind& k, void* out, const Value& v) {
  const ConvertedDesc& c = *k.converted;
  access::Temp inner(c.inner());
  if (!read(c.inner(), inner.get(), v)) return false;
  std::string error;
  if (!c.from(c.from_fn, inner.get(), out, error)) return fail(std::move(error));
  return true;
}

}  // namespace

namespace readers {
bool map_key(const Kind& kk, void* key, std::string_view text, NumberKeys rule,
             std::string& message) {
  auto fail = [&](std::string m) {
    message = std::move(m);
    return false;
  };
  if (kk.cat == Cat::Enum) {
    const EnumDesc& e = *kk.enumeration;
    const EnumDesc::Name* n = e.find(text);
    if (!n) return fail(text::unknown_variant(text, e.names_list));
    e.set(key, n->value);
    return true;
  }
  if (kk.cat != Cat::Int) {
    *static_cast<std::string*>(key) = std::string(text);
    return true;
  }
  bool starts = !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  auto not_number = [&] {
    if (rule == NumberKeys::TypeError)
      return fail(text::invalid_type(text::found_string(text), kk.expecting));
    return fail("invalid value: expected key to be a number in quotes");
  };
  if (!starts) return not_number();
  jsontext::Cursor c(text);
  jsontext::Number n;
  if (!c.number(n)) return fail(c.error().message);
  if (c.pos != c.end) return not_number();
  if (n.type == jsontext::Number::Float)
    return fail(text::invalid_type(text::found_float(n.d), kk.expecting));
  access::Int v{n.type == jsontext::Number::Neg, n.u, n.i};
  if (!access::int_fits(kk.int_type, v))
    return fail(text::invalid_value(v.negative ? text::found_int(v.i) : text::found_int(v.u),
                                    kk.expecting));
  access::store_int(kk.int_type, key, v);
  return true;
}

bool from_value(const Kind& k, void* out, const json::Value& v, const ValueRules& rules,
                const ValueRules& content, std::string& message) {
  return ValueReader(rules, content, message).read(k, out, v);
}
}  // namespace readers

namespace erased {
bool read_value(const Kind& k, void* out, const json::Value& v, const ValueReadRules& rules,
                Error& err) {
  err = Error{};
  if (readers::from_value(k, out, v, rules.tree, rules.content, err.message)) return true;
  return false;
}
}  // namespace erased

}  // namespace vx_core::record
