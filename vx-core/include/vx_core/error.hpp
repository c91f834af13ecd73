#pragma once
// The error type of all time arithmetic, and how messages quote texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vx_core/int128.hpp"

namespace vx_core::error {

class TimeError {
 public:
  enum class Kind { ZeroDenominator, Overflow, Parse, NonPositive, BadKeeps };

  static TimeError zero_denominator(i128 num);
  // `op` is one of the fixed operation labels ("Rational::add", ...).
  static TimeError overflow(std::string_view op);
  static TimeError parse(std::string input);
  // `what` is one of the fixed labels "sample rate", "time base", "frame rate".
  static TimeError non_positive(std::string_view what, std::string value);
  static TimeError bad_keeps(std::uint64_t index, std::string detail);

  Kind kind() const { return kind_; }
  i128 num() const { return num_; }
  std::string_view op() const { return label_; }
  std::string_view what() const { return label_; }
  const std::string& input() const { return text_; }
  const std::string& value() const { return text_; }
  const std::string& detail() const { return text_; }
  std::uint64_t index() const { return index_; }

  // The display form, which is also the text stored records report.
  std::string message() const;

  friend bool operator==(const TimeError&, const TimeError&) = default;

 private:
  TimeError(Kind k) : kind_(k) {}
  Kind kind_;
  i128 num_ = 0;
  std::string_view label_;
  std::string text_;
  std::uint64_t index_ = 0;
};

// A text written as a quoted string: backslash escapes for quote, backslash,
// tab, CR, LF and NUL, and \u{hex} for other control characters.
std::string quoted(std::string_view text);

// A text from outside as a message shows it: whole when it has at most
// kShownChars characters, else its first kShownChars characters and "…", so
// that a huge key or string never makes a huge message.
inline constexpr std::size_t kShownChars = 200;
std::string clipped(std::string_view text);

}  // namespace vx_core::error
