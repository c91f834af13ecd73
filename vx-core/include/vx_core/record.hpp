#pragma once
// Describing records, once, for every way they are read and written.
//
// A record is a plain struct plus one description next to it. The description
// is a function `describe(Of<T>)` declared in a small header beside the struct
// and defined in a .cpp file; JSON text, JSON value trees and TOML tables are
// all read and written from it (json.hpp, record_toml.hpp), and every error
// message comes from it. Adding a record never touches the engine.
//
//   // marker_json.hpp: what users of the record include
//   namespace vx_x {
//   const vx_core::record::Kind& describe(vx_core::record::Of<Marker>);
//   }
//
//   // marker_json.cpp
//   namespace vx_x {
//   using namespace vx_core::record;
//   const Kind& describe(Of<Marker>) {
//     static const Kind k = record<Marker>("Marker", unknown::reject, {
//         required("at", &Marker::at),
//         required("label", &Marker::label).alias("title"),       // "title" also reads
//         optional("lane", &Marker::lane).omit_none(),            // std::optional member
//         defaulted("weight", &Marker::weight, 1.0),              // absent: 1.0
//         defaulted("tags", &Marker::tags).omit_empty(),          // absent: empty
//         required<as_usize>("count", &Marker::count),            // messages say "usize"
//     });
//     return k;
//   }
//   }
//
// Presence: `required` fails when absent; `optional` (a std::optional member)
// is none when absent but must be given (as null) in the array form;
// `defaulted` takes its default when absent and may be left off the end of
// the array form. Writing: every field is written unless a skip rule says
// otherwise (omit_none, omit_empty, omit_false, omit_zero, never_written, omit_when;
// omit_false also leaves out a std::array of booleans that are all false).
// Unknown keys: unknown::reject (lists the keys), unknown::skip, or
// unknown::hold(&T::extra) (a json::Object member that keeps them and writes
// them back after the named keys); `flatten(&T::inner)` hands the keys the
// outer record does not know to an embedded record.
//
// Other shapes:
//   tuple_record<Rgba>("Rgba", {element(&Rgba::r), ...})      array form only
//   enumeration<Axis>("Axis", {{"x", Axis::X}, {"y", Axis::Y}}) unit names;
//       {"folder", Provider::Own, read_only} reads a second name
//   tagged<Op>("Op", tagging::internal("op"), {unit("undo", "Undo"),
//       fields("set", "Set"), value("clip", "Clip")})          Op is a std::variant,
//       one entry per alternative, in order; tagging::external, tagging::untagged
//       (value("main", "Main").object_only_form(): an array never matches it)
//   converted<Rational, std::string>(to_text, parse)           a validated kind read
//       through another kind; parse returns std::expected<T, std::string>
//   newtype<SampleTime>(&SampleTime::value)                   a one-member struct read
//       and written as its member
// Lists (std::vector), sets (std::set), maps (std::map with string, integer or
// enumeration keys), std::array, std::pair/std::tuple, std::optional,
// std::filesystem::path and json::Value ("any JSON value") need no
// description.
//
// Use: json::parse_json_bytes<T>, to_json, to_value, from_value (json.hpp);
// record::from_toml<T> (record_toml.hpp); files::load_json / save_json
// (files.hpp) for whole files with an owner's failure policy.
//
// This header stays free of <expected> so that the reader core also builds
// with the fuzzing compiler.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_core::record {

// ---------------------------------------------------------------------------
// Errors

// A failed read or write: the message, and for text sources the position
// (line counted from 1, column = bytes from the line start up to and including
// the byte at which the error was found; 0 at the end of an empty line).
struct Error {
  std::string message;
  std::uint64_t line = 0;  // 0: the source has no positions (value trees)
  std::uint64_t column = 0;

