#include "vx_core/digest.hpp"
#include "vx_retake/client.hpp"

namespace vx_retake::client {

std::expected<JsonReply, std::string> Refuse::post(std::string_view, const Headers&,
                                                   std::string_view body, Duration) {
  bool first = false;
  {
    std::lock_guard lock(seen_lock_);
    first = seen_.insert(vx_core::digest::blake3_hex({body})).second;
  }
  if (first) {
    std::lock_guard lock(sizes_lock_);
    sizes_.push_back(body.size());
  }
  return std::unexpected(std::string("re-analyse estimate: nothing is sent"));
}

std::vector<std::uint64_t> Refuse::sizes() const {
  std::lock_guard lock(sizes_lock_);
  return sizes_;
}

}  // namespace vx_retake::client
