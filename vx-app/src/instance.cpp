#include "vx_app/instance.hpp"

#include <cstdlib>

#include "vx_core/env.hpp"

namespace vx_app::instance {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDevFolder = "com.morvanestudio.app.dev";

// Component by component, so that "/opt/morvane-copy" does not count as
// lying inside "/opt/morvane".
bool starts_with(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (const auto& part : prefix) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

std::optional<fs::path> xdg(const char* variable, const char* fallback) {
  // Folder locations are facts of the platform, not overrides, so they are
  // read here directly rather than through the environment gate.
  if (const char* v = std::getenv(variable); v != nullptr && fs::path(v).is_absolute()) {
    return fs::path(v);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && fs::path(home).is_absolute()) {
    return fs::path(home) / fallback;
  }
  return std::nullopt;
}

}  // namespace

Instance which(std::string_view bundle_id, const fs::path& exe, bool release_compiled) {
  if (bundle_id == kShareId) return release_compiled ? Instance::Share : Instance::Dev;
  if (bundle_id == kReleaseId && release_compiled) {
    return !exe.empty() && starts_with(exe, fs::path(kInstallRoot)) ? Instance::Release
                                                                    : Instance::Unplaced;
  }
  return Instance::Dev;
}

fs::path data_dir(Instance kind, const fs::path& app_data, const fs::path& user_data) {
  switch (kind) {
    case Instance::Dev:
    case Instance::Unplaced:
      return user_data / kDevFolder;
    case Instance::Share:
      return app_data;
    case Instance::Release: {
      // An older identifier's folder stays in use while it holds a database.
      fs::path legacy = user_data / "com.vantrel.desktop";
      std::error_code ec;
      return fs::is_regular_file(legacy / "vantrel.sqlite", ec) ? legacy : app_data;
    }
  }
  return app_data;
}

fs::path cache_root(Instance kind, const fs::path& default_root, const fs::path& user_cache) {
  switch (kind) {
    case Instance::Release:
      return user_cache / "com.vantrel.app";
    case Instance::Share:
      return default_root;
    case Instance::Dev:
    case Instance::Unplaced:
      return vx_core::env::var_os("VANTREL_CACHE_DIR") ? default_root : user_cache / kDevFolder;
  }
  return default_root;
}

fs::path real_corpus(Instance kind, const fs::path& default_path, const fs::path& data_dir) {
  if (kind == Instance::Dev || kind == Instance::Unplaced) {
    return data_dir / "real_clip_corpus.json";
  }
  return default_path;
}

std::optional<fs::path> user_data_folder() {
  return xdg("XDG_DATA_HOME", ".local/share");
}
std::optional<fs::path> user_cache_folder() {
  return xdg("XDG_CACHE_HOME", ".cache");
}

}  // namespace vx_app::instance
