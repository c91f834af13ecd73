#pragma once
// The thread that fetches one dropped cloud placeholder and adds the real
// file as a job, telling the interface with "scan://download" events:
// "downloading" at the start, then "failed" with the download's message or
// "done" with the number of videos added (0 when adding failed).

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "vx_app/emitter.hpp"

namespace vx_app::cloud_download {

inline constexpr std::chrono::seconds kLimit{1800};

// Asks for the download and waits, within the limit, for the real file.
using Download = std::function<std::expected<std::filesystem::path, std::string>(
    const std::filesystem::path& placeholder, std::chrono::seconds limit)>;
// Adds the downloaded file like a dropped one: the number of videos added.
using Add = std::function<std::expected<std::size_t, std::string>(const std::filesystem::path&)>;

// Whether the file's content lies in a cloud drive rather than on this disk.
// This system keeps no such stand-ins: every file is whole where it is.
bool is_placeholder(const std::filesystem::path& path);
// This system's download: a file that is no placeholder is already here;
// anything else cannot be fetched.
std::expected<std::filesystem::path, std::string> system_download(
    const std::filesystem::path& placeholder, std::chrono::seconds limit);

// The body of one placeholder's thread; it ends after its last event.
void fetch_and_add(Emitter& emitter, const std::filesystem::path& placeholder,
                   const Download& download, const Add& add);

// The download of end-to-end runs: a copy of the prepared file beside the
// placeholder's folder ("prepared" / its name), or the refusal of the
// cloud-file tool.
std::expected<std::filesystem::path, std::string> prepared_copy(
    const std::filesystem::path& prepared_folder, const std::filesystem::path& placeholder,
    const std::filesystem::path& into);

}  // namespace vx_app::cloud_download
