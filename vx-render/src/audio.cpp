#include "vx_render/audio.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace vx_render::audio {
namespace fs = std::filesystem;

namespace {

struct AudioGain {
  std::int64_t first = 0;
  std::int64_t end = 0;
  float gain = 1;
};

struct AudioReader {
  const SourceAudio& src;
  std::vector<AudioGain> gains;
  std::int64_t frames = 0;
  std::uint32_t channels = 1;

  float value(std::int64_t p, std::uint32_t c) const {
    if (p < 0 || p >= frames) return 0.0f;
    return src.samples[static_cast<std::size_t>(p) * src.channels + c];
  }

  float gain_at(std::int64_t p) const {
    auto it = std::upper_bound(gains.begin(), gains.end(), p,
                               [](std::int64_t v, const AudioGain& g) { return v < g.first; });
    if (it == gains.begin()) return 1.0f;
    const AudioGain& g = *std::prev(it);
    if (p >= g.end) return 1.0f;
    const std::int64_t ramp = std::max<std::int64_t>(
        1,
        std::min<std::int64_t>((g.end - g.first) / 2, std::max<std::int64_t>(1, src.rate / 100)));
    const std::int64_t d = std::min(p - g.first, g.end - 1 - p);
    if (d >= ramp) return g.gain;
    const double w =
        0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(d) + 0.5) / double(ramp));
    return 1.0f + (g.gain - 1.0f) * static_cast<float>(w);
  }
};

void audio_scale_frame(std::vector<float>& out, std::uint32_t channels, std::int64_t frame,
                       double factor) {
  if (frame < 0 || static_cast<std::size_t>(frame) * channels >= out.size()) return;
  for (std::uint32_t c = 0; c < channels; ++c)
    out[static_cast<std::size_t>(frame) * channels + c] *= static_cast<float>(factor);
}

}  // namespace

