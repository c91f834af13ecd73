#pragma once
// Grey mask videos as the person masks and the speaker's cut-out keep them:
// one byte per pixel, FFV1 in Matroska, written by an ffmpeg that reads raw
// frames from its standard input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vx_jobs::mask_video {

// The writer's arguments: raw grey frames of width × height on standard
// input at `rate` ("num/den") into an FFV1 Matroska file.
std::vector<std::string> gray_writer_args(std::uint32_t width, std::uint32_t height,
                                          const std::string& rate, int threads,
                                          const std::filesystem::path& output);

// Cuts the bytes of a stream into frames of one size.
class Frames {
 public:
  explicit Frames(std::size_t size) : size_(size) {}
  template <class F>
  std::expected<void, std::string> feed(std::string_view chunk, F&& each) {
    while (!chunk.empty() && size_ > 0) {
      const std::size_t take = std::min(size_ - buffer_.size(), chunk.size());
      buffer_.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      if (buffer_.size() == size_) {
        if (auto done = each(std::string_view(buffer_)); !done) return done;
        buffer_.clear();
      }
    }
    return {};
  }

 private:
  std::size_t size_;
  std::string buffer_;
};

}  // namespace vx_jobs::mask_video