  bool has_position() const { return line != 0; }
  // The message followed by " at line L column C" when positioned.
  std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

// ---------------------------------------------------------------------------
// Kinds: the type-erased description of one C++ type.

struct Kind;
using KindFn = const Kind& (*)();

enum class Cat : std::uint8_t {
  Bool,
  Int,
  Float,
  String,
  Path,
  Any,  // leaves
  Optional,
  List,
  Set,
  Map,
  Fixed,  // compounds (Fixed: std::array, pair, tuple)
  Record,
  Enum,
  Union,
  Converted,
};
enum class IntType : std::uint8_t { U8, U16, U32, U64, Usize, I8, I16, I32, I64 };
enum class FloatType : std::uint8_t { F32, F64 };

struct TypeOps {
  std::size_t size = 0;
  std::size_t align = 0;
  void (*construct)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void (*reset)(void*) = nullptr;                      // assign T{}
  void (*copy)(void* dst, const void* src) = nullptr;  // null when T cannot be copied
  void (*move)(void* dst, void* src) = nullptr;
};

struct OptionalOps {
  KindFn inner;
  bool (*has)(const void*);
  void* (*get)(const void*);
  void* (*emplace)(void*);
  void (*reset)(void*);
};

using EachFn = bool (*)(void* ctx, const void* elem);
using EachPairFn = bool (*)(void* ctx, const void* key, const void* value);

struct SeqOps {  // lists and sets
  KindFn elem;
  std::size_t (*size)(const void*);
  void (*clear)(void*);
  void (*reserve)(void*, std::size_t);              // lists
  void* (*append)(void*);                           // lists: a new default element at the end
  void (*insert)(void* set, void* elem);            // sets: moves elem in; repeats are dropped
  bool (*each)(const void*, void* ctx, EachFn fn);  // stops when fn returns false
};

struct MapOps {
  KindFn key;
  KindFn value;
  std::size_t (*size)(const void*);
  void (*clear)(void*);
  // Moves the key in and returns its value, reset to the default: a repeated
  // key keeps its last value.
  void* (*slot)(void* map, void* key);
  bool (*each)(const void*, void* ctx, EachPairFn fn);  // ascending key order
};

struct FixedOps {  // std::array (same kind throughout), std::pair, std::tuple
  std::size_t count;
  bool is_array;  // messages: "an array of length N" / "a tuple of size N"
  const KindFn* kinds;
  void* (*at)(const void*, std::size_t);
};

enum class Presence : std::uint8_t { Required, Optional, Defaulted };
// When a field is left out on writing (always written otherwise).
enum class Omit : std::uint8_t { Never, None, Empty, False, Zero, Always, When };
enum class Unknown : std::uint8_t { Reject, Skip, Hold };

struct FieldDesc {
  std::string key;                   // empty for positional records
  std::vector<std::string> aliases;  // further keys that read the field
  KindFn kind = nullptr;
  std::ptrdiff_t offset = 0;
  Presence presence = Presence::Required;
  Omit omit = Omit::Never;
  std::shared_ptr<const void> default_value;       // Defaulted with a stated value
  bool flatten = false;                            // an embedded record taking the other keys
  bool (*omit_test)(const void* value) = nullptr;  // Omit::When: left out when true
};

struct RecordDesc {
  std::string name;       // "Word"
  std::string expecting;  // "struct Word" or "tuple struct Rgba"
  bool positional = false;
  Unknown unknown = Unknown::Skip;
  std::ptrdiff_t hold_offset = -1;  // the json::Object of unknown::hold
  bool has_flatten = false;
  bool object_only = false;  // an array is refused rather than read as the fields in order
  std::vector<FieldDesc> fields;
  std::string keys_list;  // "one of `a`, `b`, `c`", or empty when there are no keys
  // Index of the field for a key (aliases included), -1 when none; `hint` is
  // tried first, so that keys written in declaration order match at once.
  int find(std::string_view key, int hint) const;
};

struct EnumDesc {
  struct Name {
    std::string text;
    std::int64_t value;
    bool written;  // false for a read-only alias
  };
  std::string name;
  std::vector<Name> names;  // in message order
  std::string names_list;
  std::int64_t (*get)(const void*);
  void (*set)(void*, std::int64_t);
  const Name* find(std::string_view text) const;
  const std::string* written_name(std::int64_t value) const;  // null when undescribed
};

enum class Tagging : std::uint8_t { External, Internal, Untagged };
enum class Payload : std::uint8_t { Unit, Fields, Value };

struct VariantDesc {
  std::string tag;        // "set_many"
  std::string type_name;  // "SetMany"
  Payload payload = Payload::Unit;
  KindFn kind = nullptr;     // Fields: a record; Value: any kind
  std::string expecting;     // "struct variant FixOp::SetMany"
  bool object_only = false;  // untagged: only a JSON object can match
  // The record whose fields the variant carries (Fields, and every payload of
  // an internally tagged union); a description that gives another kind is a
  // bug and stops the program.
  const RecordDesc& fields_record() const;
};

struct UnionDesc {
  std::string name;
  Tagging tagging = Tagging::External;
  std::string tag_key;
  std::vector<VariantDesc> variants;
  std::string tags_list;
  std::string expecting;  // "internally tagged enum Op", or "string or map"
  std::size_t (*index)(const void*);
  void* (*emplace)(void*, std::size_t);  // makes alternative i, returns it
  void* (*get)(const void*, std::size_t);
  int find(std::string_view tag) const;
};

struct ConvertedDesc {
  KindFn inner;
  const void* to_fn;
  const void* from_fn;
  void (*to)(const void* fn, const void* value, void* inner);
  // Moves from `inner` into `value`; false with `error` set when refused.
  bool (*from)(const void* fn, void* inner, void* value, std::string& error);
};

struct Kind {
  Cat cat = Cat::Any;
  IntType int_type = IntType::U8;
  FloatType float_type = FloatType::F64;
  std::string_view expecting;  // the text after "expected" for this kind
  TypeOps ops;
  const OptionalOps* optional = nullptr;
  const SeqOps* seq = nullptr;
  const MapOps* map = nullptr;
  const FixedOps* fixed = nullptr;
  std::shared_ptr<const RecordDesc> record;
  std::shared_ptr<const EnumDesc> enumeration;
  std::shared_ptr<const UnionDesc> union_;
  std::shared_ptr<const ConvertedDesc> converted;
};

// ---------------------------------------------------------------------------
// kind_of<T>(): the kind of a C++ type.

template <class T>
struct Of {};

// Flavours change how a C++ type is named in messages where two kinds share
// one type: std::size_t and std::uint64_t are the same type, but "usize" and
// "u64" are two kinds.
struct plain {};
struct as_usize {};

template <class T, class F = plain>
struct KindFor;

template <class T, class F = plain>
const Kind& kind_of() {
  return KindFor<std::remove_cv_t<T>, F>::get();
}

void describe();  // anchors the ADL lookup below

// Records, enumerations, unions and converted kinds: found by ADL on Of<T>.
template <class T, class F>
struct KindFor {
  static const Kind& get() { return describe(Of<T>{}); }
};

template <class T>
const TypeOps& type_ops() {
  static const TypeOps ops = [] {
    TypeOps o;
    o.size = sizeof(T);
    o.align = alignof(T);
    o.construct = [](void* p) { ::new (p) T(); };
    o.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
    o.reset = [](void* p) { *static_cast<T*>(p) = T(); };
    if constexpr (std::is_copy_assignable_v<T>)
      o.copy = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
    o.move = [](void* d, void* s) { *static_cast<T*>(d) = std::move(*static_cast<T*>(s)); };
    return o;
  }();
  return ops;
}

namespace detail {
Kind leaf_kind(Cat cat, std::string_view expecting, const TypeOps& ops);
Kind int_kind(IntType t, const TypeOps& ops);
Kind float_kind(FloatType t, const TypeOps& ops);
Kind compound_kind(Cat cat, std::string_view expecting, const TypeOps& ops);
const char* fixed_expecting(bool is_array, std::size_t n);
[[noreturn]] void bad_newtype();
}  // namespace detail

#define VX_RECORD_LEAF(T, F, ...)        \
  template <>                            \
  struct KindFor<T, F> {                 \
    static const Kind& get() {           \
      static const Kind k = __VA_ARGS__; \
      return k;                          \
    }                                    \
  };
VX_RECORD_LEAF(bool, plain, detail::leaf_kind(Cat::Bool, "a boolean", type_ops<bool>()))
VX_RECORD_LEAF(std::string, plain,
               detail::leaf_kind(Cat::String, "a string", type_ops<std::string>()))
VX_RECORD_LEAF(std::filesystem::path, plain,
               detail::leaf_kind(Cat::Path, "path string", type_ops<std::filesystem::path>()))
VX_RECORD_LEAF(json::Value, plain,
               detail::leaf_kind(Cat::Any, "any valid JSON value", type_ops<json::Value>()))
VX_RECORD_LEAF(float, plain, detail::float_kind(FloatType::F32, type_ops<float>()))
VX_RECORD_LEAF(double, plain, detail::float_kind(FloatType::F64, type_ops<double>()))
VX_RECORD_LEAF(std::uint8_t, plain, detail::int_kind(IntType::U8, type_ops<std::uint8_t>()))
VX_RECORD_LEAF(std::uint16_t, plain, detail::int_kind(IntType::U16, type_ops<std::uint16_t>()))
VX_RECORD_LEAF(std::uint32_t, plain, detail::int_kind(IntType::U32, type_ops<std::uint32_t>()))
VX_RECORD_LEAF(unsigned long, plain, detail::int_kind(IntType::U64, type_ops<unsigned long>()))
VX_RECORD_LEAF(unsigned long long, plain,
               detail::int_kind(IntType::U64, type_ops<unsigned long long>()))
VX_RECORD_LEAF(unsigned long, as_usize, detail::int_kind(IntType::Usize, type_ops<unsigned long>()))
VX_RECORD_LEAF(std::int8_t, plain, detail::int_kind(IntType::I8, type_ops<std::int8_t>()))
VX_RECORD_LEAF(std::int16_t, plain, detail::int_kind(IntType::I16, type_ops<std::int16_t>()))
VX_RECORD_LEAF(std::int32_t, plain, detail::int_kind(IntType::I32, type_ops<std::int32_t>()))
VX_RECORD_LEAF(long, plain, detail::int_kind(IntType::I64, type_ops<long>()))
VX_RECORD_LEAF(long long, plain, detail::int_kind(IntType::I64, type_ops<long long>()))
#undef VX_RECORD_LEAF

// Leaves read the same in every flavour, except the one that names them.
template <class T>
requires(!std::is_same_v<T, unsigned long> &&
         (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
          std::is_same_v<T, std::filesystem::path> ||
          std::is_same_v<T, json::Value>)) struct KindFor<T, as_usize> : KindFor<T, plain> {
};

template <class T, class F>
struct KindFor<std::optional<T>, F> {
  static const Kind& get() {
    using O = std::optional<T>;
    static const OptionalOps ops{
        &kind_of<T, F>, [](const void* p) { return static_cast<const O*>(p)->has_value(); },
        [](const void* p) -> void* { return &**const_cast<O*>(static_cast<const O*>(p)); },
        [](void* p) -> void* { return &static_cast<O*>(p)->emplace(); },
        [](void* p) { static_cast<O*>(p)->reset(); }};
    static const Kind k = [] {
      Kind k = detail::compound_kind(Cat::Optional, "option", type_ops<O>());
      k.optional = &ops;
      return k;
    }();
    return k;
  }
};

template <class T, class F>
struct KindFor<std::vector<T>, F> {
  static_assert(!std::is_same_v<T, bool>, "use std::vector<std::uint8_t> or a set");
  static const Kind& get() {
    using V = std::vector<T>;
    static const SeqOps ops{&kind_of<T, F>,
                            [](const void* p) { return static_cast<const V*>(p)->size(); },
                            [](void* p) { static_cast<V*>(p)->clear(); },
                            [](void* p, std::size_t n) { static_cast<V*>(p)->reserve(n); },
                            [](void* p) -> void* { return &static_cast<V*>(p)->emplace_back(); },
                            nullptr,
                            [](const void* p, void* ctx, EachFn fn) {
                              for (const auto& e : *static_cast<const V*>(p))
                                if (!fn(ctx, &e)) return false;
                              return true;
                            }};
    static const Kind k = [] {
      Kind k = detail::compound_kind(Cat::List, "a sequence", type_ops<V>());
      k.seq = &ops;
      return k;
    }();
    return k;
  }
};

template <class T, class F>
struct KindFor<std::set<T>, F> {
  static const Kind& get() {
    using S = std::set<T>;
    static const SeqOps ops{
        &kind_of<T, F>,
        [](const void* p) { return static_cast<const S*>(p)->size(); },
        [](void* p) { static_cast<S*>(p)->clear(); },
        nullptr,
        nullptr,
        [](void* s, void* e) { static_cast<S*>(s)->insert(std::move(*static_cast<T*>(e))); },
        [](const void* p, void* ctx, EachFn fn) {
          for (const auto& e : *static_cast<const S*>(p))
            if (!fn(ctx, &e)) return false;
          return true;
        }};
    static const Kind k = [] {
      Kind k = detail::compound_kind(Cat::Set, "a sequence", type_ops<S>());
      k.seq = &ops;
      return k;
    }();
    return k;
  }
};

template <class K, class V, class C, class F>
struct KindFor<std::map<K, V, C>, F> {
  static const Kind& get() {
    using M = std::map<K, V, C>;
    static const MapOps ops{&kind_of<K, F>,
                            &kind_of<V, F>,
                            [](const void* p) { return static_cast<const M*>(p)->size(); },
                            [](void* p) { static_cast<M*>(p)->clear(); },
                            [](void* m, void* key) -> void* {
                              auto& v = (*static_cast<M*>(m))[std::move(*static_cast<K*>(key))];
                              v = V();
                              return &v;
                            },
                            [](const void* p, void* ctx, EachPairFn fn) {
                              for (const auto& [key, value] : *static_cast<const M*>(p))
                                if (!fn(ctx, &key, &value)) return false;
                              return true;
                            }};
    static const Kind k = [] {
      Kind k = detail::compound_kind(Cat::Map, "a map", type_ops<M>());
      k.map = &ops;
      return k;
    }();
    return k;
  }
};

template <class T, std::size_t N, class F>
struct KindFor<std::array<T, N>, F> {
  static const Kind& get() {
    using A = std::array<T, N>;
    static const KindFn kinds[1] = {&kind_of<T, F>};
    static const FixedOps ops{N, true, kinds, [](const void* p, std::size_t i) -> void* {
                                return &(*const_cast<A*>(static_cast<const A*>(p)))[i];
                              }};
    static const Kind k = [] {
      Kind k = detail::compound_kind(Cat::Fixed, detail::fixed_expecting(true, N), type_ops<A>());
      k.fixed = &ops;
      return k;
    }();
    return k;
  }
};

namespace detail {
template <class Tup, class F, std::size_t... I>
const Kind& tuple_kind(std::index_sequence<I...>) {
  static const KindFn kinds[] = {&kind_of<std::tuple_element_t<I, Tup>, F>...};
  static void* (*const at[])(const void*) = {[](const void* p) -> void* {
    return &std::get<I>(*const_cast<Tup*>(static_cast<const Tup*>(p)));
  }...};
  static const FixedOps ops{sizeof...(I), false, kinds,
                            [](const void* p, std::size_t i) { return at[i](p); }};
  static const Kind k = [] {
    Kind k = compound_kind(Cat::Fixed, fixed_expecting(false, sizeof...(I)), type_ops<Tup>());
    k.fixed = &ops;
    return k;
  }();
  return k;
}
}  // namespace detail

template <class A, class B, class F>
struct KindFor<std::pair<A, B>, F> {
  static const Kind& get() {
    return detail::tuple_kind<std::pair<A, B>, F>(std::make_index_sequence<2>());
  }
};
template <class... T, class F>
struct KindFor<std::tuple<T...>, F> {
  static const Kind& get() {
    return detail::tuple_kind<std::tuple<T...>, F>(std::index_sequence_for<T...>());
  }
};

// ---------------------------------------------------------------------------
// Records

namespace detail {
// Byte offset of a data member (a data member pointer is its offset in the
// Itanium C++ ABI used by both supported compilers).
template <class R, class M>
std::ptrdiff_t offset_of(M R::*m) {
  static_assert(sizeof(m) == sizeof(std::ptrdiff_t));
  return std::bit_cast<std::ptrdiff_t>(m);
}
}  // namespace detail

// One field in a record description; made by required/optional/defaulted.
template <class R>
struct Field {
  FieldDesc d;
  Field&& alias(std::string key) && {
    d.aliases.push_back(std::move(key));
    return std::move(*this);
  }
  Field&& omit_none() && { return set(Omit::None); }
  Field&& omit_empty() && { return set(Omit::Empty); }
  Field&& omit_false() && { return set(Omit::False); }
  Field&& omit_zero() && { return set(Omit::Zero); }
  Field&& never_written() && { return set(Omit::Always); }
  // Left out when `test` holds for the member's value: a field whose
  // absence means something its kind cannot hold (a change that keeps).
  Field&& omit_when(bool (*test)(const void* value)) && {
    d.omit_test = test;
    return set(Omit::When);
  }

