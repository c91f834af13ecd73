#include "vx_render/error.hpp"

#include <fmt/format.h>

namespace vx_render::error {

std::string RenderError::message() const {
  using vx_media::error::display;
  struct Text {
    std::string operator()(const Media& m) const { return m.source->message(); }
    std::string operator()(const Io& e) const {
      return fmt::format("[rendering] {}: {}: {}", e.what, display(e.path),
                         vx_media::error::system_error_text(e.source));
    }
    std::string operator()(const Message& m) const { return "[rendering] " + m.message; }
    std::string operator()(const File& f) const {
      return fmt::format("[rendering] {}: {}", display(f.path), f.message);
    }
    std::string operator()(const Verify& v) const {
      return fmt::format(
          "[rendering] {}: output failed verification: {}. The partial file was deleted; nothing "
          "was written.",
          display(v.path), v.message);
    }
    std::string operator()(const NoSpace& n) const {
      return fmt::format(
          "[rendering] {}: not enough free space (need about {} MB, {} MB free). Choose another "
          "folder or free up space.",
          display(n.folder), n.need_mb, n.free_mb);
    }
  };
  return std::visit(Text{}, kind_);
}

}  // namespace vx_render::error
