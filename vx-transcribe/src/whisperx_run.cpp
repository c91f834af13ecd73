#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <fmt/format.h>

#include "vx_core/int128.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_transcribe/whisperx.hpp"
#include "vx_transcribe/whisperx_json.hpp"
#include "whisperx_child.hpp"

namespace vx_transcribe::whisperx {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kRunTarget = "vx_transcribe::whisperx";
constexpr std::string_view kNetworkMarker = "VANTREL_NETWORK_ATTEMPT";

struct Bundled {
  std::shared_mutex lock;
  std::optional<std::pair<fs::path, fs::path>> dirs;
};
Bundled& bundled() {
  static Bundled b;
  return b;
}

std::string run_io_text(const std::error_code& ec) {
  return ec.message();
}

// Written in slices: an hour of audio never has a second copy in memory.
std::expected<void, std::string> write_samples(const fs::path& file,
                                               std::span<const float> samples) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  std::string bytes;
  constexpr std::size_t kSlice = 1 << 18;
  for (std::size_t from = 0; f && from < samples.size(); from += kSlice) {
    const std::size_t n = std::min(kSlice, samples.size() - from);
    bytes.resize(n * 4);
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, &samples[from + k], 4);
      for (int b = 0; b < 4; ++b)
        bytes[k * 4 + static_cast<std::size_t>(b)] = static_cast<char>(bits >> (8 * b));
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (!f || !f.flush())
    return std::unexpected(fmt::format("writing {}: {}", file.string(), std::strerror(errno)));
  return {};
}

std::optional<WhisperxOut> read_out(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(f)), {});
  auto out = vx_core::json::parse_json_bytes<WhisperxOut>(text);
  if (!out) return std::nullopt;
  return std::move(*out);
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::vector<std::string_view> run_lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t nl = text.find('\n', from);
    std::string_view line = text.substr(from, nl == std::string_view::npos ? text.npos : nl - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::optional<std::string> network_line(std::string_view err) {
  for (auto line : run_lines_of(err))
    if (line.starts_with(kNetworkMarker)) return std::string(line);
  return std::nullopt;
}

std::string network_error(const std::string& line) {
  return fmt::format("the second transcriber tried to use the network, which is never allowed ({})",
                     line);
}

std::string timed_out(std::chrono::nanoseconds t) {
  return fmt::format("timed out after {} s",
                     std::chrono::duration_cast<std::chrono::seconds>(t).count());
}

bool valid_utf8(std::string_view s);

// Reads a whole stream into text on its own thread; text that is not UTF-8
// reads as empty.
struct StderrAll {
  std::mutex mutex;
  std::string text;
  bool done = false;
};

void read_fd_all(int fd, const std::shared_ptr<StderrAll>& into) {
  char buf[8192];
  std::string all;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::lock_guard lock(into->mutex);
  into->text = valid_utf8(all) ? std::move(all) : std::string();
  into->done = true;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// -- The kept-loaded runtime.

struct Lines {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> queue;
  bool closed = false;
};

// The runtime's stderr as read so far. The stream is read under the mutex
// only, by its reader thread as it arrives and by a request that is judging
// an answer: the runtime writes its stderr before it answers on stdout, so
// whatever it wrote before the answer is in `text` once the request has read
// what the stream holds.
struct Tail {
  std::mutex mutex;
  std::string text;
  int fd = -1;  // non-blocking; closed by the reader thread alone, then -1
  bool ended = false;
};

struct Served {
  Whisperx config;
  Child child;
  std::shared_ptr<Lines> lines;
  std::shared_ptr<Tail> tail;
  fs::path home;
  Clock::time_point last_used;

  ~Served() { child.kill_and_wait(); }
  Served(Whisperx c, Child ch, std::shared_ptr<Lines> l, std::shared_ptr<Tail> t, fs::path h)
      : config(std::move(c)),
        child(std::move(ch)),
        lines(std::move(l)),
        tail(std::move(t)),
        home(std::move(h)),
        last_used(Clock::now()) {}
};

struct Slot {
  std::mutex mutex;
  std::unique_ptr<Served> served;
};

Slot& slot_state() {
  static Slot slot;
  return slot;
}

// The slot, with the idle unloader started on first use.
Slot& served_slot() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        unload_idle(Clock::now());
      }
    }).detach();
  });
  return slot_state();
}