std::expected<FinalAudio, RenderError> build_with_joins(const SourceAudio& source,
                                                        const vx_core::schema::plan::EditPlan& plan,
                                                        const vx_core::profile::AudioParams& params,
                                                        std::span<const std::int64_t> joins) {
  for (const auto& k : plan.keeps)
    if (k.a_out.value - k.a_in.value < 1)
      return std::unexpected(RenderError(RenderError::Message{"a keep has no audio"}));
  const std::uint32_t rate = source.rate;
  const std::uint32_t src_channels = source.channels;
  const std::uint32_t C = std::max<std::uint32_t>(src_channels, 1);
  AudioReader in{source, {}, 0, C};
  in.frames =
      src_channels == 0 ? 0 : static_cast<std::int64_t>(source.samples.size() / src_channels);
  for (const auto& g : plan.gains)
    in.gains.push_back({g.a_in.value, g.a_out.value,
                        static_cast<float>(std::pow(10.0, double(g.gain_db) / 20.0))});
  std::stable_sort(in.gains.begin(), in.gains.end(),
                   [](const AudioGain& a, const AudioGain& b) { return a.first < b.first; });
  // A source without channels reads as silence in its one channel.
  const auto read = [&](std::int64_t p, std::uint32_t c) {
    return src_channels == 0 ? 0.0f : in.value(p, c);
  };

  const std::int64_t N = std::max<std::int64_t>(plan.output_len(), 0);
  FinalAudio out;
  out.channels = C;
  out.rate = rate;
  out.samples.assign(static_cast<std::size_t>(N) * C, 0.0f);
  const auto starts = plan.output_starts();
  const std::size_t keeps = plan.keeps.size();
  std::vector<std::int64_t> len(keeps);
  const auto put = [&](std::int64_t frame, std::uint32_t c, float v) {
    if (frame >= 0 && frame < N) out.samples[static_cast<std::size_t>(frame) * C + c] = v;
  };
  for (std::size_t k = 0; k < keeps; ++k) {
    const auto& keep = plan.keeps[k];
    len[k] = keep.a_out.value - keep.a_in.value;
    for (std::int64_t i = 0; i < len[k]; ++i) {
      const std::int64_t p = keep.a_in.value + i;
      const float g = in.gain_at(p);
      for (std::uint32_t c = 0; c < C; ++c) put(starts[k] + i, c, read(p, c) * g);
    }
    out.keep_starts.push_back(starts[k]);
  }

  const std::int64_t F = static_cast<std::int64_t>(params.edge_fade_ms) * rate / 1000;
  for (std::size_t l = 0; l < keeps; ++l) {
    if (plan.gap_before(l) < 1) continue;
    if (l > 0) {
      const std::int64_t n = std::min(len[l - 1] / 2, F);
      for (std::int64_t m = 0; m < n; ++m)
        audio_scale_frame(out.samples, C, starts[l - 1] + len[l - 1] - 1 - m,
                          (double(m) + 0.5) / double(n));
    }
    const std::int64_t n = std::min(len[l] / 2, F);
    for (std::int64_t m = 0; m < n; ++m)
      audio_scale_frame(out.samples, C, starts[l] + m, (double(m) + 0.5) / double(n));
  }

  for (std::size_t b = 1; b < keeps; ++b) {
    if (plan.gap_before(b) >= 1) {
      out.crossfades.push_back({});
      continue;
    }
    const std::int64_t X = b - 1 < plan.seams.size() ? plan.seams[b - 1].xfade_samples : 0;
    const std::int64_t o = std::min({len[b - 1], len[b], X});
    if (o < 2) {
      out.crossfades.push_back({});
      continue;
    }
    const std::int64_t h = o / 2;
    const std::int64_t M = 2 * h;
    const std::int64_t K = std::max<std::int64_t>(M, rate / 100);
    const std::int64_t a_out = plan.keeps[b - 1].a_out.value;
    const std::int64_t a_in = plan.keeps[b].a_in.value;
    double sa = 0, sb = 0, sab = 0, saa = 0, sbb = 0;
    for (std::int64_t j = 0; j < K; ++j) {
      double A = 0, B = 0;
      for (std::uint32_t c = 0; c < C; ++c) {
        A += read(a_out - K / 2 + j, c);
        B += read(a_in - K / 2 + j, c);
      }
      A /= C;
      B /= C;
      sa += A, sb += B, sab += A * B, saa += A * A, sbb += B * B;
    }
    const double root = std::sqrt((saa - sa * sa / double(K)) * (sbb - sb * sb / double(K)));
    const double corr = root <= 1e-12 ? 0.0 : (sab - sa * sb / double(K)) / root;
    const bool linear = corr > params.linear_corr;
    std::optional<std::int64_t> limit;
    for (auto j : joins)
      if (j >= a_out) {
        limit = j;
        break;
      }
    std::optional<std::int64_t> floor;
    for (auto j : joins)
      if (j <= a_in) floor = j;
    for (std::int64_t i = 0; i < M; ++i) {
      const double t = (double(i) + 0.5) / double(M);
      const double wo = linear ? 1 - t : std::cos(std::numbers::pi * t / 2);
      const double wi = linear ? t : std::sin(std::numbers::pi * t / 2);
      const std::int64_t q = a_out - h + i;
      const std::int64_t s = a_in - h + i;
      const bool q_ok = !limit || q < *limit;
      const bool s_ok = !floor || s >= *floor;
      const float gq = in.gain_at(q);
      const float gs = in.gain_at(s);
      for (std::uint32_t c = 0; c < C; ++c) {
        const double vo = q_ok ? double(read(q, c) * gq) : 0.0;
        const double vi = s_ok ? double(read(s, c) * gs) : 0.0;
        put(starts[b] - h + i, c, static_cast<float>(wo * vo + wi * vi));
      }
    }
    out.crossfades.push_back({static_cast<std::uint32_t>(M), linear});
  }

  const std::int64_t n = std::min(N / 2, F);
  for (std::int64_t k = 0; k < n; ++k) {
    const double f = (double(k) + 0.5) / double(n);
    audio_scale_frame(out.samples, C, k, f);
    audio_scale_frame(out.samples, C, N - 1 - k, f);
  }
  return out;
}

std::expected<FinalAudio, RenderError> build(const SourceAudio& source,
                                             const vx_core::schema::plan::EditPlan& plan,
                                             const vx_core::profile::AudioParams& params) {
  return build_with_joins(source, plan, params, {});
}

SampleFormat for_source(std::string_view codec, std::optional<std::uint32_t> bits) {
  if (codec.starts_with("pcm_s16") || codec.starts_with("pcm_u8")) return SampleFormat::S16;
  if (codec.starts_with("pcm_s24")) return SampleFormat::S24;
  if (codec.starts_with("pcm_s32")) return SampleFormat::S32;
  if (codec.starts_with("pcm_f32") || codec.starts_with("pcm_f64")) return SampleFormat::F32;
  for (std::string_view lossless : {"flac", "alac", "wavpack", "truehd", "mlp"})
    if (codec == lossless) {
      if (!bits) return SampleFormat::S24;
      if (*bits <= 16) return SampleFormat::S16;
      if (*bits <= 24) return SampleFormat::S24;
      return SampleFormat::S32;
    }
  return SampleFormat::S24;
}

