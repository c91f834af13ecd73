#include "vx_looks/portrait.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_looks/loaders.hpp"
#include "vx_looks/portrait_json.hpp"

namespace vx_jobs::portrait {

namespace fs = std::filesystem;

namespace {
template <class T>
std::expected<void, std::string> write_portrait_file(const fs::path& file, const T& value) {
  auto text = vx_core::json::to_json(value, vx_core::record::Layout::Compact);
  if (!text) return std::unexpected(text.error().message);
  if (auto made = vx_core::files::create_folders(file.parent_path()); !made)
    return std::unexpected(made.error().text());
  if (auto wrote = vx_core::files::write_atomic(file, *text); !wrote)
    return std::unexpected(wrote.error().text());
  return {};
}
}  // namespace

std::optional<Setting> saved(const fs::path& review_dir) {
  auto got = loaders::load<Setting>(loaders::rows::portrait_setting, review_dir / "portrait.json");
  return got ? *std::move(got) : std::nullopt;
}

std::expected<void, std::string> save_setting(const fs::path& review_dir, Setting setting) {
  setting.strength =
      std::isfinite(setting.strength) ? std::clamp(setting.strength, 0.0, 1.0) : kDefaultStrength;
  return write_portrait_file(review_dir / "portrait.json", setting);
}

std::optional<Made> ready(const fs::path& portrait_dir, std::string_view key) {
  const std::string name(key);
  std::error_code ec;
  if (!fs::is_regular_file(portrait_dir / (name + ".mkv"), ec)) return std::nullopt;
  auto got = loaders::load<Made>(loaders::rows::portrait_made, portrait_dir / (name + ".json"));
  return got ? *std::move(got) : std::nullopt;
}

std::expected<void, std::string> save_made(const fs::path& portrait_dir, std::string_view key,
                                           const Made& made) {
  return write_portrait_file(portrait_dir / (std::string(key) + ".json"), made);
}

}  // namespace vx_jobs::portrait
