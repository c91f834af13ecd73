#pragma once
// Turning dropped files and folders into candidate media files: the walk over
// what was dropped, and the check of each candidate with ffprobe.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vx_media/sidecar.hpp"

namespace vx_app::scan {

// A dropped file that was not added, and why.
struct Skipped {
  std::string path;  // as displayed
  std::string reason;
  bool cloud = false;  // the reason is the cloud-placeholder text
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

struct Walked {
  std::vector<std::filesystem::path> candidates;  // canonical, each once, in walk order
  std::vector<Skipped> skipped;
};

// Walks the dropped paths: folders to any depth in file-name order without
// following links, hidden entries passed over, files classified by name,
// size and readability.
Walked walk(const std::vector<std::filesystem::path>& paths);

// The media check of one file: ffprobe's list of stream kinds, one per line,
// or an error text.
using StreamLister =
    std::function<std::expected<std::string, std::string>(const std::filesystem::path&)>;

// The check through the media tools' runner: ffprobe lists the stream kinds
// ("scanning", at most 30 seconds per file).
StreamLister ffprobe_streams(vx_media::sidecar::Sidecar tools);

struct Confirmed {
  std::vector<std::filesystem::path> files;  // in candidate order
  std::vector<Skipped> skipped;
};

// Checks every candidate on at most 8 threads; a file is media when its
// listing holds an "audio" or "video" line.
Confirmed confirm(const StreamLister& list_streams,
                  const std::vector<std::filesystem::path>& candidates);

}  // namespace vx_app::scan
