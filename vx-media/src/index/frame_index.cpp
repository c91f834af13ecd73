#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "vx_media/index.hpp"

namespace vx_media::index {
namespace {

constexpr std::string_view kMagic = "VXFI";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kEntry = 9;

template <class T>
T read_le(const char* p) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i));
  return v;
}

template <class T>
void write_le(std::string& out, T v) {
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

}  // namespace

std::expected<FrameIndex, std::string> FrameIndex::from_entries(const std::vector<Entry>& entries) {
  FrameIndex f;
  f.pts_.reserve(entries.size());
  f.key_.reserve(entries.size());
  for (const auto& e : entries) {
    if (!f.pts_.empty() && f.pts_.back() >= e.pts)
      return std::unexpected("frame index PTS not strictly ascending");
    f.pts_.push_back(e.pts);
    f.key_.push_back(e.key);
  }
  return f;
}

std::expected<FrameIndex, std::string> FrameIndex::from_bytes(std::string_view bytes) {
  if (bytes.size() < kHeader || bytes.substr(0, 4) != kMagic)
    return std::unexpected("not an Vantrel frame index (bad magic)");
  auto version = read_le<std::uint32_t>(bytes.data() + 4);
  if (version != kVersion)
    return std::unexpected(fmt::format("unsupported frame index version {}", version));
  auto n = read_le<std::uint64_t>(bytes.data() + 8);
  if (n > std::numeric_limits<std::uint64_t>::max() / kEntry)
    return std::unexpected("count overflow");
  std::uint64_t body = bytes.size() - kHeader;
  if (body != n * kEntry)
    return std::unexpected(fmt::format("frame index truncated: {} bytes for {} records", body, n));
  FrameIndex f;
  f.pts_.reserve(n);
  f.key_.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const char* e = bytes.data() + kHeader + i * kEntry;
    auto pts = read_le<std::int64_t>(e);
    if (!f.pts_.empty() && f.pts_.back() >= pts)
      return std::unexpected("frame index PTS not strictly ascending");
    f.pts_.push_back(pts);
    f.key_.push_back((static_cast<unsigned char>(e[8]) & 1) != 0);
  }
  return f;
}

std::string FrameIndex::to_bytes() const {
  std::string out;
  out.reserve(kHeader + kEntry * pts_.size());
  out += kMagic;
  write_le<std::uint32_t>(out, kVersion);
  write_le<std::uint64_t>(out, pts_.size());
  for (std::size_t i = 0; i < pts_.size(); ++i) {
    write_le<std::int64_t>(out, pts_[i]);
    out += static_cast<char>(key_[i] ? 1 : 0);
  }
  return out;
}

bool FrameIndex::is_vfr() const {
  if (pts_.size() < 3) return false;
  // The entries ascend strictly, so each step is in (0, 2^64) and exact in
  // unsigned arithmetic even between extreme timestamps.
  auto step = [&](std::size_t i) {
    return static_cast<std::uint64_t>(pts_[i + 1]) - static_cast<std::uint64_t>(pts_[i]);
  };
  const auto first = step(0);
  for (std::size_t i = 1; i + 1 < pts_.size(); ++i)
    if (step(i) != first) return true;
  return false;
}

std::uint64_t FrameIndex::keyframes() const {
  return static_cast<std::uint64_t>(std::count(key_.begin(), key_.end(), true));
}

}  // namespace vx_media::index