 private:
  Field&& set(Omit o) {
    d.omit = o;
    return std::move(*this);
  }
};

template <class F = plain, class R, class M>
Field<R> required(std::string key, M R::*m) {
  Field<R> f;
  f.d.key = std::move(key);
  f.d.kind = &kind_of<M, F>;
  f.d.offset = detail::offset_of(m);
  return f;
}

// A std::optional member: none when absent or null; written as null unless
// omit_none.
template <class F = plain, class R, class M>
Field<R> optional(std::string key, M R::*m) {
  static_assert(
      requires(M o) {
        o.reset();
        o.has_value();
      },
      "optional fields are std::optional");
  Field<R> f = required<F>(std::move(key), m);
  f.d.presence = Presence::Optional;
  return f;
}

// Absent: M{} (none for a std::optional, empty for a list).
template <class F = plain, class R, class M>
Field<R> defaulted(std::string key, M R::*m) {
  Field<R> f = required<F>(std::move(key), m);
  f.d.presence = Presence::Defaulted;
  return f;
}

// Absent: the stated value.
template <class F = plain, class R, class M, class D>
Field<R> defaulted(std::string key, M R::*m, D&& value) {
  Field<R> f = defaulted<F>(std::move(key), m);
  f.d.default_value = std::make_shared<const M>(M(std::forward<D>(value)));
  return f;
}

// An embedded record whose keys stand in the outer object.
template <class R, class M>
Field<R> flatten(M R::*m) {
  Field<R> f = required(std::string(), m);
  f.d.flatten = true;
  return f;
}

// A field of a positional record.
template <class F = plain, class R, class M>
Field<R> element(M R::*m) {
  return required<F>(std::string(), m);
}

struct UnknownPolicy {
  Unknown mode;
  std::ptrdiff_t hold_offset = -1;
};
namespace unknown {
inline constexpr UnknownPolicy reject{Unknown::Reject};
inline constexpr UnknownPolicy skip{Unknown::Skip};
template <class R>
UnknownPolicy hold(json::Object R::*m) {
  return {Unknown::Hold, detail::offset_of(m)};
}
}  // namespace unknown

namespace detail {
Kind make_record(const TypeOps& ops, std::string_view name, UnknownPolicy policy, bool positional,
                 std::vector<FieldDesc> fields);
template <class R>
std::vector<FieldDesc> field_descs(std::initializer_list<Field<R>> fields) {
  std::vector<FieldDesc> out;
  out.reserve(fields.size());
  for (const auto& f : fields) out.push_back(f.d);
  return out;
}
}  // namespace detail

template <class R>
Kind record(std::string_view name, UnknownPolicy policy, std::initializer_list<Field<R>> fields) {
  return detail::make_record(type_ops<R>(), name, policy, false, detail::field_descs(fields));
}

// The same record read only from a JSON object: an array fails with the
// invalid-type error that names the record.
Kind object_only(Kind record_kind);

// A record written and read as an array of exactly its fields.
template <class R>
Kind tuple_record(std::string_view name, std::initializer_list<Field<R>> fields) {
  return detail::make_record(type_ops<R>(), name, unknown::reject, true,
                             detail::field_descs(fields));
}

// ---------------------------------------------------------------------------
// Enumerations (unit variants written as their names)

// {"own", Provider::Own}; {"folder", Provider::Own, read_only} reads a second
// name that is never written. Names are listed in the order messages give.
inline constexpr bool read_only = false;
template <class E>
struct EnumName {
  std::string text;
  E value;
  bool written = true;
};

namespace detail {
Kind make_enum(const TypeOps& ops, std::string_view name, std::vector<EnumDesc::Name> names,
               std::int64_t (*get)(const void*), void (*set)(void*, std::int64_t));
}

template <class E>
Kind enumeration(std::string_view name, std::initializer_list<EnumName<E>> names) {
  static_assert(std::is_enum_v<E>);
  using U = std::underlying_type_t<E>;
  std::vector<EnumDesc::Name> out;
  for (const auto& n : names)
    out.push_back({n.text, static_cast<std::int64_t>(static_cast<U>(n.value)), n.written});
  return detail::make_enum(
      type_ops<E>(), name, std::move(out),
      [](const void* p) {
        return static_cast<std::int64_t>(static_cast<U>(*static_cast<const E*>(p)));
      },
      [](void* p, std::int64_t v) { *static_cast<E*>(p) = static_cast<E>(static_cast<U>(v)); });
}

// The name a described enumeration value is written with ("pre_roll"); empty
// for a value the description does not name.
template <class E>
std::string_view name_of(E v) {
  static_assert(std::is_enum_v<E>);
  const std::string* name = kind_of<E>().enumeration->written_name(
      static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(v)));
  return name ? std::string_view(*name) : std::string_view();
}

