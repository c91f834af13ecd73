#pragma once
// The pull reader over JSON text: whitespace, strings, numbers, literals,
// skipping and untyped values, the nesting allowance and the syntax errors
// with their positions. Typed reading (read_text.cpp) sits on top of it.

#include <cstdint>
#include <string>
#include <string_view>

#include "record/access.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"

namespace vx_core::record::jsontext {

struct Number {
  enum Type : std::uint8_t { Pos, Neg, Float } type = Pos;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
};

class Cursor {
 public:
  explicit Cursor(std::string_view text)
      : begin_(text.data()), pos(text.data()), end(text.data() + text.size()) {}

  const char* begin_;
  const char* pos;
  const char* end;
  int depth = access::kNestingLimit;  // the nesting allowance

  // -- errors: the first one is kept; every fail_* returns false.
  bool fail_at(const char* at, std::string message);
  bool fail_eof(std::string message);
  // At the last byte read (the end of a value just read).
  bool fail_back(std::string message) {
    return fail_at(pos > begin_ ? pos - 1 : pos, std::move(message));
  }
  Error error() const;

  // Skips whitespace; the next byte, or -1 at the end of the input.
  int peek_ws() {
    while (pos < end) {
      unsigned char c = static_cast<unsigned char>(*pos);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++pos;
    }
    return -1;
  }

  // Opens one nesting level at the bracket `at`.
  bool enter(const char* at) {
    if (--depth == 0) return fail_at(at, access::kTooDeep);
    return true;
  }
  void leave() { ++depth; }

  // A string after its opening quote. The view lives until the next string.
  bool string(std::string_view& out);
  // A number starting at '-' or a digit.
  bool number(Number& n);
  // The rest of true, false or null after their first letter.
  bool ident(const char* rest);
  // After an object key: whitespace and ':'.
  bool colon();

  // Arrays after '[': 1 when another element follows (positioned at it), 0
  // at ']' (not consumed), -1 on error.
  int next_element(bool& first);
  // After the last element a reader takes: ']' ends the array; anything else
  // is "trailing characters" (or "trailing comma").
  bool end_array();
  // Objects after '{': 1 when a key follows (positioned at its quote), 0 at
  // '}' (not consumed), -1 on error.
  int next_member(bool& first);

  // Skips one well-formed value of any depth (its nesting is not counted).
  bool skip_value();
  // Reads one value into a tree (its nesting is counted).
  bool value(json::Value& out);

  // Fails with "invalid type: {found}, expected {expecting}" after reading
  // enough of the value at the cursor to name it (or "expected value").
  bool invalid_type(std::string_view expecting);
  // Fails with "EOF while parsing a value" when at the end.
  bool eof_value() { return fail_eof("EOF while parsing a value"); }
  // Only whitespace may remain.
  bool end_text();

 private:
  bool string_slow(std::string_view& out, const char* start);
  bool utf8_sequence();
  bool hex4(unsigned& v);
  bool skip_close(std::string& stack);

  std::string scratch_;
  std::string stack_;
  std::string message_;
  const char* at_ = nullptr;
  bool at_eof_ = false;
};

}  // namespace vx_core::record::jsontext
