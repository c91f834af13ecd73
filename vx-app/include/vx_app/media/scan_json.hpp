#pragma once
// A skipped file as the interface gets it: `path`, `reason`, and `cloud`
// only when true.

#include <filesystem>
#include <string>
#include <string_view>

#include "vx_app/media/scan.hpp"
#include "vx_core/record.hpp"

namespace vx_app::scan {

inline constexpr std::string_view kCloudPlaceholder =
    "cloud placeholder (iCloud/OneDrive): download it in Finder/Explorer, then add it again";

// The path's display text (bytes that are not UTF-8 shown as U+FFFD), the
// reason, and whether the reason is exactly the cloud-placeholder text.
Skipped skipped(const std::filesystem::path& path, std::string reason);

const vx_core::record::Kind& describe(vx_core::record::Of<Skipped>);

}  // namespace vx_app::scan
