#include "vx_render/zoom_feed.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace vx_render::video {
namespace {

namespace fs = std::filesystem;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Sidecar;
using vx_media::sidecar::Tool;

constexpr std::size_t kZoomWriteBuffer = 0x400000;

std::size_t zoom_chroma(std::uint32_t n) {
  return (std::size_t(n) + 1) / 2;
}

// Where each output column samples the source; the same for every row.
struct ZoomColumns {
  std::vector<std::uint32_t> x0, x1;
  std::vector<float> wx;
  std::vector<std::uint8_t> inside;
};

ZoomColumns zoom_columns(std::uint32_t sw, std::uint32_t dw, const ZoomView& view) {
  constexpr double kRad = 0.017453292519943295;
  const double tx = std::tan(double(view.h_fov) * kRad / 2);
  ZoomColumns c;
  c.x0.resize(dw);
  c.x1.resize(dw);
  c.wx.resize(dw);
  c.inside.resize(dw);
  for (std::uint32_t i = 0; i < dw; ++i) {
    const double nx = double(view.h_offset) + tx * ((2.0 * i + 1.0) / dw - 1.0);
    const double fx = std::clamp((nx + 1.0) / 2.0 * sw - 0.5, 0.0, double(sw - 1));
    c.x0[i] = static_cast<std::uint32_t>(fx);
    c.x1[i] = std::min(c.x0[i] + 1, sw - 1);
    c.wx[i] = static_cast<float>(fx - c.x0[i]);
    c.inside[i] = nx >= -1.0 && nx <= 1.0;
  }
  return c;
}

void zoom_rows(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst,
               std::uint32_t dw, std::uint32_t dh, std::uint8_t* alpha, const ZoomView& view,
               const ZoomColumns& cols, std::uint32_t row0, std::uint32_t row1) {
  constexpr double kRad = 0.017453292519943295;
  const double ty = std::tan(double(view.v_fov) * kRad / 2);
  for (std::uint32_t j = row0; j < row1; ++j) {
    const double ny = double(view.v_offset) + ty * ((2.0 * j + 1.0) / dh - 1.0);
    const bool inside_y = ny >= -1.0 && ny <= 1.0;
    const double fy = std::clamp((ny + 1.0) / 2.0 * sh - 0.5, 0.0, double(sh - 1));
    const auto y0 = static_cast<std::uint32_t>(fy);
    const std::uint32_t y1 = std::min(y0 + 1, sh - 1);
    const auto wy = static_cast<float>(fy - y0);
    const std::uint8_t* r0 = src + std::size_t(y0) * sw;
    const std::uint8_t* r1 = src + std::size_t(y1) * sw;
    std::uint8_t* out = dst + std::size_t(j) * dw;
    for (std::uint32_t i = 0; i < dw; ++i) {
      const float wx = cols.wx[i];
      const float top = r0[cols.x0[i]] + (r0[cols.x1[i]] - r0[cols.x0[i]]) * wx;
      const float bottom = r1[cols.x0[i]] + (r1[cols.x1[i]] - r1[cols.x0[i]]) * wx;
      out[i] = static_cast<std::uint8_t>(top + (bottom - top) * wy + 0.5f);
    }
    if (alpha != nullptr) {
      std::uint8_t* a = alpha + std::size_t(j) * dw;
      for (std::uint32_t i = 0; i < dw; ++i) a[i] = inside_y && cols.inside[i] ? 255 : 0;
    }
  }
}

struct ZoomPipe {
  int fd = -1;
  std::string buffer;
  ~ZoomPipe() {
    if (fd >= 0) ::close(fd);
  }
  std::optional<std::string> flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        buffer.clear();
        return fmt::format("sending a zoomed frame: {}", std::strerror(e));
      }
      done += static_cast<std::size_t>(n);
    }
    buffer.clear();
    return std::nullopt;
  }
  std::optional<std::string> send(std::string_view frame) {
    buffer.append(frame);
    if (buffer.size() >= kZoomWriteBuffer) return flush();
    return std::nullopt;
  }
};

