#include "vx_acoustic/arrays.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_acoustic::arrays {
namespace {

static_assert(std::endian::native == std::endian::little, "the array format is little-endian");

template <class T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(std::string& out, T v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out.append(b, sizeof v);
}

AcousticError bad(const std::filesystem::path& path, const char* msg) {
  return AcousticError::BadArray{path, msg};
}

std::string os(int err) {
  return os_error_text(err);
}

// The writer's steps by their fixed names, so the error keeps a static text.
std::string_view step_name(std::string_view step) {
  for (std::string_view s : {"creating .part file", "writing .part file", "syncing .part file",
                             "renaming .part into place", "syncing the folder"})
    if (s == step) return s;
  return "writing .part file";
}

}  // namespace

std::string os_error_text(int err) {
  return std::error_code(err, std::generic_category()).message() + " (os error " +
         std::to_string(err) + ")";
}

std::uint64_t count(const ArrayFile& array) {
  return array.values.size() / std::max<std::uint64_t>(array.channels, 1);
}

namespace {

void append_header(std::string& out, const ArrayFile& array) {
  out.append(kTag);
  store(out, array.rate);
  store(out, array.channels);
  store(out, array.period.num);
  store(out, array.period.den);
  store(out, count(array));
}

}  // namespace

std::string to_bytes(const ArrayFile& array) {
  std::string out;
  out.reserve(kHeaderBytes + 4 * array.values.size());
  append_header(out, array);
  if (!array.values.empty())
    out.append(reinterpret_cast<const char*>(array.values.data()), 4 * array.values.size());
  return out;
}

std::expected<ArrayFile, AcousticError> from_bytes(std::string_view bytes,
                                                   const std::filesystem::path& path) {
  if (bytes.size() < kHeaderBytes || bytes.substr(0, 8) != kTag)
    return std::unexpected(bad(path, "missing VXF32 header"));
  const char* h = bytes.data();
  auto rate = load<std::uint32_t>(h + 8);
  auto channels = load<std::uint32_t>(h + 12);
  auto num = load<std::int64_t>(h + 16);
  auto den = load<std::int64_t>(h + 24);
  auto frames = load<std::uint64_t>(h + 32);
  if (channels == 0 || den == 0)
    return std::unexpected(bad(path, "zero channels or period denominator"));
  std::uint64_t n = 0;
  if (__builtin_mul_overflow(frames, std::uint64_t{channels}, &n) ||
      n > (std::uint64_t{1} << 62) - 1)
    return std::unexpected(bad(path, "size overflow"));
  if (bytes.size() - kHeaderBytes != n * 4)
    return std::unexpected(bad(path, "length does not match header count"));
  ArrayFile out;
  out.values.resize(n);
  if (n > 0) std::memcpy(out.values.data(), h + kHeaderBytes, n * 4);
  out.rate = rate;
  out.channels = channels;
  out.period = {num, den};
  return out;
}

namespace {

// Reads an array file a slice at a time, handing each slice of values to
// `sink`: never the file's bytes and its values at once.
std::expected<ArrayFile, AcousticError> read_in_slices(
    const std::filesystem::path& path,
    const std::function<void(const ArrayFile& header, std::span<const float> values)>& sink) {
  auto io = [&](int err) {
    return std::unexpected(AcousticError::Io{path, "reading array file", os(err)});
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto read_full = [&](char* p, std::size_t n) -> std::expected<std::size_t, int> {
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd, p + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return std::unexpected(errno);
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io(errno);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  char h[kHeaderBytes];
  auto got = read_full(h, sizeof h);
  if (!got) return io(got.error());
  if (*got < kHeaderBytes || std::string_view(h, 8) != kTag)
    return std::unexpected(bad(path, "missing VXF32 header"));
  ArrayFile header;
  header.rate = load<std::uint32_t>(h + 8);
  header.channels = load<std::uint32_t>(h + 12);
  header.period = {load<std::int64_t>(h + 16), load<std::int64_t>(h + 24)};
  auto frames = load<std::uint64_t>(h + 32);
  if (header.channels == 0 || header.period.den == 0)
    return std::unexpected(bad(path, "zero channels or period denominator"));
  std::uint64_t n = 0;
  if (__builtin_mul_overflow(frames, std::uint64_t{header.channels}, &n) ||
      n > (std::uint64_t{1} << 62) - 1)
    return std::unexpected(bad(path, "size overflow"));
  if (size - kHeaderBytes != n * 4)
    return std::unexpected(bad(path, "length does not match header count"));
  constexpr std::size_t kSlice = 1 << 18;
  std::vector<float> slice(std::min<std::uint64_t>(n, kSlice));
  for (std::uint64_t at = 0; at < n;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kSlice, n - at));
    auto r = read_full(reinterpret_cast<char*>(slice.data()), want * 4);
    if (!r) return io(r.error());
    if (*r != want * 4) return std::unexpected(bad(path, "length does not match header count"));
    sink(header, std::span<const float>(slice.data(), want));
    at += want;
  }
  return header;
}

}  // namespace

std::expected<ArrayFile, AcousticError> read(const std::filesystem::path& path) {
  std::vector<float> values;
  std::error_code ec;
  if (auto size = std::filesystem::file_size(path, ec); !ec && size > kHeaderBytes)
    values.reserve(static_cast<std::size_t>((size - kHeaderBytes) / 4));
  auto header = read_in_slices(path, [&](const ArrayFile&, std::span<const float> slice) {
    values.insert(values.end(), slice.begin(), slice.end());
  });
  if (!header) return header;
  header->values = std::move(values);
  return header;
}

std::expected<ArrayFile, AcousticError> read_slices(
    const std::filesystem::path& path,
    const std::function<void(const ArrayFile& header, std::span<const float> values)>& sink) {
  return read_in_slices(path, sink);
}

std::expected<std::uint32_t, AcousticError> read_rate(const std::filesystem::path& path) {
  auto io = [&](int err) {
    return std::unexpected(AcousticError::Io{path, "reading array header", os(err)});
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io(errno);
  char h[kHeaderBytes];
  std::size_t got = 0;
  while (got < sizeof h) {
    ssize_t r = ::read(fd, h + got, sizeof h - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      int err = r < 0 ? errno : 0;
      ::close(fd);
      // A short file is the system's "unexpected end of file".
      if (err == 0)
        return std::unexpected(
            AcousticError::Io{path, "reading array header", "failed to fill whole buffer"});
      return io(err);
    }
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (std::string_view(h, 8) != kTag) return std::unexpected(bad(path, "missing VXF32 header"));
  return load<std::uint32_t>(h + 8);
}

std::expected<void, AcousticError> write(const ArrayFile& array,
                                         const std::filesystem::path& path) {
  // The header, then the values straight from memory: no copy of an hour of
  // audio while it is written.
  std::string header;
  append_header(header, array);
  const std::string_view parts[] = {
      header, {reinterpret_cast<const char*>(array.values.data()), 4 * array.values.size()}};
  auto done = vx_core::files::write_atomic_parts(path, parts);
  if (!done)
    return std::unexpected(
        AcousticError::Io{path, step_name(done.error().step), os(done.error().code)});
  return {};
}

std::expected<void, AcousticError> write_atomic(const std::filesystem::path& path,
                                                std::string_view bytes) {
  auto done = vx_core::files::write_atomic(path, bytes);
  if (!done)
    return std::unexpected(
        AcousticError::Io{path, step_name(done.error().step), os(done.error().code)});
  return {};
}

}  // namespace vx_acoustic::arrays