void stdout_reader(int fd, std::shared_ptr<Lines> lines) {
  char buf[8192];
  std::string pending;
  bool stop = false;
  while (!stop) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!valid_utf8(line)) {
        stop = true;
        break;
      }
      std::lock_guard lock(lines->mutex);
      lines->queue.push_back(std::move(line));
      lines->ready.notify_all();
    }
  }
  ::close(fd);
  std::lock_guard lock(lines->mutex);
  lines->closed = true;
  lines->ready.notify_all();
}

// Reads what the stream holds now into the tail; the caller holds its mutex.
void drain_held(Tail& tail) {
  char buf[8192];
  while (!tail.ended) {
    ssize_t n = ::read(tail.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      tail.ended = true;
      return;
    }
    tail.text.append(buf, static_cast<std::size_t>(n));
    if (tail.text.size() > 1'048'576) {
      std::size_t cut = tail.text.size() - 524'288;
      while (cut < tail.text.size() && (static_cast<unsigned char>(tail.text[cut]) & 0xC0) == 0x80)
        ++cut;
      tail.text.erase(0, cut);
    }
  }
}

void stderr_reader(std::shared_ptr<Tail> tail) {
  int fd;
  {
    std::lock_guard lock(tail->mutex);
    fd = tail->fd;
  }
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    const int polled = ::poll(&wait, 1, -1);
    if (polled < 0 && errno == EINTR) continue;
    std::lock_guard lock(tail->mutex);
    if (polled < 0) tail->ended = true;
    drain_held(*tail);
    if (tail->ended) {
      ::close(fd);
      tail->fd = -1;
      return;
    }
  }
}

// A private folder of our own: unique name, mode 0700.
std::expected<fs::path, std::string> private_folder(const fs::path& parent) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", parent.string(), run_io_text(ec)));
  std::string templ = (parent / "vantrel-whisperx-XXXXXX").string();
  if (!::mkdtemp(templ.data()))
    return std::unexpected(fmt::format("creating {}: {}", templ, std::strerror(errno)));
  return fs::path(templ);
}

std::expected<std::unique_ptr<Served>, std::string> start_served(const Whisperx& wx,
                                                                 const fs::path& home_parent) {
  auto home = private_folder(home_parent);
  if (!home) return std::unexpected(home.error());
  auto cmd = wx.command({}, {}, *home);
  cmd.args.resize(cmd.args.size() - 4);  // no "--audio"/"--out": requests come as lines
  cmd.args.push_back("--serve");
  auto child = Child::start(cmd, true, true, true);
  if (!child) return std::unexpected("starting the second transcriber: " + child.error());
  auto lines = std::make_shared<Lines>();
  auto tail = std::make_shared<Tail>();
  tail->fd = child->take_stderr();
  ::fcntl(tail->fd, F_SETFL, ::fcntl(tail->fd, F_GETFL) | O_NONBLOCK);
  std::thread(stdout_reader, child->take_stdout(), lines).detach();
  std::thread(stderr_reader, tail).detach();
  vx_core::log::emit(vx_core::log::Level::Info, kRunTarget,
                     "WhisperX loading (kept loaded between videos)");
  return std::make_unique<Served>(wx, std::move(*child), lines, tail, *home);
}

bool served_alive(Served& s) {
  auto st = s.child.try_wait();
  return st && !*st;
}

bool run_write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void set_bundled(fs::path runtime_dir, fs::path models_dir) {
  auto& b = bundled();
  std::unique_lock lock(b.lock);
  b.dirs = std::pair{std::move(runtime_dir), std::move(models_dir)};
}

// The environment variables that would name other folders never take
// effect: only the preset folders count.
fs::path default_env_dir() {
  auto& b = bundled();
  std::shared_lock lock(b.lock);
  return b.dirs ? b.dirs->first : fs::path();
}

fs::path default_models_dir() {
  auto& b = bundled();
  std::shared_lock lock(b.lock);
  return b.dirs ? b.dirs->second : fs::path();
}

