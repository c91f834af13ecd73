// One-pass list steps of the job modules: each keeps the order of what it
// keeps.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "vx_sound/music.hpp"

namespace vx_jobs::music {

std::vector<Song> existing_songs(std::vector<Song> songs) {
  std::erase_if(songs, [](const Song& s) {
    std::error_code ec;
    return !std::filesystem::is_regular_file(s.file, ec);
  });
  return songs;
}

}  // namespace vx_jobs::music