// ---------------------------------------------------------------------------
// Tagged unions over std::variant: one variant entry per alternative, in order.

struct VariantSpec {
  std::string tag;
  std::string type_name;
  Payload payload;
  bool object_only = false;
  // An alternative of an untagged union that only a JSON object can match:
  // an array is not tried as its record's array form.
  VariantSpec object_only_form() && {
    object_only = true;
    return std::move(*this);
  }
};
// An alternative without data (an empty struct).
inline VariantSpec unit(std::string tag, std::string type_name) {
  return {std::move(tag), std::move(type_name), Payload::Unit, false};
}
// An alternative that is a record whose fields are the variant's fields.
inline VariantSpec fields(std::string tag, std::string type_name) {
  return {std::move(tag), std::move(type_name), Payload::Fields, false};
}
// An alternative holding one value of its own kind.
inline VariantSpec value(std::string tag, std::string type_name) {
  return {std::move(tag), std::move(type_name), Payload::Value, false};
}

struct TaggingSpec {
  Tagging mode;
  std::string tag_key;
};
namespace tagging {
inline const TaggingSpec external{Tagging::External, {}};
inline const TaggingSpec untagged{Tagging::Untagged, {}};
inline TaggingSpec internal(std::string key) {
  return {Tagging::Internal, std::move(key)};
}
}  // namespace tagging

