// The check that keeps work from starting on a nearly full disk: the job
// folders of one video take gigabytes, and a write that fails half-way
// helps nobody.

#include "core/disk.hpp"

#include <fmt/format.h>

#include "vx_app/app_core.hpp"
#include "vx_core/log.hpp"

namespace vx_app {

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  std::error_code ec;
  while (!p.empty() && !std::filesystem::exists(p, ec)) {
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  if (p.empty()) p = ".";
  auto space = std::filesystem::space(p, ec);
  if (ec) return std::nullopt;
  return space.available;
}

std::optional<std::string> AppCore::warn_low_disk(std::string_view what) {
  auto free = free_bytes(config_.cache_root);
  if (!free || *free >= config_.min_free_bytes) return std::nullopt;
  std::string message = fmt::format(
      "Low disk space: only {:.1f} GB free on this computer, so {} didn't start. Morvane needs at "
      "least {} GB free for its working files. Free some space (empty the Trash, delete large "
      "files), then try again.",
      static_cast<double>(*free) / 1e9, what, config_.min_free_bytes / 1'000'000'000);
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_app", message);
  using vx_core::json::Value;
  emitter_->emit("app://disk",
                 Value(vx_core::json::Object{
                     {"free", Value(*free)}, {"low", Value(true)}, {"message", Value(message)}}));
  return message;
}

}  // namespace vx_app
