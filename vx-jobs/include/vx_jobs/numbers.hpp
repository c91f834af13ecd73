#pragma once
// Spoken numbers in captions: the token each caption word gives the number
// reader, and the runs of spoken number words written as digits.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx_jobs::numbers {

struct Tok {
  std::string text;   // trimmed to its core and lower-cased
  bool stop = false;  // the word ends a clause: a number does not run past it

  // Letters, digits, "'", "$" and "%" survive at the ends, so "$5," reads as
  // "$5"; "a.m." and "p.m." end in a full stop that is part of the word.
  static Tok of(std::string_view word);

  friend bool operator==(const Tok&, const Tok&) = default;
};

// One rewrite: `count` tokens from `start` shown as `text`.
struct Digits {
  std::string text;
  std::size_t start = 0;
  std::size_t count = 1;
  friend bool operator==(const Digits&, const Digits&) = default;
};

// The runs of English number words that read better as digits ("twenty five
// thousand" as "25,000", "two thirty p.m." as "2:30 PM"), by start, never
// overlapping. A number never runs past a clause end nor stops inside a
// hyphenated word.
std::vector<Digits> digits(std::span<const Tok> tokens);

}  // namespace vx_jobs::numbers