namespace detail {
Kind make_union(const TypeOps& ops, std::string_view name, const TaggingSpec& tagging,
                std::vector<VariantSpec> variants, const KindFn* kinds, std::size_t count,
                std::size_t (*index)(const void*), void* (*emplace)(void*, std::size_t),
                void* (*get)(const void*, std::size_t));

// The kind of an alternative; an empty struct without description (a unit
// variant) needs none.
template <class A>
const Kind& alternative_kind() {
  if constexpr (std::is_empty_v<A> && !requires { describe(Of<A>{}); }) {
    static const Kind k = leaf_kind(Cat::Record, "unit", type_ops<A>());
    return k;
  } else {
    return kind_of<A>();
  }
}

template <class V, std::size_t... I>
Kind union_kind(std::string_view name, const TaggingSpec& tagging,
                std::initializer_list<VariantSpec> variants, std::index_sequence<I...>) {
  static const KindFn kinds[] = {&alternative_kind<std::variant_alternative_t<I, V>>...};
  static void* (*const emplacers[])(void*) = {
      [](void* p) -> void* { return &static_cast<V*>(p)->template emplace<I>(); }...};
  static void* (*const getters[])(const void*) = {[](const void* p) -> void* {
    return &std::get<I>(*const_cast<V*>(static_cast<const V*>(p)));
  }...};
  return make_union(
      type_ops<V>(), name, tagging, std::vector<VariantSpec>(variants), kinds, sizeof...(I),
      [](const void* p) { return static_cast<const V*>(p)->index(); },
      [](void* p, std::size_t i) { return emplacers[i](p); },
      [](const void* p, std::size_t i) { return getters[i](p); });
}
}  // namespace detail

