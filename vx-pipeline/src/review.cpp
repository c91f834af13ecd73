#include "vx_pipeline/review.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "vx_acoustic/arrays.hpp"
#include "vx_core/error.hpp"
#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_render/audio.hpp"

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

namespace {

std::vector<float> bytes_to_samples(const std::string& bytes) {
  static_assert(std::endian::native == std::endian::little);
  std::vector<float> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// The part of [a, b) inside the window [from, to), moved so that the window
// starts at `at`.
std::optional<vx_core::schema::plan::GainSpan> gain_in_window(
    const vx_core::schema::plan::GainSpan& g, std::int64_t from, std::int64_t to, std::int64_t at) {
  const std::int64_t lo = std::max(g.a_in.value, from);
  const std::int64_t hi = std::min(g.a_out.value, to);
  if (lo >= hi) return std::nullopt;
  return vx_core::schema::plan::GainSpan{{lo - from + at}, {hi - from + at}, g.gain_db};
}

}  // namespace

std::expected<std::string, JobError> audition_pcm(
    const cache::JobDir& job, std::int64_t left_out, std::int64_t right_in, std::int64_t context,
    std::uint32_t crossfade, std::span<const vx_core::schema::plan::GainSpan> gains,
    const vx_core::profile::AudioParams& params) {
  namespace plan = vx_core::schema::plan;
  const fs::path file = job.mono();
  auto header = read_header(file);
  if (!header) return std::unexpected(header.error());
  auto rate = vx_acoustic::arrays::read_rate(file);
  if (!rate) return std::unexpected(JobError(rate.error()));
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(header->count, kMax));
  // Wide sums: the positions come from the interface and the count from a
  // header, and neither is trusted not to overflow.
  using vx_core::i128;
  const i128 pad = std::int64_t{*rate} / 50 + crossfade;
  const i128 ls = std::max<i128>(i128{left_out} - context - pad, 0);
  const i128 le = std::min<i128>(count, i128{left_out} + pad);
  const i128 rs = std::max<i128>(i128{right_in} - pad, 0);
  const i128 re = std::min<i128>(count, i128{right_in} + context + pad);
  if (right_in >= count || left_out < 1 || left_out > count || context < 0 || ls >= le || rs >= re)
    return std::unexpected(failed(file, "that seam is outside the file"));
  // Every window bound now lies in [0, count].
  const auto [l0, l1, r0, r1] =
      std::array{static_cast<std::int64_t>(ls), static_cast<std::int64_t>(le),
                 static_cast<std::int64_t>(rs), static_cast<std::int64_t>(re)};
  auto left = pcm_bytes(job, static_cast<std::uint64_t>(l0), static_cast<std::uint64_t>(l1));
  if (!left) return std::unexpected(left.error());
  auto right = pcm_bytes(job, static_cast<std::uint64_t>(r0), static_cast<std::uint64_t>(r1));
  if (!right) return std::unexpected(right.error());
  std::vector<float> buffer = bytes_to_samples(*left);
  const auto l = static_cast<std::int64_t>(buffer.size());
  const std::vector<float> after = bytes_to_samples(*right);
  buffer.insert(buffer.end(), after.begin(), after.end());

  auto sample_rate = vx_core::time::SampleRate::make(*rate);
  if (!sample_rate) return std::unexpected(failed(file, sample_rate.error().message()));
  plan::EditPlan edit;
  edit.version = 1;
  edit.source_rate = *sample_rate;
  edit.keeps = {
      plan::Keep{{static_cast<std::int64_t>(std::max<i128>(i128{left_out} - context, 0) - l0)},
                 {left_out - l0},
                 0,
                 0},
      plan::Keep{
          {right_in - r0 + l},
          {static_cast<std::int64_t>(std::min<i128>(count, i128{right_in} + context)) - r0 + l},
          0,
          0}};
  plan::Seam seam;
  seam.xfade_samples = crossfade;
  edit.seams = {seam};
  for (const auto& g : gains) {
    if (auto piece = gain_in_window(g, l0, l1, 0)) edit.gains.push_back(*piece);
    if (auto piece = gain_in_window(g, r0, r1, l)) edit.gains.push_back(*piece);
  }
  vx_core::profile::AudioParams audio = params;
  audio.edge_fade_ms = 0;
  auto rendered = vx_render::audio::build({buffer, 1, *rate}, edit, audio);
  if (!rendered) return std::unexpected(failed(file, rendered.error().message()));
  return samples_to_bytes(rendered->samples);
}

double audio_start_s(const analyze::Analysis& analysis) {
  if (analysis.media.audio.empty()) return 0.0;
  const auto& audio = analysis.media.audio.front();
  auto s = vx_core::time::Pts{audio.start_pts}.seconds(audio.time_base);
  if (!s) return 0.0;
  return static_cast<double>(s->num()) / static_cast<double>(s->den());
}

std::optional<std::int64_t> av_origin_samples(const analyze::Analysis& analysis) {
  const auto& media = analysis.media;
  if (!media.video || media.audio.empty()) return std::nullopt;
  const auto& audio = media.audio.front();
  auto v = vx_core::time::Pts{media.video->start_pts}.seconds(media.video->time_base);
  auto a = vx_core::time::Pts{audio.start_pts}.seconds(audio.time_base);
  if (!v || !a) return std::nullopt;
  auto d = v->checked_sub(*a);
  if (!d) return std::nullopt;
  auto samples = d->mul_round(vx_core::rational::Rational::integer(audio.sample_rate.get()),
                              vx_core::rational::Rounding::NearestEven);
  if (!samples) return std::nullopt;
  return *samples;
}

}  // namespace vx_jobs::review
