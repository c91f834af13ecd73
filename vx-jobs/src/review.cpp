#include "vx_jobs/review.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "vx_core/error.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::review {
namespace {

namespace fs = std::filesystem;
using analyze::JobError;

constexpr std::size_t kHeaderBytes = 40;
constexpr std::string_view kTag{"VXF32\0v1", 8};
constexpr std::array<std::string_view, 7> kArrays = {"hf",    "rms",      "vad",     "flux",
                                                     "peaks", "vad_gate", "flatness"};
constexpr std::uint64_t kMaxSeconds = 120;

// The system's words for an error number.
std::string os_error(int err) {
  return std::error_code(err, std::generic_category()).message() + " (os error " +
         std::to_string(err) + ")";
}

JobError cause(const fs::path& path, std::string_view what, std::string error) {
  return JobError::Cause{"review", path, std::string(what), std::move(error)};
}

// An open file, closed when it goes.
class Fd {
 public:
  explicit Fd(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads exactly `n` bytes; the failure in the system's words, or those of a
// file that ended first.
std::expected<void, std::string> read_exact(int fd, char* out, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, out, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(os_error(errno));
    if (r == 0) return std::unexpected("failed to fill whole buffer");
    out += r;
    n -= static_cast<std::size_t>(r);
  }
  return {};
}

template <class T>
T field(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The array's sample rate, from a header whose tag must be right. The array
// format is acoustic analysis's, and so are the words of these errors.
std::expected<std::uint32_t, JobError> read_rate(const fs::path& file) {
  auto acoustic = [&](std::string text) {
    return std::unexpected(JobError::Message{"acoustic", file, std::move(text)});
  };
  Fd fd(file);
  if (fd.get() < 0) return acoustic("reading array header: " + os_error(errno));
  char h[kHeaderBytes];
  if (auto r = read_exact(fd.get(), h, sizeof h); !r) {
    return acoustic("reading array header: " + r.error());
  }
  if (std::string_view(h, kTag.size()) != kTag) {
    return acoustic("invalid array file: missing VXF32 header");
  }
  return field<std::uint32_t>(h + 8);
}

JobError load_error(const fs::path& file, const loaders::LoadError& e) {
  return JobError::Message{"review", e.path.value_or(file), e.message};
}

}  // namespace

std::expected<analyze::Analysis, JobError> load_cached(const cache::JobDir& job) {
  using vx_core::schema::media::MediaInfo;
  using vx_core::schema::speech::SpeechTrack;
  // The media information is read first, so its error wins when both fail.
  auto media = loaders::load<MediaInfo>(loaders::rows::media_review, job.media_json());
  if (!media) return std::unexpected(load_error(job.media_json(), media.error()));
  auto speech = loaders::load<SpeechTrack>(loaders::rows::speech_review, job.speech_track());
  if (!speech) return std::unexpected(load_error(job.speech_track(), speech.error()));
  auto warnings = loaders::load<std::vector<std::string>>(loaders::rows::warnings_review,
                                                          job.acoustic("warnings.json"));
  analyze::Analysis out{std::move(**media), std::move(**speech), job, {}};
  if (warnings && *warnings) out.warnings = std::move(**warnings);
  return out;
}

std::expected<Header, JobError> read_header(const fs::path& file) {
  Fd fd(file);
  if (fd.get() < 0) return std::unexpected(cause(file, "opening array", os_error(errno)));
  char h[kHeaderBytes];
  if (auto r = read_exact(fd.get(), h, sizeof h); !r) {
    return std::unexpected(cause(file, "reading array header", r.error()));
  }
  return Header{field<std::uint64_t>(h + 32), field<std::uint32_t>(h + 12),
                field<std::int64_t>(h + 16), field<std::uint64_t>(h + 24)};
}

std::expected<std::string, JobError> pcm_bytes(const cache::JobDir& job, std::uint64_t start,
                                               std::uint64_t end) {
  const fs::path file = job.mono();
  auto header = read_header(file);
  if (!header) return std::unexpected(header.error());
  auto rate = read_rate(file);
  if (!rate) return std::unexpected(rate.error());
  const std::uint64_t count = header->count;
  const std::uint64_t s = std::min(start, count);
  std::uint64_t e = std::min(end, count);
  const std::uint64_t window = std::uint64_t{*rate} * kMaxSeconds;
  if (e > s && e - s > window) e = s + window;

  Fd fd(file);
  if (fd.get() < 0) return std::unexpected(cause(file, "opening PCM", os_error(errno)));
  // A count beyond what a file offset can reach is the header's error, not a
  // place to seek to.
  constexpr std::uint64_t kMaxOffset = std::numeric_limits<off_t>::max();
  if (s > (kMaxOffset - kHeaderBytes) / 4) {
    return std::unexpected(cause(file, "seeking PCM", os_error(EOVERFLOW)));
  }
  if (::lseek(fd.get(), static_cast<off_t>(kHeaderBytes + 4 * s), SEEK_SET) < 0) {
    return std::unexpected(cause(file, "seeking PCM", os_error(errno)));
  }
  std::string out;
  if (e <= s) return out;
  // A header may promise more than the file holds: the read would come up
  // short, so it is not allowed to ask for the memory first.
  struct stat st {};
  const std::uint64_t offset = kHeaderBytes + 4 * s;
  if (::fstat(fd.get(), &st) == 0 &&
      (static_cast<std::uint64_t>(st.st_size) < offset ||
       (e - s) > (static_cast<std::uint64_t>(st.st_size) - offset) / 4)) {
    return std::unexpected(cause(file, "reading PCM", "failed to fill whole buffer"));
  }
  out.resize(4 * (e - s));
  if (auto r = read_exact(fd.get(), out.data(), out.size()); !r) {
    return std::unexpected(cause(file, "reading PCM", r.error()));
  }
  return out;
}

std::expected<std::string, JobError> array_bytes(const cache::JobDir& job, std::string_view name) {
  if (std::find(kArrays.begin(), kArrays.end(), name) == kArrays.end()) {
    return std::unexpected(
        JobError::Message{"review", job.path(), "unknown array " + vx_core::error::quoted(name)});
  }
  const fs::path file = job.acoustic(std::string(name) + ".vxf");
  auto bytes = vx_core::files::read_all(file);
  if (!bytes) {
    const auto& e = bytes.error();
    return std::unexpected(cause(file, "reading array", e.code ? os_error(e.code) : e.detail));
  }
  return std::move(*bytes);
}

}  // namespace vx_jobs::review
