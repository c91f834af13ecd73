// Building descriptions: the parts of record.hpp that need no template.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "record/text_forms.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record {

std::string Error::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

int RecordDesc::find(std::string_view key, int hint) const {
  const int n = static_cast<int>(fields.size());
  if (hint >= 0 && hint < n && fields[static_cast<std::size_t>(hint)].key == key) return hint;
  for (int i = 0; i < n; ++i) {
    const FieldDesc& f = fields[static_cast<std::size_t>(i)];
    if (f.flatten) continue;
    if (f.key == key) return i;
    for (const auto& a : f.aliases)
      if (a == key) return i;
  }
  return -1;
}

const EnumDesc::Name* EnumDesc::find(std::string_view text) const {
  for (const auto& n : names)
    if (n.text == text) return &n;
  return nullptr;
}

const std::string* EnumDesc::written_name(std::int64_t value) const {
  for (const auto& n : names)
    if (n.written && n.value == value) return &n.text;
  return nullptr;
}

int UnionDesc::find(std::string_view tag) const {
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (variants[i].tag == tag) return static_cast<int>(i);
  return -1;
}

namespace detail {
namespace {
[[noreturn]] void bad_description(const std::string& what) {
  std::fprintf(stderr, "record description: %s\n", what.c_str());
  std::abort();
}
}  // namespace
}  // namespace detail

const RecordDesc& VariantDesc::fields_record() const {
  const Kind& k = kind();
  if (k.cat != Cat::Record)
    detail::bad_description(expecting + ": the variant's fields are not a record");
  return *k.record;
}

namespace detail {

void bad_newtype() {
  bad_description("a newtype's member must be its first");
}

Kind leaf_kind(Cat cat, std::string_view expecting, const TypeOps& ops) {
  Kind k;
  k.cat = cat;
  k.expecting = expecting;
  k.ops = ops;
  return k;
}

Kind int_kind(IntType t, const TypeOps& ops) {
  static constexpr std::string_view kNames[] = {"u8", "u16", "u32", "u64", "usize",
                                                "i8", "i16", "i32", "i64"};
  Kind k = leaf_kind(Cat::Int, kNames[static_cast<int>(t)], ops);
  k.int_type = t;
  return k;
}

Kind float_kind(FloatType t, const TypeOps& ops) {
  Kind k = leaf_kind(Cat::Float, t == FloatType::F32 ? "f32" : "f64", ops);
  k.float_type = t;
  return k;
}

Kind compound_kind(Cat cat, std::string_view expecting, const TypeOps& ops) {
  return leaf_kind(cat, expecting, ops);
}

const char* fixed_expecting(bool is_array, std::size_t n) {
  // Interned: kinds keep a view of their expecting text.
  static std::map<std::pair<bool, std::size_t>, std::string>* texts =
      new std::map<std::pair<bool, std::size_t>, std::string>;
  static std::mutex* mu = new std::mutex;
  std::lock_guard lock(*mu);
  auto& s = (*texts)[{is_array, n}];
  if (s.empty()) s = (is_array ? "an array of length " : "a tuple of size ") + std::to_string(n);
  return s.c_str();
}

Kind make_record(const TypeOps& ops, std::string_view name, UnknownPolicy policy, bool positional,
                 std::vector<FieldDesc> fields) {
  auto d = std::make_shared<RecordDesc>();
  d->name = name;
  d->expecting = (positional ? "tuple struct " : "struct ") + std::string(name);
  d->positional = positional;
  d->unknown = policy.mode;
  d->hold_offset = policy.hold_offset;
  d->fields = std::move(fields);
  std::vector<std::string_view> keys;
  for (const auto& f : d->fields) {
    if (f.flatten) {
      if (f.kind().cat != Cat::Record || f.kind().record->positional)
        bad_description(d->name + ": a flattened field must be a record with keys");
      d->has_flatten = true;
      continue;
    }
    if (!positional && f.key.empty()) bad_description(d->name + ": a field without key");
    if (!positional) {
      keys.push_back(f.key);
      for (const auto& a : f.aliases) keys.push_back(a);
    }
  }
  d->keys_list = text::one_of(keys);
  Kind k = leaf_kind(Cat::Record, {}, ops);
  k.expecting = d->expecting;
  k.record = std::move(d);
  return k;
}

}  // namespace detail

Kind object_only(Kind record_kind) {
  if (record_kind.cat != Cat::Record || record_kind.record->positional)
    detail::bad_description("object_only: not a record with keys");
  auto d = std::make_shared<RecordDesc>(*record_kind.record);
  d->object_only = true;
  record_kind.record = std::move(d);
  return record_kind;
}

namespace detail {

Kind make_enum(const TypeOps& ops, std::string_view name, std::vector<EnumDesc::Name> names,
               std::int64_t (*get)(const void*), void (*set)(void*, std::int64_t)) {
  auto d = std::make_shared<EnumDesc>();
  d->name = name;
  d->names = std::move(names);
  d->get = get;
  d->set = set;
  std::vector<std::string_view> list;
  for (const auto& n : d->names) list.push_back(n.text);
  d->names_list = text::one_of(list);
  Kind k = leaf_kind(Cat::Enum, "string or map", ops);
  k.enumeration = std::move(d);
  return k;
}

Kind make_union(const TypeOps& ops, std::string_view name, const TaggingSpec& tagging,
                std::vector<VariantSpec> variants, const KindFn* kinds, std::size_t count,
                std::size_t (*index)(const void*), void* (*emplace)(void*, std::size_t),
                void* (*get)(const void*, std::size_t)) {
  auto d = std::make_shared<UnionDesc>();
  d->name = name;
  d->tagging = tagging.mode;
  d->tag_key = tagging.tag_key;
  if (variants.size() != count)
    bad_description(d->name + ": one variant entry per alternative is needed");
  std::vector<std::string_view> tags;
  for (std::size_t i = 0; i < count; ++i) {
    VariantDesc v;
    v.tag = std::move(variants[i].tag);
    v.type_name = std::move(variants[i].type_name);
    v.payload = variants[i].payload;
    v.object_only = variants[i].object_only;
    v.kind = v.payload == Payload::Unit ? nullptr : kinds[i];
    v.expecting = "struct variant " + d->name + "::" + v.type_name;
    d->variants.push_back(std::move(v));
  }
  for (const auto& v : d->variants) tags.push_back(v.tag);
  d->tags_list = text::one_of(tags);
  d->index = index;
  d->emplace = emplace;
  d->get = get;
  d->expecting =
      d->tagging == Tagging::Internal ? "internally tagged enum " + d->name : "string or map";
  Kind k = leaf_kind(Cat::Union, {}, ops);
  k.expecting = d->expecting;
  k.union_ = std::move(d);
  return k;
}

}  // namespace detail
}  // namespace vx_core::record
