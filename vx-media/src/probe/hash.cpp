#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <blake3.h>

#include <vector>

#include "vx_media/probe.hpp"

namespace vx_media::probe {

std::expected<FileHash, MediaError> hash_file(const std::filesystem::path& path) {
  auto io_error = [&](std::string_view what) {
    return std::unexpected(
        MediaError::Io{"probing", path, what, std::error_code(errno, std::system_category())});
  };
  // Without O_NONBLOCK the open of a named pipe waits for a writer, before
  // any time limit or cancellation of the probe applies; O_NOCTTY keeps a
  // terminal device from becoming ours.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return io_error("opening input read-only");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io_error("opening input read-only");
  // A pipe, device or socket reads as an endless, empty or blocking stream,
  // never as a video; a folder fails on its first read below.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return std::unexpected(MediaError::Refused{"probing", path, path.native(),
                                               "a file to hash must be a regular file, not a pipe, "
                                               "device or socket"});

  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<unsigned char> buf(1 << 20);
  FileHash out;
  while (true) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;  // a signal is not a read failure
    if (n < 0) return io_error("reading input");
    if (n == 0) break;
    blake3_hasher_update(&hasher, buf.data(), static_cast<std::size_t>(n));
    out.size += static_cast<std::uint64_t>(n);
  }
  std::uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  static constexpr char kHex[] = "0123456789abcdef";
  out.blake3.reserve(2 * BLAKE3_OUT_LEN);
  for (auto b : digest) {
    out.blake3 += kHex[b >> 4];
    out.blake3 += kHex[b & 15];
  }
  return out;
}

}  // namespace vx_media::probe
