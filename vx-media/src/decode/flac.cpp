#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "decode/outputs.hpp"
#include "vx_media/decode.hpp"

namespace vx_media::decode {
namespace {

constexpr auto kFlacTimeout = std::chrono::seconds(14400);
constexpr std::string_view kTo16k = "aresample=16000:resampler=soxr:precision=28";

sidecar::RunOptions extracting(const std::filesystem::path& path,
                               const sidecar::CancelToken* cancel) {
  sidecar::RunOptions options;
  options.stage = "extracting";
  options.path = path;
  options.cancel = cancel;
  options.timeout = kFlacTimeout;
  return options;
}

std::expected<std::string, MediaError> run_discarding(const sidecar::Sidecar& tools,
                                                      const std::vector<std::string>& args,
                                                      sidecar::RunOptions options) {
  return tools.run_streaming(
      sidecar::Tool::Ffmpeg, args, std::move(options),
      [](std::string_view) -> std::expected<void, std::string> { return {}; });
}

// The house rule for files put into place by a rename: on disk before the
// rename, so a crash leaves the old file or the whole new one.
void sync_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, MediaError> refuse_overwriting_input(const std::filesystem::path& input,
                                                         const std::filesystem::path& output) {
  std::error_code ec_in, ec_out;
  auto in = std::filesystem::canonical(input, ec_in);
  auto out = std::filesystem::canonical(output, ec_out);
  if (ec_in || ec_out || in != out) return {};
  return std::unexpected(
      MediaError::Refused{"extracting", input, error::display(output),
                          "output path resolves to the input file; inputs are never overwritten"});
}

std::expected<std::filesystem::path, MediaError> fresh_part(const std::filesystem::path& output) {
  auto part = output;
  part += ".part";
  // Whatever is left at the ".part" path goes, a symbolic link included, so
  // that ffmpeg never writes through a link planted there.
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(part, ec))) {
    std::filesystem::remove(part, ec);
    if (ec)
      return std::unexpected(MediaError::Io{"extracting", output, "removing stale .part", ec});
  }
  return part;
}

std::expected<void, MediaError> put_in_place(const std::filesystem::path& part,
                                             const std::filesystem::path& output) {
  sync_file(part);
  std::error_code ec;
  std::filesystem::rename(part, output, ec);
  if (ec)
    return std::unexpected(MediaError::Io{"extracting", output, "renaming .part into place", ec});
  return {};
}

namespace {

std::string to_16k(bool jumps) {
  std::string filter(kTo16k);
  if (jumps) filter = "aresample=async=1:min_hard_comp=0," + filter;
  return filter;
}

// The FLAC's encoding of the 16 kHz mono stream, with its filter when the
// output has its own, else fed by a labelled output of a shared graph.
std::vector<std::string> flac_encoding_args(const std::filesystem::path& part,
                                            std::optional<std::string> filter) {
  std::vector<std::string> args{"-map_metadata", "-1", "-ac", "1"};
  if (filter) args.insert(args.end(), {"-af", std::move(*filter)});
  args.insert(args.end(),
              {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24", "-fflags",
               "+bitexact", "-flags:a", "+bitexact", "-f", "flac", part.native()});
  return args;
}

// The FLAC and, beside it, the same 16 kHz samples as raw 32-bit integers:
// one resampling split in two, so both outputs carry the very same samples.
std::vector<std::string> flac_and_samples_args(std::string_view map, bool jumps,
                                               const std::filesystem::path& flac_part,
                                               const std::filesystem::path& samples_part) {
  std::vector<std::string> args{"-filter_complex",
                                fmt::format("[{}]{},asplit=2[flac][samples]", map, to_16k(jumps)),
                                "-map", "[flac]"};
  auto encoding = flac_encoding_args(flac_part, std::nullopt);
  args.insert(args.end(), encoding.begin(), encoding.end());
  args.insert(args.end(), {"-map", "[samples]", "-ac", "1", "-c:a", "pcm_s32le", "-f", "s32le",
                           samples_part.native()});
  return args;
}

// The raw samples as the FLAC gives them back: it keeps the top 24 bits of
// each, and ffmpeg reads them as floats scaled by 2^-31, which is exact for
// 24 significant bits. The file is followed while ffmpeg writes it, a slice
// at a time, so the samples reach their reader during the decode and an hour
// of audio is never held twice. `done` is set once ffmpeg has ended (or
// failed, with `stop` set too).
class SampleFollower {
 public:
  SampleFollower(std::filesystem::path raw, std::filesystem::path output, const PcmSink& sink)
      : raw_(std::move(raw)), output_(std::move(output)), sink_(sink) {}