template <class V>
Kind tagged(std::string_view name, const TaggingSpec& tagging,
            std::initializer_list<VariantSpec> variants) {
  return detail::union_kind<V>(name, tagging, variants,
                               std::make_index_sequence<std::variant_size_v<V>>());
}

// ---------------------------------------------------------------------------
// Converted kinds: T is read as an Inner value and then checked and turned
// into T; a refusal fails the read with the converter's text. `to` is
// `Inner (*)(const T&)`; `from` takes an Inner and returns an object with
// has_value(), operator* and error() (std::expected<T, std::string>).

template <class T, class Inner, class F = plain, class To, class From>
Kind converted(To to, From from) {
  using ToFn = Inner (*)(const T&);
  using FromFn = decltype(+from);
  static_assert(std::is_convertible_v<To, ToFn>, "to: Inner(const T&), without captures");
  static const ToFn to_fn = to;
  static const FromFn from_fn = +from;
  auto desc = std::make_shared<ConvertedDesc>();
  desc->inner = &kind_of<Inner, F>;
  desc->to_fn = &to_fn;
  desc->from_fn = &from_fn;
  desc->to = [](const void* fn, const void* v, void* inner) {
    *static_cast<Inner*>(inner) = (*static_cast<const ToFn*>(fn))(*static_cast<const T*>(v));
  };
  desc->from = [](const void* fn, void* inner, void* v, std::string& error) {
    auto r = (*static_cast<const FromFn*>(fn))(std::move(*static_cast<Inner*>(inner)));
    if (!r.has_value()) {
      error = std::string(r.error());
      return false;
    }
    *static_cast<T*>(v) = std::move(*r);
    return true;
  };
  Kind k = kind_of<Inner, F>();
  k.cat = Cat::Converted;
  k.ops = type_ops<T>();
  k.optional = nullptr;
  k.seq = nullptr;
  k.map = nullptr;
  k.fixed = nullptr;
  k.record = nullptr;
  k.enumeration = nullptr;
  k.union_ = nullptr;
  k.converted = std::move(desc);
  return k;
}

