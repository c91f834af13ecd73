#include "vx_app/media/scan.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "vx_core/utf8.hpp"

namespace vx_app::scan {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 15> kMediaExtensions = {
    "mov",  "mp4", "m4v", "mkv", "mxf", "avi",  "mts", "m2ts",
    "webm", "wav", "m4a", "mp3", "aif", "aiff", "flac"};

constexpr const char* kCloudReason =
    "cloud placeholder (iCloud/OneDrive): download it in Finder/Explorer, then add it again";

// Every stage keeps the video's path in its records as text; a path that is
// no text would be accepted here and fail at a later stage.
constexpr const char* kNotTextReason =
    "its name or one of its folders isn't valid text (UTF-8): rename it, then add it again";

std::string shown(const fs::path& path) {
  return vx_core::utf8::repaired(path.native(), vx_core::utf8::Repair::EachPiece);
}

bool is_media_name(const fs::path& path) {
  std::string ext = path.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) != kMediaExtensions.end();
}

bool is_placeholder_name(const std::string& name) {
  return name.size() > 7 && name.starts_with('.') && name.ends_with(".icloud");
}

class Walker {
 public:
  Walked out;

  void dropped(const fs::path& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found) {
      skip(path, "path does not exist (moved, unmounted, or still downloading?)");
      return;
    }
    if (fs::is_directory(st)) {
      folder(path);
    } else {
      classify(path);
    }
  }

 private:
  void folder(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      skip(dir, "cannot read folder entry (permission?)");
      return;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) {
        skip(dir, "cannot read folder entry (permission?)");
        break;
      }
      entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename().native() < b.path().filename().native();
    });
    for (const auto& entry : entries) {
      std::string name = entry.path().filename().string();
      if (name.starts_with('.') && !is_placeholder_name(name)) continue;
      std::error_code e2;
      fs::file_status st = entry.symlink_status(e2);
      if (e2) {
        skip(entry.path(), "cannot read folder entry (permission?)");
      } else if (fs::is_directory(st)) {
        folder(entry.path());
      } else if (fs::is_regular_file(st)) {
        classify(entry.path());
      } else if (fs::is_symlink(st)) {
        // A link is followed only to a regular file.
        if (fs::is_regular_file(fs::status(entry.path(), e2)) && !e2) classify(entry.path());
      }
    }
  }

  void classify(const fs::path& path) {
    std::string name = path.filename().string();
    if (is_placeholder_name(name)) {
      fs::path target = path.parent_path() / name.substr(1, name.size() - 8);
      if (is_media_name(target)) skip(path, kCloudReason, true);
      return;
    }
    if (name.starts_with('.') || name == "desktop.ini" || name == "Thumbs.db") return;
    if (!is_media_name(path)) {
      skip(path, "not a supported media extension");
      return;
    }
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
      skip(path, "cannot read file (missing or no permission)");
      return;
    }
    if (size == 0) {
      skip(path, "empty file (0 bytes)");
      return;
    }
    fs::path canon = fs::canonical(path, ec);
    if (ec) canon = path;
    if (!vx_core::utf8::valid(canon.native())) {
      skip(canon, kNotTextReason);
      return;
    }
    if (seen_.insert(canon.native()).second) out.candidates.push_back(canon);
  }

  void skip(const fs::path& path, const char* reason, bool cloud = false) {
    out.skipped.push_back({shown(path), reason, cloud});
  }

  std::set<std::string> seen_;
};

}  // namespace

Walked walk(const std::vector<fs::path>& paths) {
  Walker w;
  for (const auto& p : paths) w.dropped(p);
  return std::move(w.out);
}

StreamLister ffprobe_streams(vx_media::sidecar::Sidecar tools) {
  return
      [tools = std::move(tools)](const fs::path& file) -> std::expected<std::string, std::string> {
        vx_media::sidecar::RunOptions options;
        options.stage = "scanning";
        options.path = file;
        options.timeout = std::chrono::seconds(30);
        auto out = tools.run(
            vx_media::sidecar::Tool::Ffprobe,
            {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file.string()},
            std::move(options));
        if (!out) return std::unexpected(out.error().message());
        return std::move(out->stdout_bytes);
      };
}

Confirmed confirm(const StreamLister& list_streams, const std::vector<fs::path>& candidates) {
  // Up to 8 runs: one file each for 8 files or fewer, else ceil(n / 8) files.
  const std::size_t n = candidates.size();
  const std::size_t per_run = n <= 8 ? 1 : (n + 7) / 8;
  std::vector<std::optional<std::string>> verdicts(n);  // none: media; else the reason
  {
    std::vector<std::jthread> runs;
    for (std::size_t first = 0; first < n; first += per_run) {
      runs.emplace_back([&, first] {
        for (std::size_t i = first; i < std::min(n, first + per_run); ++i) {
          std::expected<std::string, std::string> listing = std::unexpected(std::string());
          try {
            if (list_streams) listing = list_streams(candidates[i]);
          } catch (...) {
            // A check that breaks counts as a file ffprobe cannot read.
          }
          if (!listing) {
            verdicts[i] = "ffprobe cannot read this file (not media, or damaged)";
            continue;
          }
          bool media = false;
          std::size_t pos = 0;
          while (pos <= listing->size() && !media) {
            std::size_t end = listing->find('\n', pos);
            if (end == std::string::npos) end = listing->size();
            std::string_view line(listing->data() + pos, end - pos);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
              line.remove_suffix(1);
            }
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
              line.remove_prefix(1);
            }
            media = line == "audio" || line == "video";
            pos = end + 1;
          }
          if (!media) verdicts[i] = "no audio and no picture: nothing Morvane can edit";
        }
      });
    }
  }
  Confirmed out;
  for (std::size_t i = 0; i < n; ++i) {
    if (verdicts[i]) {
      out.skipped.push_back({shown(candidates[i]), *verdicts[i], false});
    } else {
      out.files.push_back(candidates[i]);
    }
  }
  return out;
}

}  // namespace vx_app::scan