  std::expected<void, MediaError> run(const std::atomic<bool>& done,
                                      const std::atomic<bool>& stop) {
    int fd = -1;
    std::vector<std::int32_t> slice(kSlice);
    std::vector<float> floats(kSlice);
    std::size_t carried = 0;  // bytes of a sample split across two reads
    auto close_fd = [&] {
      if (fd >= 0) ::close(fd);
    };
    for (;;) {
      if (stop.load(std::memory_order_acquire)) {
        close_fd();
        return {};
      }
      // Whether ffmpeg had ended before this read: only then is an empty
      // read the end of the samples rather than a pause in the writing.
      const bool ended = done.load(std::memory_order_acquire);
      if (fd < 0) {
        fd = ::open(raw_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && errno != ENOENT) return failed(errno);
        if (fd < 0) {
          if (ended) return failed(ENOENT);
          pause();
          continue;
        }
      }
      auto* bytes = reinterpret_cast<char*>(slice.data());
      const ssize_t n = ::read(fd, bytes + carried, kSlice * sizeof(std::int32_t) - carried);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        close_fd();
        return failed(err);
      }
      if (n == 0) {
        if (!ended) {
          pause();
          continue;
        }
        break;
      }
      const std::size_t have = carried + static_cast<std::size_t>(n);
      const std::size_t whole = have / sizeof(std::int32_t);
      for (std::size_t i = 0; i < whole; ++i) {
        std::int32_t v;
        std::memcpy(&v, bytes + i * sizeof v, sizeof v);
        floats[i] = static_cast<float>(v & ~std::int32_t{0xFF}) * (1.0f / 2147483648.0f);
      }
      if (whole) sink_(std::span<const float>(floats.data(), whole));
      carried = have - whole * sizeof(std::int32_t);
      std::memmove(bytes, bytes + whole * sizeof(std::int32_t), carried);
    }
    close_fd();
    if (carried != 0)
      return std::unexpected(MediaError::Parse{"extracting", output_, "16 kHz samples",
                                               fmt::format("{} trailing bytes", carried)});
    return {};
  }

 private:
  static constexpr std::size_t kSlice = std::size_t{1} << 16;

  static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

  std::unexpected<MediaError> failed(int err) const {
    return std::unexpected(
        MediaError(MediaError::Io{"extracting", output_, "reading the 16 kHz samples",
                                  std::error_code(err, std::generic_category())}));
  }

  std::filesystem::path raw_, output_;
  const PcmSink& sink_;
};

}  // namespace

std::vector<std::string> flac_output_args(std::string_view map, bool jumps,
                                          const std::filesystem::path& part) {
  std::vector<std::string> args{"-map", std::string(map)};
  auto encoding = flac_encoding_args(part, to_16k(jumps));
  args.insert(args.end(), encoding.begin(), encoding.end());
  return args;
}

std::expected<void, MediaError> write_analysis_flac(const sidecar::Sidecar& tools,
                                                    const std::filesystem::path& input,
                                                    const AudioInfo& audio,
                                                    const std::filesystem::path& output,
                                                    const sidecar::CancelToken* cancel) {
  if (auto r = refuse_overwriting_input(input, output); !r) return r;
  auto part = fresh_part(output);
  if (!part) return std::unexpected(std::move(part.error()));

  std::vector<std::string> args{"-v", "error"};
  bool jumps = false;
  std::string map = fmt::format("0:{}", audio.index);
  if (is_silent(audio)) {
    auto declared = declared_samples(audio).value_or(0);
    double seconds = static_cast<double>(declared) / static_cast<double>(audio.sample_rate.get());
    args.insert(args.end(), {"-f", "lavfi", "-t", fmt::format("{:.6f}", seconds), "-i",
                             fmt::format("anullsrc=r={}:cl=mono", audio.sample_rate.get())});
    map = "0:a";
  } else {
    auto found = audio_has_jumps(tools, input, audio, cancel);
    if (!found) return std::unexpected(std::move(found.error()));
    jumps = *found;
    args.insert(args.end(), {"-i", input.native()});
  }
  auto output_args = flac_output_args(map, jumps, *part);
  args.insert(args.end(), output_args.begin(), output_args.end());
  auto ran = run_discarding(tools, args, extracting(input, cancel));
  if (!ran) return std::unexpected(std::move(ran.error()));
  return put_in_place(*part, output);
}