// A struct holding exactly one value, read and written as that value
// (SampleTime as its integer).
template <class T, class F = plain, class M>
Kind newtype(M T::*m) {
  static_assert(std::is_standard_layout_v<T> && sizeof(T) == sizeof(M),
                "a newtype is a struct of one member");
  if (detail::offset_of(m) != 0) detail::bad_newtype();
  Kind k = kind_of<M, F>();
  k.ops = type_ops<T>();
  return k;
}

// ---------------------------------------------------------------------------
// Reading rules that differ between entry points of value trees.

// What an array with more elements than a record, array or tuple takes fails with.
enum class TooLong : std::uint8_t {
  FewerElements,       // "invalid length n, expected fewer elements in array"
  ElementsInSequence,  // "invalid length n, expected k elements in sequence"
  Ignore,              // the extra elements are not read
};
// What a key of a number-keyed map that is not a number fails with.
enum class NumberKeys : std::uint8_t {
  QuotedNumber,  // "invalid value: expected key to be a number in quotes"
  TypeError,     // "invalid type: string \"a\", expected u32"
};

struct ValueRules {
  TooLong too_long = TooLong::FewerElements;
  bool unit_from_empty_map = false;  // {"name": {}} reads the unit variant
  std::string_view null_word = "null";
  NumberKeys number_keys = NumberKeys::QuotedNumber;
};