std::expected<Whisperx, std::string> Whisperx::locate(const fs::path& runtime_dir,
                                                      const fs::path& models_dir, bool turbo) {
  Whisperx wx;
  wx.interpreter = runtime_dir / ".venv/bin/python";
  wx.script = runtime_dir / "run.py";
  const char* model =
      turbo ? "whisperx_faster_whisper_large_v3_turbo" : "whisperx_faster_whisper_large_v3";
  wx.model_dir = models_dir / model;
  wx.align_dir = models_dir / "whisperx_align_en";
  wx.turbo = turbo;
  std::error_code ec;
  auto is_file = [&](const fs::path& p) { return fs::is_regular_file(p, ec); };
  if (!is_file(wx.interpreter) || !is_file(wx.script))
    return std::unexpected(
        std::string("the second transcriber isn't installed (run scripts/setup_whisperx.sh)"));
  if (!is_file(wx.model_dir / "model.bin") || !is_file(wx.model_dir / "config.json")) {
    vx_core::log::emit(vx_core::log::Level::Info, kRunTarget, "second transcriber: model missing",
                       {{"model", model}});
    return std::unexpected(std::string(
        "the second transcriber's model isn't downloaded (run scripts/setup_whisperx.sh)"));
  }
  if (!is_file(wx.align_dir / "wav2vec2_fairseq_base_ls960_asr_ls960.pth"))
    return std::unexpected(
        std::string("the second transcriber's alignment model isn't downloaded (run "
                    "scripts/setup_whisperx.sh)"));
  const unsigned hw = std::thread::hardware_concurrency();
  wx.threads = hw == 0 ? 4 : std::min(hw, 8u);
  return wx;
}

Whisperx::Command Whisperx::command(const fs::path& audio, const fs::path& out,
                                    const fs::path& cache) const {
  Command c;
  c.program = interpreter;
  c.args = {"-I",           script.string(),
            "--model",      model_dir.string(),
            "--align-dir",  align_dir.string(),
            "--threads",    std::to_string(threads),
            "--batch-size", "4",
            "--cache-dir",  cache.string(),
            "--audio",      audio.string(),
            "--out",        out.string()};
  c.env = {{"PATH", "/usr/bin:/bin"},
           {"HOME", cache.string()},
           {"LANG", "en_US.UTF-8"},
           {"PYANNOTE_METRICS_ENABLED", "0"},
           {"OTEL_SDK_DISABLED", "true"},
           {"OTEL_TRACES_EXPORTER", "none"},
           {"OTEL_METRICS_EXPORTER", "none"},
           {"OTEL_LOGS_EXPORTER", "none"},
           {"HF_HUB_OFFLINE", "1"},
           {"HF_HUB_DISABLE_TELEMETRY", "1"},
           {"HF_HUB_DISABLE_IMPLICIT_TOKEN", "1"},
           {"HF_HUB_DISABLE_XET", "1"},
           {"TRANSFORMERS_OFFLINE", "1"},
           {"HF_DATASETS_OFFLINE", "1"},
           {"DO_NOT_TRACK", "1"},
           {"PYTHONDONTWRITEBYTECODE", "1"}};
  c.cwd = cache;
  return c;
}

