#pragma once
// The one error type of the media tools. Every variant but NotFound names the
// stage of work and the file concerned; tool failures carry the tail of the
// tool's error output, so the message alone tells what went wrong where.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "vx_core/error.hpp"

namespace vx_media::error {

class MediaError {
 public:
  struct NotFound {
    std::string_view tool;
    std::vector<std::filesystem::path> searched;
  };
  struct Refused {
    std::string stage;
    std::filesystem::path path;
    std::string arg;
    std::string_view reason;
  };
  struct Spawn {
    std::string stage;
    std::filesystem::path path;
    std::string_view tool;
    std::error_code source;
  };
  struct TimedOut {
    std::string stage;
    std::filesystem::path path;
    std::string_view tool;
    std::chrono::nanoseconds after;
    std::string stderr_tail;
  };
  struct Cancelled {
    std::string stage;
    std::filesystem::path path;
  };
  struct Failed {
    std::string stage;
    std::filesystem::path path;
    std::string_view tool;
    std::string status;
    std::string stderr_tail;
  };
  struct Parse {
    std::string stage;
    std::filesystem::path path;
    std::string_view what;
    std::string detail;
  };
  struct Io {
    std::string stage;
    std::filesystem::path path;
    std::string_view what;
    std::error_code source;
  };
  struct SampleCount {
    std::string stage;
    std::filesystem::path path;
    std::int64_t decoded;
    std::int64_t declared;
    std::int64_t tolerance;
  };

  struct Time {
    std::string stage;
    std::filesystem::path path;
    vx_core::error::TimeError source;
  };

  using Kind = std::variant<NotFound, Refused, Spawn, TimedOut, Cancelled, Failed, Parse, Io,
                            SampleCount, Time>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> MediaError(V&& v) : kind_(std::forward<V>(v)) {}

  const Kind& kind() const { return kind_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&kind_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(kind_);
  }

  // The message users and logs see; there is no other text form.
  std::string message() const;

 private:
  Kind kind_;
};

// Text forms shared with other messages of this component.
// A path's bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string display(const std::filesystem::path& path);
// Bytes as UTF-8 with invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// "60s", "1.5s", "250ms", "3µs", "12ns": only the decimals needed.
std::string duration_text(std::chrono::nanoseconds d);
// An operating-system error as "<description> (os error <n>)".
std::string system_error_text(std::error_code ec);

}  // namespace vx_media::error

namespace vx_media {
using error::MediaError;
}