// A value tree, and the remaining entries of an internally tagged union read
// from one (an operation's content), each with its rules.
struct ValueReadRules {
  ValueRules tree{};
  ValueRules content{TooLong::ElementsInSequence, true, "null", NumberKeys::TypeError};
};

namespace rules {
// A record read from a parsed JSON value: the rules of every reader of value
// trees whose entry point does not give its own.
inline constexpr ValueReadRules parsed_value{};
}  // namespace rules

// ---------------------------------------------------------------------------
// Type-erased entry points (json.hpp and record_toml.hpp wrap them).

enum class Layout : std::uint8_t { Pretty, Compact };
struct TextStyle {
  Layout layout = Layout::Pretty;
  // Exponents written with an explicit sign ("1e+16"); the parameter hash
  // writes them so.
  bool exponent_plus = false;
};

// One default-constructed object of a described type, destroyed at scope end:
// a value to read into through the type-erased entry points.
class Temp {
 public:
  explicit Temp(const Kind& k) : ops_(k.ops) {
    if (ops_.size <= sizeof(buf_) && ops_.align <= alignof(std::max_align_t))
      p_ = buf_;
    else
      p_ = ::operator new(ops_.size, std::align_val_t(ops_.align));
    ops_.construct(p_);
  }
  ~Temp() {
    ops_.destroy(p_);
    if (p_ != buf_) ::operator delete(p_, std::align_val_t(ops_.align));
  }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
  void* get() { return p_; }
  void reset() { ops_.reset(p_); }

 private:
  const TypeOps& ops_;
  alignas(std::max_align_t) unsigned char buf_[64];
  void* p_;
};

namespace erased {
// Reads one whole text (trailing whitespace only) into *out.
bool read_text(const Kind& k, void* out, std::string_view text, Error& err);
bool read_value(const Kind& k, void* out, const json::Value& v, const ValueReadRules& rules,
                Error& err);
bool write_text(const Kind& k, const void* in, const TextStyle& style, std::string& out,
                Error& err);
bool write_value(const Kind& k, const void* in, json::Value& out, Error& err);
// The dotted path of the first float that would be written as null where
// reading it back fails (a non-finite number outside any optional), or
// empty when there is none.
std::string unreadable_float(const Kind& k, const void* in);
}  // namespace erased

}  // namespace vx_core::record