std::expected<MonoAudio, MediaError> decode_mono_and_flac(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const std::filesystem::path& flac_output, const sidecar::CancelToken* cancel,
    const std::function<void(float)>& progress, std::optional<bool> jumps,
    std::vector<float>* analysis, const PcmSink& on_analysis) {
  // Silence is made, not decoded: nothing to share.
  if (is_silent(audio)) {
    auto mono = decode_mono_progress(tools, media, audio, cancel, progress);
    if (!mono) return mono;
    if (auto w = write_analysis_flac(tools, media.path, audio, flac_output, cancel); !w)
      return std::unexpected(std::move(w.error()));
    if (analysis || on_analysis) {
      auto read = read_analysis_flac(tools, flac_output, cancel);
      if (!read) return std::unexpected(std::move(read.error()));
      if (on_analysis) on_analysis(*read);
      if (analysis) *analysis = std::move(*read);
    }
    return mono;
  }
  if (auto r = refuse_overwriting_input(media.path, flac_output); !r)
    return std::unexpected(std::move(r.error()));
  auto part = fresh_part(flac_output);
  if (!part) return std::unexpected(std::move(part.error()));
  std::optional<std::filesystem::path> samples_part;
  if (analysis || on_analysis) {
    auto raw = flac_output;
    raw += ".s32";
    auto made = fresh_part(raw);
    if (!made) return std::unexpected(std::move(made.error()));
    samples_part = std::move(*made);
  }
  auto drop = [&] {
    std::error_code ec;
    if (samples_part) std::filesystem::remove(*samples_part, ec);
  };
  // The 16 kHz samples are followed on a thread of their own while the
  // decode runs, so their reader need not wait for its end.
  std::atomic<bool> ended{false}, stop{false};
  std::optional<std::expected<void, MediaError>> followed;
  std::jthread follower;
  if (samples_part) {
    if (analysis) {
      analysis->clear();
      // Room for the declared length at 16 kHz once, bounded as the mono
      // track's is, rather than growing copy by copy.
      if (auto d = declared_samples(audio); d && *d > 0 && audio.sample_rate.get() > 0) {
        const auto want = static_cast<std::uint64_t>(*d) * 16000 / audio.sample_rate.get() + 16000;
        analysis->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(want, 1u << 28)));
      }
    }
    follower = std::jthread([&] {
      const PcmSink keep = [&](std::span<const float> s) {
        if (analysis) analysis->insert(analysis->end(), s.begin(), s.end());
        if (on_analysis) on_analysis(s);
      };
      SampleFollower f(*samples_part, flac_output, keep);
      followed = f.run(ended, stop);
    });
  }
  const std::string map = fmt::format("0:{}", audio.index);
  auto mono = decode_mono_with(
      tools, media, audio, cancel, progress,
      [&](bool jumped) {
        return samples_part ? flac_and_samples_args(map, jumped, *part, *samples_part)
                            : flac_output_args(map, jumped, *part);
      },
      jumps);
  if (!mono) stop.store(true, std::memory_order_release);
  ended.store(true, std::memory_order_release);
  if (follower.joinable()) follower.join();
  if (!mono) {
    std::error_code ec;
    std::filesystem::remove(*part, ec);
    drop();
    return mono;
  }
  if (samples_part) {
    drop();
    if (followed && !*followed) {
      std::error_code ec;
      std::filesystem::remove(*part, ec);
      return std::unexpected(std::move(followed->error()));
    }
  }
  if (auto placed = put_in_place(*part, flac_output); !placed)
    return std::unexpected(std::move(placed.error()));
  return mono;
}

std::expected<std::vector<float>, MediaError> read_analysis_flac(
    const sidecar::Sidecar& tools, const std::filesystem::path& path,
    const sidecar::CancelToken* cancel) {
  std::vector<float> samples;
  std::string pending;
  auto ran = tools.run_streaming(
      sidecar::Tool::Ffmpeg,
      {"-v", "error", "-i", path.native(), "-c:a", "pcm_f32le", "-f", "f32le", "pipe:1"},
      extracting(path, cancel), [&](std::string_view chunk) -> std::expected<void, std::string> {
        pending.append(chunk);
        std::size_t n = pending.size() / sizeof(float);
        std::size_t at = samples.size();
        if (samples.capacity() < at + n) samples.reserve(std::max(at + n, 2 * samples.capacity()));
        samples.resize(at + n);
        std::memcpy(samples.data() + at, pending.data(), n * sizeof(float));
        pending.erase(0, n * sizeof(float));
        return {};
      });
  if (!ran) return std::unexpected(std::move(ran.error()));
  return samples;
}

}  // namespace vx_media::decode
