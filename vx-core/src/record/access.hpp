#pragma once
// Small helpers that every source and writer shares: member addresses,
// temporaries of a described type, integer storage and the settling of
// absent fields.

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vx_core/record.hpp"

namespace vx_core::record::access {

inline void* member(void* base, std::ptrdiff_t off) {
  return static_cast<char*>(base) + off;
}
inline const void* member(const void* base, std::ptrdiff_t off) {
  return static_cast<const char*>(base) + off;
}
inline void* field(void* rec, const FieldDesc& f) {
  return member(rec, f.offset);
}
inline const void* field(const void* rec, const FieldDesc& f) {
  return member(rec, f.offset);
}

using record::Temp;

// Which fields of a record were given.
class Seen {
 public:
  explicit Seen(std::size_t n) : n_(n) {
    if (n > 128) big_.assign(n, 0);
  }
  bool test(std::size_t i) const {
    return n_ > 128 ? big_[i] != 0 : (bits_[i / 64] >> (i % 64)) & 1;
  }
  void set(std::size_t i) {
    if (n_ > 128)
      big_[i] = 1;
    else
      bits_[i / 64] |= std::uint64_t{1} << (i % 64);
  }

 private:
  std::size_t n_;
  std::uint64_t bits_[2] = {0, 0};
  std::vector<std::uint8_t> big_;
};

// How deep every reader and writer lets arrays and objects nest: 127 levels
// inside one another; the 128th fails with kTooDeep. Values past it could
// not be read back from text, and going deeper would only grow the stack.
inline constexpr int kNestingLimit = 128;
inline constexpr const char* kTooDeep = "recursion limit exceeded";

// One level taken from an allowance (`left` levels, counting down) while a
// container is read or written; ok() is false once the allowance is spent.
class Level {
 public:
  explicit Level(int& left) : left_(left) { --left_; }
  ~Level() { ++left_; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  bool ok() const { return left_ > 0; }

 private:
  int& left_;
};

// True when `v` fits an allowance of `left` levels (walked without recursion).
bool nests_within(const json::Value& v, int left);

// An integer met in a source: non-negative (u) or negative (i).
struct Int {
  bool negative = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
};

bool int_fits(IntType t, const Int& v);
void store_int(IntType t, void* p, const Int& v);
Int load_int(IntType t, const void* p);
bool is_signed(IntType t);

// The value of an absent field: none, the stated default, or T{}.
void apply_default(const FieldDesc& f, void* rec);
// Settles the fields not given, in declaration order; returns the index of
// the first required one (which fails the read), or -1.
int settle_absent(const RecordDesc& d, void* rec, const Seen& seen);

}  // namespace vx_core::record::access
