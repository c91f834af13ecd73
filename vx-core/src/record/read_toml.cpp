// Reading described kinds from a TOML document through toml++.

#include <toml++/toml.h>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "record/access.hpp"
#include "record/readers.hpp"
#include "record/text_forms.hpp"
#include "vx_core/record.hpp"
#include "vx_core/record_toml.hpp"

namespace vx_core::record {
namespace {

using TomlEntry = std::pair<std::string_view, const ::toml::node*>;

class TomlReader {
 public:
  TomlReader(Error& err, const ::toml::node* root) : err_(err), root_(root) {}
  bool read(const Kind& k, void* out, const ::toml::node& n);
  bool record_table(const RecordDesc& d, void* out, const ::toml::table& t);

 private:
  bool fail(std::string message, const ::toml::node& at) {
    err_.message = std::move(message);
    if (&at == root_) return false;  // the document as a whole has no position
    const auto& b = at.source().begin;
    err_.line = b.line;
    err_.column = b.line ? b.column : 0;
    return false;
  }
  bool type_error(const ::toml::node& n, std::string_view expecting) {
    return fail(text::invalid_type(found(n), expecting), n);
  }
  static std::string found(const ::toml::node& n);
  static const char* type_word(const ::toml::node& n);
  static std::vector<TomlEntry> entries(const ::toml::table& t);
  bool read_record(const RecordDesc& d, void* out, const ::toml::node& n);
  bool read_enum(const Kind& k, void* out, const ::toml::node& n);
  bool read_map(const Kind& k, void* out, const ::toml::node& n);
  bool via_value(const Kind& k, void* out, const ::toml::node& n);
  static json::Value to_value(const ::toml::node& n);