std::expected<WhisperxOut, std::string> Whisperx::run(std::span<const float> samples,
                                                      const fs::path& work,
                                                      std::chrono::nanoseconds timeout,
                                                      const Cancelled& cancelled) const {
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", work.string(), run_io_text(ec)));
  const fs::path in = work / "whisperx_in.f32", out = work / "whisperx_out.json";
  if (auto w = write_samples(in, samples); !w) return std::unexpected(w.error());
  remove_quietly(out);
  const fs::path cache = work / "cache";
  fs::create_directories(cache, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", cache.string(), run_io_text(ec)));
  auto child = Child::start(command(in, out, cache), false, false, true);
  if (!child) return std::unexpected("starting the second transcriber: " + child.error());
  auto err = std::make_shared<StderrAll>();
  std::thread reader(read_fd_all, child->take_stderr(), err);
  const auto started = Clock::now();
  int status = 0;
  for (;;) {
    auto st = child->try_wait();
    if (!st) {
      child->kill_and_wait();
      reader.join();
      return std::unexpected(st.error());
    }
    if (*st) {
      status = **st;
      break;
    }
    const bool stop = cancelled && cancelled();
    if (stop || Clock::now() - started > timeout) {
      child->kill_and_wait();
      // The reader ends once the child's stream closes; it owns its state.
      reader.detach();
      remove_quietly(in);
      if (cancelled && cancelled()) return std::unexpected(std::string("cancelled"));
      return std::unexpected(timed_out(timeout));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  reader.join();
  remove_quietly(in);
  std::string err_text;
  {
    std::lock_guard lock(err->mutex);
    err_text = err->text;
  }
  if (auto line = network_line(err_text)) return std::unexpected(network_error(*line));
  auto result = read_out(out);
  remove_quietly(out);
  const bool success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!result) {
    if (!success) {
      auto lines = run_lines_of(err_text);
      const std::size_t from = lines.size() > 6 ? lines.size() - 6 : 0;
      std::string tail;
      for (std::size_t k = from; k < lines.size(); ++k)
        tail += (k > from ? " | " : "") + std::string(lines[k]);
      return std::unexpected(
          fmt::format("the second transcriber failed ({}): {}", status_text(status), tail));
    }
    return std::unexpected(
        std::string("the second transcriber's output is missing or isn't valid"));
  }
  if (!success)
    vx_core::log::emit(vx_core::log::Level::Warn, kRunTarget,
                       "WhisperX crashed at exit after writing its result; the result is used",
                       {{"status", status_text(status)}});
  return std::move(*result);
}

std::expected<WhisperxOut, std::string> Whisperx::run_kept(std::span<const float> samples,
                                                           const fs::path& work,
                                                           std::chrono::nanoseconds timeout,
                                                           const Cancelled& cancelled) const {
  if (vx_core::timing::serial_import()) return run(samples, work, timeout, cancelled);
  Slot& slot = served_slot();
  std::unique_lock lock(slot.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return run(samples, work, timeout, cancelled);
  if (slot.served && !(slot.served->config == *this && served_alive(*slot.served)))
    slot.served.reset();
  if (!slot.served) {
    auto started = start_served(*this, work.parent_path());
    if (!started) {
      vx_core::log::emit(vx_core::log::Level::Warn, kRunTarget,
                         fmt::format("WhisperX couldn't be kept loaded: {}", started.error()));
      lock.unlock();
      return run(samples, work, timeout, cancelled);
    }
    slot.served = std::move(*started);
  }
  Served& s = *slot.served;
  const fs::path in = work / "whisperx_in.f32", out = work / "whisperx_out.json";
  auto fallback = [&](const std::string& text) {
    vx_core::log::emit(
        vx_core::log::Level::Warn, kRunTarget,
        fmt::format("the loaded WhisperX failed ({}); running it once instead", text));
    slot.served.reset();
    lock.unlock();
    return run(samples, work, timeout, cancelled);
  };
  auto give_up = [&](std::string text) -> std::expected<WhisperxOut, std::string> {
    slot.served.reset();
    lock.unlock();
    return std::unexpected(std::move(text));
  };
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return fallback(fmt::format("creating {}: {}", work.string(), run_io_text(ec)));
  if (auto w = write_samples(in, samples); !w) return fallback(w.error());
  remove_quietly(out);
  std::size_t tail_from;
  {
    std::lock_guard tl(s.tail->mutex);
    drain_held(*s.tail);
    tail_from = s.tail->text.size();
  }
  const std::string request = "{\"audio\":" + vx_core::json::quote(in.string()) +
                              ",\"out\":" + vx_core::json::quote(out.string()) + "}\n";
  if (!run_write_all(s.child.stdin_fd(), request)) {
    remove_quietly(in);
    remove_quietly(out);
    return fallback("its input closed");
  }
  const auto started = Clock::now();
  for (;;) {
    std::optional<std::string> line;
    bool closed = false;
    {
      std::unique_lock ll(s.lines->mutex);
      s.lines->ready.wait_for(ll, std::chrono::milliseconds(100),
                              [&] { return !s.lines->queue.empty() || s.lines->closed; });
      if (!s.lines->queue.empty()) {
        line = std::move(s.lines->queue.front());
        s.lines->queue.pop_front();
      } else {
        closed = s.lines->closed;
      }
    }
    if (line && (*line == "ok" || line->starts_with("error:"))) {
      remove_quietly(in);
      std::string err_text;
      {
        std::lock_guard tl(s.tail->mutex);
        drain_held(*s.tail);
        if (tail_from <= s.tail->text.size() &&
            (tail_from == s.tail->text.size() ||
             (static_cast<unsigned char>(s.tail->text[tail_from]) & 0xC0) != 0x80))
          err_text = s.tail->text.substr(tail_from);
      }
      if (auto net = network_line(err_text)) {
        remove_quietly(out);
        return give_up(network_error(*net));
      }
      if (*line == "ok") {
        auto result = read_out(out);
        remove_quietly(out);
        if (!result) return fallback("its output is missing or isn't valid");
        s.last_used = Clock::now();
        return std::move(*result);
      }
      remove_quietly(out);
      return fallback(*line);
    }
    if (!line && closed) {
      remove_quietly(in);
      remove_quietly(out);
      return fallback("it quit");
    }
    if (cancelled && cancelled()) {
      remove_quietly(in);
      remove_quietly(out);
      return give_up("cancelled");
    }
    if (Clock::now() - started > timeout) {
      remove_quietly(in);
      remove_quietly(out);
      return give_up(timed_out(timeout));
    }
  }
}

void Whisperx::warm(const fs::path& home_parent) const {
  if (vx_core::timing::serial_import()) return;
  Slot& slot = served_slot();
  std::unique_lock lock(slot.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (slot.served && slot.served->config == *this && served_alive(*slot.served)) {
    slot.served->last_used = Clock::now();
    return;
  }
  slot.served.reset();
  auto started = start_served(*this, home_parent);
  if (!started) {
    vx_core::log::emit(vx_core::log::Level::Warn, kRunTarget,
                       fmt::format("WhisperX couldn't be kept loaded: {}", started.error()));
    return;
  }
  slot.served = std::move(*started);
}

std::optional<fs::path> served_home() {
  Slot& slot = slot_state();
  std::lock_guard lock(slot.mutex);
  if (!slot.served) return std::nullopt;
  return slot.served->home;
}

bool unload_idle(Clock::time_point now) {
  Slot& slot = slot_state();
  std::unique_lock lock(slot.mutex, std::try_to_lock);
  if (!lock.owns_lock() || !slot.served) return false;
  if (now - slot.served->last_used <= std::chrono::seconds(600)) return false;
  vx_core::log::emit(vx_core::log::Level::Info, kRunTarget, "WhisperX unloaded (unused)");
  slot.served.reset();
  return true;
}

void unload_served() {
  Slot& slot = slot_state();
  std::lock_guard lock(slot.mutex);
  slot.served.reset();
}

std::vector<words::AsrWord> to_words(const WhisperxOut& out, std::uint32_t rate) {
  std::vector<words::AsrWord> result;
  auto at = [rate](double seconds) {
    const std::int64_t ms = std::llround(seconds * 1000.0);
    return static_cast<std::int64_t>(static_cast<vx_core::i128>(ms) * rate / 1000);
  };
  for (const auto& w : out.words) {
    // Times that are not finite have no sample position.
    if (!(w.start < w.end) || !std::isfinite(w.start) || !std::isfinite(w.end)) continue;
    if (words::normalize(w.text).empty()) continue;
    words::AsrWord a;
    std::tie(a.text, a.punct) = words::split_punct(w.text);
    a.start = at(w.start);
    a.end = at(w.end);
    a.confidence = w.score;
    result.push_back(std::move(a));
  }
  std::stable_sort(result.begin(), result.end(), [](const auto& x, const auto& y) {
    return std::pair(x.start, x.end) < std::pair(y.start, y.end);
  });
  return result;
}

}  // namespace vx_transcribe::whisperx
