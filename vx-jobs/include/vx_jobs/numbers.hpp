#pragma once
// Spoken numbers in captions: the token each caption word gives the number
// reader.

#include <string>
#include <string_view>

namespace vx_jobs::numbers {

struct Tok {
  std::string text;   // trimmed to its core and lower-cased
  bool stop = false;  // the word ends a clause: a number does not run past it

  // Letters, digits, "'", "$" and "%" survive at the ends, so "$5," reads as
  // "$5"; "a.m." and "p.m." end in a full stop that is part of the word.
  static Tok of(std::string_view word);

  friend bool operator==(const Tok&, const Tok&) = default;
};

}  // namespace vx_jobs::numbers
