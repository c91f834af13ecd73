#pragma once
// The error of the cloud recogniser's client and reply reader. Every message
// begins "[transcribing] "; it is shown through its message only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vx_core/error.hpp"

namespace vx_transcribe::error {

class TranscribeError {
 public:
  struct Service {
    std::string message;
    std::optional<std::uint16_t> status;
    bool retryable = false;
  };
  // Why the service's reply was unreadable.
  struct Reply {
    std::string why;
  };
  struct Cancelled {
    std::string text;
  };
  struct Time {
    vx_core::error::TimeError source;
  };
  using Kind = std::variant<Service, Reply, Cancelled, Time>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> TranscribeError(V&& v) : kind_(std::forward<V>(v)) {}

  const Kind& kind() const { return kind_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&kind_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(kind_);
  }
  std::string message() const;

 private:
  Kind kind_;
};

}  // namespace vx_transcribe::error

namespace vx_transcribe {
using error::TranscribeError;
}
