#pragma once
// Which copy of the application is running, and so where its database, job
// cache and corpus live. Several copies (the installed release, a release
// started from elsewhere, the share build, development builds) must never
// share a database or a cache by accident.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vx_app::instance {

enum class Instance { Release, Share, Dev, Unplaced };

inline constexpr std::string_view kReleaseId = "com.morvanestudio.app";
inline constexpr std::string_view kShareId = "com.vantrel.morvane.share";
// The release install folder: the Linux counterpart of the macOS bundle.
inline constexpr std::string_view kInstallRoot = "/opt/morvane";

// Decided once at start from the bundle identifier, the running executable
// (empty when unknown) and whether this is a release build.
Instance which(std::string_view bundle_id, const std::filesystem::path& exe, bool release_compiled);

// The data folder (holds "vantrel.sqlite"); `app_data` is the window shell's
// folder named after the identifier, `user_data` the user's data folder.
std::filesystem::path data_dir(Instance kind, const std::filesystem::path& app_data,
                               const std::filesystem::path& user_data);
// The cache root (holds the job folders).
std::filesystem::path cache_root(Instance kind, const std::filesystem::path& default_root,
                                 const std::filesystem::path& user_cache);
// The corpus file of real clips.
std::filesystem::path real_corpus(Instance kind, const std::filesystem::path& default_path,
                                  const std::filesystem::path& data_dir);

// The user's data and cache folders on Linux: $XDG_DATA_HOME or
// ~/.local/share, $XDG_CACHE_HOME or ~/.cache. Only absolute settings count;
// none when neither they nor HOME give an absolute folder.
std::optional<std::filesystem::path> user_data_folder();
std::optional<std::filesystem::path> user_cache_folder();

}  // namespace vx_app::instance
