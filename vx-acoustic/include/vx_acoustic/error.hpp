#pragma once
// The one error type of acoustic analysis. Every message begins "[acoustic] "
// and names the file concerned as the caller gave it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace vx_acoustic::error {

class AcousticError {
 public:
  // The voice-activity model cannot be loaded.
  struct Model {
    std::filesystem::path path;
    std::string msg;
  };
  // Running the model on one window failed.
  struct Inference {
    std::filesystem::path path;
    std::uint64_t frame = 0;
    std::string msg;
  };
  struct Io {
    std::filesystem::path path;
    std::string_view what;  // the step, a fixed text
    std::string source;     // the system's own words for the failure
  };
  struct BadArray {
    std::filesystem::path path;
    std::string msg;
  };
  struct Invalid {
    std::string text;
  };
  using Kind = std::variant<Model, Inference, Io, BadArray, Invalid>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> AcousticError(V&& v) : kind_(std::forward<V>(v)) {}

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
  // The variant's name and its named fields, for logs and test failures.
  std::string debug_form() const;

 private:
  Kind kind_;
};

}  // namespace vx_acoustic::error

namespace vx_acoustic {
using error::AcousticError;
}