std::string zoom_first_line(std::string text) {
  const auto nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace

void zoom_sample(const std::uint8_t* src, std::uint32_t src_w, std::uint32_t src_h,
                 std::uint8_t* dst, std::uint32_t dst_w, std::uint32_t dst_h, std::uint8_t* alpha,
                 const ZoomView& view, unsigned threads) {
  if (src_w == 0 || src_h == 0 || dst_w == 0 || dst_h == 0) return;
  const unsigned n = std::clamp<unsigned>(threads, 1, dst_h);
  const ZoomColumns cols = zoom_columns(src_w, dst_w, view);
  if (n == 1) return zoom_rows(src, src_w, src_h, dst, dst_w, dst_h, alpha, view, cols, 0, dst_h);
  std::vector<std::jthread> workers;
  workers.reserve(n);
  for (unsigned t = 0; t < n; ++t) {
    const auto r0 = static_cast<std::uint32_t>(std::uint64_t(dst_h) * t / n);
    const auto r1 = static_cast<std::uint32_t>(std::uint64_t(dst_h) * (t + 1) / n);
    workers.emplace_back(
        [=, &cols] { zoom_rows(src, src_w, src_h, dst, dst_w, dst_h, alpha, view, cols, r0, r1); });
  }
}

std::expected<std::uint64_t, std::string> feed_zoom_frames(const Sidecar& tools,
                                                           const std::vector<std::string>& args,
                                                           RunOptions options, const ZoomFeed& feed,
                                                           std::atomic<bool>& opened) {
  // A write into a pipe nobody reads any more fails with EPIPE here instead
  // of ending the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  ZoomPipe pipe;
  while ((pipe.fd = ::open(feed.fifo.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (pipe.fd < 0) {
    const int e = errno;
    opened = true;
    return std::unexpected(fmt::format("opening the zoom pipe: {}", std::strerror(e)));
  }
  opened = true;

  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 8;
  const std::size_t sw = feed.src_w, sh = feed.src_h, ow = feed.out_w, oh = feed.out_h;
  const std::size_t in_size = sw * sh + 2 * zoom_chroma(feed.src_w) * zoom_chroma(feed.src_h);
  const std::size_t out_chroma = zoom_chroma(feed.out_w) * zoom_chroma(feed.out_h);
  const std::size_t out_size = 2 * ow * oh + 2 * out_chroma;
  std::string in;
  in.reserve(in_size);
  std::string out(out_size, '\0');
  std::uint64_t sent = 0;
  std::optional<std::string> failure;

  auto zoom_one = [&](const std::optional<ZoomView>& view) {
    if (!view) {
      std::fill(out.begin(), out.end(), '\0');
      return;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(in.data());
    auto* d = reinterpret_cast<std::uint8_t*>(out.data());
    const std::size_t sc = zoom_chroma(feed.src_w) * zoom_chroma(feed.src_h);
    const auto scw = static_cast<std::uint32_t>(zoom_chroma(feed.src_w));
    const auto sch = static_cast<std::uint32_t>(zoom_chroma(feed.src_h));
    const auto ocw = static_cast<std::uint32_t>(zoom_chroma(feed.out_w));
    const auto och = static_cast<std::uint32_t>(zoom_chroma(feed.out_h));
    zoom_sample(s, feed.src_w, feed.src_h, d, feed.out_w, feed.out_h, d + ow * oh + 2 * out_chroma,
                *view, threads);
    zoom_sample(s + sw * sh, scw, sch, d + ow * oh, ocw, och, nullptr, *view, threads);
    zoom_sample(s + sw * sh + sc, scw, sch, d + ow * oh + out_chroma, ocw, och, nullptr, *view,
                threads);
  };

  auto sink = [&](std::string_view chunk) -> std::expected<void, std::string> {
    while (!chunk.empty() && sent < feed.views.size()) {
      const std::size_t take = std::min(chunk.size(), in_size - in.size());
      in.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      if (in.size() < in_size) break;
      zoom_one(feed.views[sent]);
      in.clear();
      if (auto e = pipe.send(out)) {
        failure = std::move(e);
        return std::unexpected(*failure);
      }
      ++sent;
      if (sent == feed.views.size()) {
        if (auto e = pipe.flush()) {
          failure = std::move(e);
          return std::unexpected(*failure);
        }
        // The main run sees the end of its input; what the decoder still
        // sends is read and dropped.
        ::close(pipe.fd);
        pipe.fd = -1;
      }
    }
    return {};
  };

  auto decoded = tools.run_streaming(Tool::Ffmpeg, args, std::move(options), sink);
  if (failure) return std::unexpected(*failure);
  if (!decoded)
    return std::unexpected(
        fmt::format("the zoom's decoder failed: {}", zoom_first_line(decoded.error().message())));
  if (sent < feed.views.size())
    return std::unexpected(
        fmt::format("reading the zoom's frame {}: the decoder's output ended", sent));
  if (pipe.fd >= 0) {
    if (auto e = pipe.flush()) return std::unexpected(*e);
  }
  return sent;
}

ZoomFeedOutcome run_with_zoom_feed(const Sidecar& tools, const std::vector<std::string>& args,
                                   RunOptions options, const fs::path& fifo,
                                   const ZoomFeeder& feeder) {
  std::atomic<bool> opened = false;
  std::optional<std::expected<std::uint64_t, std::string>> fed;
  std::jthread feeding([&] { fed = feeder(opened); });
  ZoomFeedOutcome outcome{
      tools.run_streaming(Tool::Ffmpeg, args, std::move(options),
                          [](std::string_view) -> std::expected<void, std::string> { return {}; }),
      std::nullopt};
  if (!opened) {
    // The main run never opened the pipe: a reader stands in until the
    // feeder's open returns, then leaves, so its writes fail and it ends.
    int reader = -1;
    while (!opened) {
      if (reader < 0) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reader >= 0) ::close(reader);
  }
  feeding.join();
  outcome.feeder = std::move(fed);
  return outcome;
}

}  // namespace vx_render::video
