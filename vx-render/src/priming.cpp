#include "vx_render/priming.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "vx_media/error.hpp"

namespace vx_render::video {
namespace {

std::uint64_t mp4_be(std::span<const std::uint8_t> b, std::uint64_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | (at + i < b.size() ? b[at + i] : 0);
  return v;
}

std::span<const std::uint8_t> mp4_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

bool mp4_is(const Mp4Box& box, const char* type) {
  return std::memcmp(box.type.data(), type, 4) == 0;
}

const Mp4Box* mp4_first(const std::vector<Mp4Box>& boxes, const char* type) {
  auto it =
      std::find_if(boxes.begin(), boxes.end(), [&](const Mp4Box& b) { return mp4_is(b, type); });
  return it == boxes.end() ? nullptr : &*it;
}

// One box from its header bytes (at least 8, 16 where available); none when
// the listing stops here.
std::optional<Mp4Box> mp4_parse_box(std::span<const std::uint8_t> header, std::uint64_t from,
                                    std::uint64_t to) {
  Mp4Box box;
  std::uint64_t size = mp4_be(header, 0, 4);
  std::memcpy(box.type.data(), header.data() + 4, 4);
  std::uint64_t head = 8;
  if (size == 1) {
    if (to - from < 16) return std::nullopt;
    size = mp4_be(header, 8, 8);
    head = 16;
  } else if (size == 0) {
    size = to - from;
  }
  if (size < head || size > to - from) return std::nullopt;
  box.start = from;
  box.body = from + head;
  box.end = from + size;
  return box;
}

// The boxes of a range read through `read`, header by header.
std::expected<std::vector<Mp4Box>, std::string> mp4_read_boxes(const Mp4Reader& read,
                                                               std::uint64_t from,
                                                               std::uint64_t to) {
  std::vector<Mp4Box> out;
  while (to - from >= 8) {
    auto header = read(from, 16);
    if (!header) return std::unexpected(vx_media::error::system_error_text(header.error()));
    if (header->size() < 8) break;
    auto box = mp4_parse_box(mp4_bytes(*header), from, to);
    if (!box) break;
    out.push_back(*box);
    from = box->end;
  }
  return out;
}

}  // namespace

std::vector<Mp4Box> mp4_boxes(std::span<const std::uint8_t> bytes, std::uint64_t from,
                              std::uint64_t to) {
  std::vector<Mp4Box> out;
  to = std::min<std::uint64_t>(to, bytes.size());
  while (from < to && to - from >= 8) {
    auto box = mp4_parse_box(bytes.subspan(from, std::min<std::uint64_t>(16, to - from)), from, to);
    if (!box) break;
    out.push_back(*box);
    from = box->end;
  }
  return out;
}

std::expected<std::uint64_t, std::string> mp4_audio_check(const Mp4Reader& read,
                                                          std::uint64_t size) {
  auto top = mp4_read_boxes(read, 0, size);
  if (!top) return std::unexpected(top.error());
  const Mp4Box* moov_box = mp4_first(*top, "moov");
  if (!moov_box) return std::unexpected("no moov box");
  // The movie box alone, read once; offsets below count from its start.
  auto moov_bytes = read(moov_box->start, moov_box->end - moov_box->start);
  if (!moov_bytes) return std::unexpected(vx_media::error::system_error_text(moov_bytes.error()));
  const auto moov = mp4_bytes(*moov_bytes);
  auto inside = [&](const Mp4Box& b) { return mp4_boxes(moov, b.body, b.end); };

  const auto movie = mp4_boxes(moov, moov_box->body - moov_box->start, moov.size());
  std::uint64_t timescale = 0;
  if (const Mp4Box* mvhd = mp4_first(movie, "mvhd")) {
    const auto at = mvhd->body;
    timescale = mp4_be(moov, at + (mp4_be(moov, at, 1) == 1 ? 20 : 12), 4);
  }

  const Mp4Box* track = nullptr;
  std::optional<Mp4Box> media;  // a copy: the list it was found in ends with its loop turn
  for (const Mp4Box& b : movie) {
    if (!mp4_is(b, "trak")) continue;
    const auto parts = inside(b);
    const Mp4Box* mdia = mp4_first(parts, "mdia");
    if (!mdia) continue;
    const auto mdia_parts = inside(*mdia);
    const Mp4Box* hdlr = mp4_first(mdia_parts, "hdlr");
    if (hdlr && mp4_be(moov, hdlr->body + 8, 4) == 0x736f756e) {  // "soun"
      track = &b;
      media = *mdia;
      break;
    }
  }
  if (!track) return std::unexpected("no audio track");

  const auto track_parts = inside(*track);
  const Mp4Box* edts = mp4_first(track_parts, "edts");
  const Mp4Box* elst = nullptr;
  std::vector<Mp4Box> edits;
  if (edts) {
    edits = inside(*edts);
    elst = mp4_first(edits, "elst");
  }
  if (!elst) return std::unexpected("audio track has no edit list (encoder priming would play)");
  const auto at = elst->body;
  const std::uint64_t entries = mp4_be(moov, at + 4, 4);
  if (entries != 1)
    return std::unexpected(fmt::format("audio edit list has {} entries, expected 1", entries));
  const bool v1 = mp4_be(moov, at, 1) == 1;
  const std::uint64_t duration = v1 ? mp4_be(moov, at + 8, 8) : mp4_be(moov, at + 8, 4);
  const std::int64_t media_time = v1 ? static_cast<std::int64_t>(mp4_be(moov, at + 16, 8))
                                     : static_cast<std::int32_t>(mp4_be(moov, at + 12, 4));

  bool roll = false;
  const auto media_parts = inside(*media);
  if (const Mp4Box* minf = mp4_first(media_parts, "minf")) {
    const auto info = inside(*minf);
    if (const Mp4Box* stbl = mp4_first(info, "stbl"))
      for (const Mp4Box& b : inside(*stbl))
        if (mp4_is(b, "sgpd") && mp4_be(moov, b.body + 4, 4) == 0x726f6c6c) roll = true;  // "roll"
  }

  if (timescale != 48000)
    return std::unexpected(
        fmt::format("movie timescale {}, expected 48000 (sample-exact edit list)", timescale));
  if (media_time < 1) return std::unexpected("the edit list doesn't skip the AAC priming");
  if (!roll)
    return std::unexpected("no AAC roll sample group (Apple players would trim the priming twice)");
  return duration;
}

std::expected<std::uint64_t, std::string> mp4_audio_check(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(vx_media::error::system_error_text({errno, std::system_category()}));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0)
    return std::unexpected(vx_media::error::system_error_text({errno, std::system_category()}));
  Mp4Reader read = [fd](std::uint64_t offset,
                        std::size_t length) -> std::expected<std::string, std::error_code> {
    std::string out(length, '\0');
    std::size_t got = 0;
    while (got < length) {
      ssize_t n = ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(std::error_code(errno, std::system_category()));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  };
  return mp4_audio_check(read, static_cast<std::uint64_t>(size));
}

}  // namespace vx_render::video
