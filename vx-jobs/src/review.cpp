#include "vx_jobs/review.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/error.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/loaders.hpp"

namespace vx_jobs::review {
namespace {

namespace fs = std::filesystem;
using analyze::JobError;

constexpr std::array<std::string_view, 7> kArrays = {"hf",    "rms",      "vad",     "flux",
                                                     "peaks", "vad_gate", "flatness"};
constexpr std::uint64_t kMaxSeconds = 120;
constexpr std::string_view kShortRead = "failed to fill whole buffer";

JobError io(const fs::path& path, std::string_view what, int err) {
  return JobError::Io{path, "review", what, std::error_code(err, std::generic_category())};
}
JobError failed(const fs::path& path, std::string message) {
  return JobError::Failed{path, std::move(message), "review"};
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

// Reads exactly `n` bytes; the error number, or 0 when the file ended first.
std::expected<void, int> read_exact(int fd, char* out, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, out, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(errno);
    if (r == 0) return std::unexpected(0);
    out += r;
    n -= static_cast<std::size_t>(r);
  }
  return {};
}

// The failure of an exact read in step `what`.
JobError read_failure(const fs::path& path, std::string_view what, int err) {
  return err == 0 ? failed(path, std::string(what) + ": " + std::string(kShortRead))
                  : io(path, what, err);
}

template <class T>
T field(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

JobError load_error(const fs::path& file, const loaders::LoadError& e) {
  return failed(e.path.value_or(file), e.message);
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
  analyze::Analysis out{std::move(**media), std::move(**speech), job, {}, {}};
  if (warnings && *warnings) out.warnings = std::move(**warnings);
  return out;
}

std::expected<Header, JobError> read_header(const fs::path& file) {
  Fd fd(file);
  if (fd.get() < 0) return std::unexpected(io(file, "opening array", errno));
  char h[vx_acoustic::arrays::kHeaderBytes];
  if (auto r = read_exact(fd.get(), h, sizeof h); !r) {
    return std::unexpected(read_failure(file, "reading array header", r.error()));
  }
  return Header{field<std::uint64_t>(h + 32), field<std::uint32_t>(h + 12),
                field<std::int64_t>(h + 16), field<std::uint64_t>(h + 24)};
}

std::expected<std::string, JobError> pcm_bytes(const cache::JobDir& job, std::uint64_t start,
                                               std::uint64_t end) {
  const fs::path file = job.mono();
  auto header = read_header(file);
  if (!header) return std::unexpected(header.error());
  auto rate = vx_acoustic::arrays::read_rate(file);
  if (!rate) return std::unexpected(JobError(rate.error()));
  const std::uint64_t count = header->count;
  const std::uint64_t s = std::min(start, count);
  std::uint64_t e = std::min(end, count);
  const std::uint64_t window = std::uint64_t{*rate} * kMaxSeconds;
  if (e > s && e - s > window) e = s + window;

  Fd fd(file);
  if (fd.get() < 0) return std::unexpected(io(file, "opening PCM", errno));
  // A count beyond what a file offset can reach is the header's error, not a
  // place to seek to.
  constexpr std::uint64_t kHeader = vx_acoustic::arrays::kHeaderBytes;
  constexpr std::uint64_t kMaxOffset = std::numeric_limits<off_t>::max();
  if (s > (kMaxOffset - kHeader) / 4) return std::unexpected(io(file, "seeking PCM", EOVERFLOW));
  const std::uint64_t offset = kHeader + 4 * s;
  if (::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return std::unexpected(io(file, "seeking PCM", errno));
  }
  std::string out;
  if (e <= s) return out;
  // A header may promise more than the file holds: the read would come up
  // short, so it does not get to ask for the memory first.
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < offset || e - s > (size - offset) / 4) {
      return std::unexpected(read_failure(file, "reading PCM", 0));
    }
  }
  out.resize(4 * (e - s));
  if (auto r = read_exact(fd.get(), out.data(), out.size()); !r) {
    return std::unexpected(read_failure(file, "reading PCM", r.error()));
  }
  return out;
}

std::expected<std::string, JobError> array_bytes(const cache::JobDir& job, std::string_view name) {
  if (std::find(kArrays.begin(), kArrays.end(), name) == kArrays.end()) {
    return std::unexpected(failed(
        job.path(), "unknown array " + vx_core::error::quoted(vx_core::error::clipped(name))));
  }
  const fs::path file = job.acoustic(std::string(name) + ".vxf");
  auto bytes = vx_core::files::read_all(file);
  if (!bytes) {
    const auto& e = bytes.error();
    if (e.code == 0) return std::unexpected(failed(file, "reading array: " + e.detail));
    return std::unexpected(io(file, "reading array", e.code));
  }
  return std::move(*bytes);
}

}  // namespace vx_jobs::review
