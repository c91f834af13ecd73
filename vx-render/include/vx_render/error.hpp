#pragma once
// The one error of the render component. Every text but that of a wrapped
// media-tool error starts with "[rendering] "; callers only ever show the
// text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <variant>

#include "vx_media/error.hpp"

namespace vx_render::error {

class RenderError {
 public:
  // A tool run through the media runner failed; its own text is kept whole.
  struct Media {
    std::shared_ptr<const vx_media::MediaError> source;
  };
  struct Io {
    std::string what;  // the step, e.g. "writing filtergraph"
    std::error_code source;
    std::filesystem::path path;
  };
  struct Message {
    std::string message;
  };
  struct File {
    std::filesystem::path path;
    std::string message;
  };
  // The output failed its check; the partial file has been deleted.
  struct Verify {
    std::filesystem::path path;
    std::string message;
  };
  // Mebibytes.
  struct NoSpace {
    std::uint64_t need_mb = 0;
    std::uint64_t free_mb = 0;
    std::filesystem::path folder;
  };
  using Kind = std::variant<Media, Io, Message, File, Verify, NoSpace>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> RenderError(V&& v) : kind_(std::forward<V>(v)) {}
  RenderError(vx_media::MediaError e)
      : kind_(Media{std::make_shared<const vx_media::MediaError>(std::move(e))}) {}

  const Kind& kind() const { return kind_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&kind_);
  }

  std::string message() const;

 private:
  Kind kind_;
};

}  // namespace vx_render::error

namespace vx_render {
using error::RenderError;
}