  Error& err_;
  const ::toml::node* root_;
};

const char* TomlReader::type_word(const ::toml::node& n) {
  switch (n.type()) {
    case ::toml::node_type::table:
      return "table";
    case ::toml::node_type::array:
      return "array";
    case ::toml::node_type::string:
      return "string";
    case ::toml::node_type::integer:
      return "integer";
    case ::toml::node_type::floating_point:
      return "float";
    case ::toml::node_type::boolean:
      return "boolean";
    default:
      return "datetime";
  }
}

std::string TomlReader::found(const ::toml::node& n) {
  switch (n.type()) {
    case ::toml::node_type::string:
      return text::found_string(n.as_string()->get());
    case ::toml::node_type::integer:
      return text::found_int(static_cast<std::int64_t>(n.as_integer()->get()));
    case ::toml::node_type::floating_point:
      return text::found_float(n.as_floating_point()->get());
    case ::toml::node_type::boolean:
      return text::found_bool(n.as_boolean()->get());
    case ::toml::node_type::table:
      return "map";
    case ::toml::node_type::array:
      return "sequence";
    default:
      return "datetime";
  }
}

// A table's entries in document order (toml++ keeps them sorted by key).
std::vector<TomlEntry> TomlReader::entries(const ::toml::table& t) {
  std::vector<std::pair<const ::toml::key*, const ::toml::node*>> kv;
  for (const auto& [k, v] : t) kv.emplace_back(&k, &v);
  std::stable_sort(kv.begin(), kv.end(), [](const auto& a, const auto& b) {
    const auto& x = a.first->source().begin;
    const auto& y = b.first->source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  std::vector<TomlEntry> out;
  out.reserve(kv.size());
  for (const auto& [k, v] : kv) out.emplace_back(k->str(), v);
  return out;
}

json::Value TomlReader::to_value(const ::toml::node& n) {
  switch (n.type()) {
    case ::toml::node_type::table: {
      json::Object o;
      for (const auto& [k, v] : *n.as_table())
        o.insert_or_assign(std::string(k.str()), to_value(v));
      return json::Value(std::move(o));
    }
    case ::toml::node_type::array: {
      json::Array a;
      for (const auto& v : *n.as_array()) a.push_back(to_value(v));
      return json::Value(std::move(a));
    }
    case ::toml::node_type::string:
      return json::Value(n.as_string()->get());
    case ::toml::node_type::integer:
      return json::Value(static_cast<std::int64_t>(n.as_integer()->get()));
    case ::toml::node_type::floating_point:
      return json::Value(n.as_floating_point()->get());
    case ::toml::node_type::boolean:
      return json::Value(n.as_boolean()->get());
    default: {
      std::string s;
      if (auto d = n.as_date())
        s = (std::ostringstream() << *d).str();
      else if (auto t = n.as_time())
        s = (std::ostringstream() << *t).str();
      else if (auto dt = n.as_date_time())
        s = (std::ostringstream() << *dt).str();
      return json::Value(std::move(s));
    }
  }
}

bool TomlReader::via_value(const Kind& k, void* out, const ::toml::node& n) {
  ValueRules rules;
  rules.too_long = TooLong::Ignore;
  std::string message;
  if (readers::from_value(k, out, to_value(n), rules, rules, message)) return true;
  return fail(std::move(message), n);
}

bool TomlReader::read(const Kind& k, void* out, const ::toml::node& n) {
  switch (k.cat) {
    case Cat::Bool:
      if (!n.is_boolean()) return type_error(n, k.expecting);
      *static_cast<bool*>(out) = n.as_boolean()->get();
      return true;
    case Cat::Int: {
      if (!n.is_integer()) return type_error(n, k.expecting);
      std::int64_t i = n.as_integer()->get();
      access::Int v{i < 0, i < 0 ? 0 : static_cast<std::uint64_t>(i), i};
      if (!access::int_fits(k.int_type, v))
        return fail(text::invalid_value(found(n), k.expecting), n);
      access::store_int(k.int_type, out, v);
      return true;
    }
    case Cat::Float: {
      double d;
      if (n.is_integer())
        d = static_cast<double>(n.as_integer()->get());
      else if (n.is_floating_point())
        d = n.as_floating_point()->get();
      else
        return type_error(n, k.expecting);
      if (k.float_type == FloatType::F32)
        *static_cast<float*>(out) = text::narrow(d);
      else
        *static_cast<double*>(out) = d;
      return true;
    }
    case Cat::String:
      if (!n.is_string()) return type_error(n, k.expecting);
      *static_cast<std::string*>(out) = n.as_string()->get();
      return true;
    case Cat::Path:
      if (!n.is_string()) return type_error(n, k.expecting);
      *static_cast<std::filesystem::path*>(out) = std::filesystem::path(n.as_string()->get());
      return true;
    case Cat::Optional:
      return read(k.optional->inner(), k.optional->emplace(out), n);
    case Cat::List:
    case Cat::Set: {
      if (!n.is_array()) return type_error(n, k.expecting);
      const SeqOps& s = *k.seq;
      const Kind& ek = s.elem();
      s.clear(out);
      access::Temp tmp(ek);
      for (const auto& e : *n.as_array()) {
        if (k.cat == Cat::List) {
          if (!read(ek, s.append(out), e)) return false;
        } else {
          tmp.reset();
          if (!read(ek, tmp.get(), e)) return false;
          s.insert(out, tmp.get());
        }
      }
      return true;
    }
    case Cat::Map:
      return read_map(k, out, n);
    case Cat::Fixed: {
      if (!n.is_array()) return type_error(n, k.expecting);
      const FixedOps& f = *k.fixed;
      const auto& a = *n.as_array();
      std::size_t have = std::min(a.size(), f.count);
      for (std::size_t i = 0; i < have; ++i)
        if (!read(f.kinds[f.is_array ? 0 : i](), f.at(out, i), a[i])) return false;
      if (a.size() < f.count) return fail(text::invalid_length(a.size(), k.expecting), n);
      return true;
    }
    case Cat::Record:
      return read_record(*k.record, out, n);
    case Cat::Enum:
      return read_enum(k, out, n);
    case Cat::Any:
      *static_cast<json::Value*>(out) = to_value(n);
      return true;
    case Cat::Union:
      return via_value(k, out, n);
    case Cat::Converted: {
      const ConvertedDesc& c = *k.converted;
      access::Temp inner(c.inner());
      if (!read(c.inner(), inner.get(), n)) return false;
      std::string error;
      if (!c.from(c.from_fn, inner.get(), out, error)) return fail(std::move(error), n);
      return true;
    }
  }
  return false;
}

bool TomlReader::read_map(const Kind& k, void* out, const ::toml::node& n) {
  if (!n.is_table()) return type_error(n, k.expecting);
  const MapOps& m = *k.map;
  const Kind& kk = m.key();
  m.clear(out);
  access::Temp key(kk);
  for (const auto& [name, v] : entries(*n.as_table())) {
    key.reset();
    std::string message;
    if (!readers::map_key(kk, key.get(), name, NumberKeys::QuotedNumber, message))
      return fail(std::move(message), *v);
    if (!read(m.value(), m.slot(out, key.get()), *v)) return false;
  }
  return true;
}

bool TomlReader::record_table(const RecordDesc& d, void* out, const ::toml::table& t) {
  access::Seen seen(d.fields.size());
  json::Object* held = d.unknown == Unknown::Hold
                           ? static_cast<json::Object*>(access::member(out, d.hold_offset))
                           : nullptr;
  if (held) held->clear();
  std::vector<TomlEntry> leftovers;
  int hint = 0;
  for (const auto& [key, v] : entries(t)) {
    int i = d.find(key, hint);
    if (i >= 0) {
      const FieldDesc& f = d.fields[static_cast<std::size_t>(i)];
      if (!read(f.kind(), access::field(out, f), *v)) return false;
      seen.set(static_cast<std::size_t>(i));
      hint = i + 1;
    } else if (d.has_flatten) {
      leftovers.emplace_back(key, v);
    } else if (d.unknown == Unknown::Reject) {
      return fail(text::unknown_field(key, d.keys_list), *v);
    } else if (held) {
      held->insert_or_assign(std::string(key), to_value(*v));
    }
  }
  int missing = access::settle_absent(d, out, seen);
  if (missing >= 0)
    return fail(text::missing_field(d.fields[static_cast<std::size_t>(missing)].key), t);
  if (!d.has_flatten) return true;
  std::vector<bool> taken(leftovers.size());
  for (const FieldDesc& f : d.fields) {
    if (!f.flatten) continue;
    const RecordDesc& inner = *f.kind().record;
    void* p = access::field(out, f);
    access::Seen iseen(inner.fields.size());
    for (std::size_t j = 0; j < leftovers.size(); ++j) {
      int i = taken[j] ? -1 : inner.find(leftovers[j].first, -1);
      if (i < 0) continue;
      const FieldDesc& g = inner.fields[static_cast<std::size_t>(i)];
      if (!read(g.kind(), access::field(p, g), *leftovers[j].second)) return false;
      iseen.set(static_cast<std::size_t>(i));
      taken[j] = true;
    }
    int m = access::settle_absent(inner, p, iseen);
    if (m >= 0) return fail(text::missing_field(inner.fields[static_cast<std::size_t>(m)].key), t);
  }
  for (std::size_t j = 0; j < leftovers.size(); ++j) {
    if (taken[j]) continue;
    if (d.unknown == Unknown::Reject)
      return fail(text::unknown_field(leftovers[j].first), *leftovers[j].second);
    if (held)
      held->insert_or_assign(std::string(leftovers[j].first), to_value(*leftovers[j].second));
  }
  return true;
}

bool TomlReader::read_record(const RecordDesc& d, void* out, const ::toml::node& n) {
  if (n.is_table() && !d.positional) return record_table(d, out, *n.as_table());
  if (!n.is_array() || d.has_flatten || d.object_only) return type_error(n, d.expecting);
  // The positional form: elements beyond the fields are not read.
  const auto& a = *n.as_array();
  const std::size_t count = d.fields.size();
  std::size_t given = std::min(a.size(), count);
  for (std::size_t i = 0; i < given; ++i)
    if (!read(d.fields[i].kind(), access::field(out, d.fields[i]), a[i])) return false;
  for (std::size_t j = given; j < count; ++j) {
    if (d.fields[j].presence != Presence::Defaulted)
      return fail(text::invalid_length(j, text::with_elements(d.expecting, count)), n);
    access::apply_default(d.fields[j], out);
  }
  return true;
}

bool TomlReader::read_enum(const Kind& k, void* out, const ::toml::node& n) {
  const EnumDesc& e = *k.enumeration;
  std::string_view name;
  const ::toml::node* inner = nullptr;
  if (n.is_string()) {
    name = n.as_string()->get();
  } else if (n.is_table()) {
    const auto& t = *n.as_table();
    if (t.empty()) return fail("wanted exactly 1 element, found 0 elements", n);
    if (t.size() > 1) return fail("wanted exactly 1 element, more than 1 element", n);
    name = t.begin()->first.str();
    inner = &t.begin()->second;
  } else {
    return fail("wanted string or table", n);
  }
  const EnumDesc::Name* found_name = e.find(name);
  if (!found_name) return fail(text::unknown_variant(name, e.names_list), inner ? *inner : n);
  if (inner) {
    if (inner->is_table()) {
      if (!inner->as_table()->empty()) return fail("expected empty table", *inner);
    } else if (inner->is_array()) {
      if (!inner->as_array()->empty()) return fail("expected empty array", *inner);
    } else {
      return fail(std::string("expected table, found ") + type_word(*inner), *inner);
    }
  }
  e.set(out, found_name->value);
  return true;
}

}  // namespace

namespace erased {
bool read_toml(const Kind& k, void* out, std::string_view text, Error& err) {
  ::toml::table doc;
  try {
    doc = ::toml::parse(text);
  } catch (const ::toml::parse_error& e) {
    err.message = std::string(e.description());
    err.line = e.source().begin.line;
    err.column = e.source().begin.column;
    return false;
  }
  TomlReader r(err, &doc);
  if (k.cat == Cat::Record && !k.record->positional) {
    if (r.record_table(*k.record, out, doc)) return true;
  } else if (r.read(k, out, doc)) {
    return true;
  }
  return false;
}
}  // namespace erased

}  // namespace vx_core::record