namespace {

struct WavDither {
  std::uint64_t state = 0x5EED1234ABCD0001ull;
  double draw() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t x = state * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
  }
};

void wav_put(std::string& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// One open partial file; closes itself on every path out.
struct WavFile {
  int fd = -1;
  ~WavFile() {
    if (fd >= 0) ::close(fd);
  }
  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
};

}  // namespace

std::expected<void, RenderError> write_wav(const fs::path& path, const FinalAudio& audio,
                                           SampleFormat format) {
  const auto io = [&](const char* what, int err) {
    return std::unexpected(
        RenderError(RenderError::Io{what, std::error_code(err, std::generic_category()), path}));
  };
  if (audio.channels > 65535)
    return std::unexpected(RenderError(RenderError::Message{"too many channels"}));
  const int bytes = format == SampleFormat::S16 ? 2 : format == SampleFormat::S24 ? 3 : 4;
  const int bits = bytes * 8;
  const std::uint64_t block = std::uint64_t{audio.channels} * bytes;
  // A header whose 16-bit block align would wrap is never written.
  if (block > 65535) return std::unexpected(RenderError(RenderError::Message{"too many channels"}));
  const bool ext = format != SampleFormat::S16 || audio.channels > 2;
  const std::uint64_t fmt_size = ext ? 40 : 16;
  const std::uint64_t data = std::uint64_t{audio.samples.size()} * bytes;
  if (data + 20 + fmt_size > 4294967295ull)
    return std::unexpected(RenderError(RenderError::Message{
        "final audio is larger than 4 GiB; RF64 output is not supported yet"}));

  std::string head;
  head += "RIFF";
  wav_put(head, data + 20 + fmt_size, 4);
  head += "WAVEfmt ";
  wav_put(head, fmt_size, 4);
  wav_put(head, ext ? 0xFFFE : 1, 2);
  wav_put(head, audio.channels, 2);
  wav_put(head, audio.rate, 4);
  wav_put(head, (std::uint64_t{audio.rate} * block) & 0xffffffffull, 4);
  wav_put(head, block, 2);
  wav_put(head, bits, 2);
  if (ext) {
    wav_put(head, 22, 2);
    wav_put(head, bits, 2);
    const std::uint32_t mask = audio.channels == 1   ? 0x4
                               : audio.channels == 2 ? 0x3
                               : audio.channels == 6 ? 0x3F
                                                     : 0;
    wav_put(head, mask, 4);
    wav_put(head, format == SampleFormat::F32 ? 3 : 1, 2);
    head.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  head += "data";
  wav_put(head, data, 4);

  const fs::path part = path.string() + ".part";
  WavFile file;
  file.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file.fd < 0) return io("creating final audio", errno);

  std::string buf = std::move(head);
  buf.reserve(1 << 20);
  WavDither dither;
  const double scale = std::ldexp(1.0, bits - 1);
  const double lo = -scale, hi = scale - 1;
  for (float s : audio.samples) {
    if (format == SampleFormat::F32) {
      std::uint32_t u;
      std::memcpy(&u, &s, 4);
      wav_put(buf, u, 4);
    } else {
      double v = std::isnan(s) ? 0.0 : double(s) * scale;
      if (v != std::trunc(v)) {
        const double r1 = dither.draw();
        const double r2 = dither.draw();
        v += r1 - r2;
      }
      v = std::clamp(std::round(v), lo, hi);
      wav_put(buf, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), bytes);
    }
    if (buf.size() >= (1 << 20) - 8) {
      if (!file.write_all(buf)) return io("writing final audio", errno);
      buf.clear();
    }
  }
  if (!file.write_all(buf)) return io("flushing final audio", errno);
  if (::fdatasync(file.fd) != 0) return io("syncing final audio", errno);
  ::close(file.fd);
  file.fd = -1;
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec)
    return std::unexpected(
        RenderError(RenderError::Io{"renaming final audio into place", ec, path}));
  return {};
}

}  // namespace vx_render::audio
