#include "vx_vision/person.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "vx_core/background.hpp"
#include "vx_core/spawn.hpp"

namespace vx_vision::cutout {

namespace {

VisionError cut_out_error(std::string message) {
  return VisionError(VisionError::Failed{"cut-out", std::move(message)});
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string system_message(int e) {
  return std::strerror(e);
}

// A helper that stops reading must fail a write, not end the program.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      ::signal(SIGPIPE, SIG_IGN);
  });
}

// Reads exactly `size` bytes; the count read before an end or an error.
std::size_t read_exactly(int fd, std::uint8_t* into, std::size_t size, int& error) {
  std::size_t got = 0;
  error = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return got;
    }
    if (n == 0) return got;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::optional<UnitRect> rect_at(const std::uint8_t* bytes) {
  float v[4];
  for (int k = 0; k < 4; ++k) {
    std::uint32_t bits = 0;
    for (int b = 3; b >= 0; --b) bits = bits << 8 | bytes[k * 4 + b];
    v[k] = std::bit_cast<float>(bits);
  }
  if (!(v[2] > 0)) return std::nullopt;
  return UnitRect{v[0], v[1], v[2], v[3]};
}

}  // namespace

struct PersonRun::State {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::function<bool()> cancelled;
  MaskSink sink;
  std::optional<Slots> slot;
  pid_t pid = -1;
  std::optional<vx_core::background::Adopted> adopted;
  int in = -1;
  int out = -1;
  std::jthread reader;
  std::mutex lock;
  std::optional<std::string> failure;  // the first one wins
  std::uint64_t delivered = 0;
  std::uint64_t sent = 0;
  bool finished = false;

  void fail(std::string message) {
    std::lock_guard guard(lock);
    if (!failure) failure = std::move(message);
  }

  void read_masks() {
    const std::size_t size = static_cast<std::size_t>(width * height);
    for (;;) {
      std::uint8_t header[32];
      int error = 0;
      const std::size_t got = read_exactly(out, header, sizeof header, error);
      if (got == 0 && error == 0) return;  // the helper's answers ended
      CutoutFrame frame;
      if (got == sizeof header) {
        frame.mask.resize(size);
        if (read_exactly(out, frame.mask.data(), size, error) == size) {
          frame.face = rect_at(header);
          frame.second_box = rect_at(header + 16);
          std::uint64_t index = 0;
          {
            std::lock_guard guard(lock);
            index = delivered;
          }
          if (auto taken = sink(index, std::move(frame)); !taken) {
            fail(taken.error());
            // Nobody reads its answers any more: stop it before it blocks.
            ::kill(pid, SIGKILL);
            return;
          }
          std::lock_guard guard(lock);
          ++delivered;
          continue;
        }
      }
      fail("reading the Vision helper: " +
           (error ? system_message(error) : std::string("its output ended early")));
      return;
    }
  }

  std::expected<std::uint64_t, VisionError> end(bool stop) {
    if (finished) return std::unexpected(cut_out_error("the run has ended"));
    finished = true;
    close_fd(in);
    if (stop && pid > 0) ::kill(pid, SIGKILL);
    if (reader.joinable()) reader.join();
    close_fd(out);
    int status = 0;
    if (pid > 0)
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    adopted.reset();
    pid = -1;
    slot.reset();
    std::lock_guard guard(lock);
    if (failure) {
      if (*failure == "cancelled") return std::unexpected(VisionError(VisionError::Cancelled{}));
      return std::unexpected(cut_out_error(*failure));
    }
    if (delivered != sent)
      return std::unexpected(cut_out_error(std::to_string(sent) + " frames decoded but " +
                                           std::to_string(delivered) + " cut out"));
    return delivered;
  }
};

std::expected<std::unique_ptr<PersonRun>, VisionError> PersonRun::start(
    std::uint64_t width, std::uint64_t height, std::string_view quality,
    const std::function<bool()>& cancelled, MaskSink sink) {
  return start_mode({"--person", std::to_string(width), std::to_string(height),
                     std::string(quality)},
                    width, height, cancelled, std::move(sink));
}

std::expected<std::unique_ptr<PersonRun>, VisionError> PersonRun::start_cutout(
    std::uint64_t width, std::uint64_t height, const std::function<bool()>& cancelled,
    MaskSink sink) {
  return start_mode({"--cutout", std::to_string(width), std::to_string(height)}, width, height,
                    cancelled, std::move(sink));
}

std::expected<std::unique_ptr<PersonRun>, VisionError> PersonRun::start_mode(
    std::vector<std::string> mode, std::uint64_t width, std::uint64_t height,
    const std::function<bool()>& cancelled, MaskSink sink) {
  auto program = helper_program();
  if (!program)
    return std::unexpected(VisionError(
        VisionError::Unavailable{"the Vision helper isn't available on this computer"}));
  auto state = std::make_unique<State>();
  state->width = width;
  state->height = height;
  state->cancelled = cancelled;
  state->sink = std::move(sink);
  auto slot = take_slots(1, cancelled);
  if (!slot) return std::unexpected(cut_out_error("cancelled"));
  state->slot.emplace(std::move(*slot));
  ignore_broken_pipes();

  int pin[2] = {-1, -1}, pout[2] = {-1, -1};
  if (::pipe2(pin, O_CLOEXEC) != 0 || ::pipe2(pout, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int* fd : {&pin[0], &pin[1], &pout[0], &pout[1]}) close_fd(*fd);
    return std::unexpected(cut_out_error("starting the Vision helper: " + system_message(e)));
  }
  using vx_core::spawn::Redirect;
  vx_core::spawn::Options options;
  options.redirects = {Redirect::descriptor(0, pin[0]), Redirect::descriptor(1, pout[1]),
                       Redirect::nothing(2)};
  std::vector<std::string> args = {program->string()};
  args.insert(args.end(), mode.begin(), mode.end());
  auto started = vx_core::spawn::start(args, options);
  close_fd(pin[0]);
  close_fd(pout[1]);
  if (!started) {
    close_fd(pin[1]);
    close_fd(pout[0]);
    return std::unexpected(
        cut_out_error("starting the Vision helper: " + system_message(started.error().value())));
  }
  state->pid = *started;
  state->adopted = vx_core::background::adopt(static_cast<std::uint32_t>(*started));
  state->in = pin[1];
  state->out = pout[0];
  State* raw = state.get();
  state->reader = std::jthread([raw] { raw->read_masks(); });
  return std::unique_ptr<PersonRun>(new PersonRun(std::move(state)));
}

PersonRun::PersonRun(std::unique_ptr<State> state) : state_(std::move(state)) {}

PersonRun::~PersonRun() {
  if (state_ && !state_->finished) (void)state_->end(true);
}

std::expected<void, VisionError> PersonRun::send(std::string_view frame) {
  State& s = *state_;
  if (s.cancelled && s.cancelled()) {
    s.fail("cancelled");
    auto ended = s.end(true);
    return std::unexpected(ended ? VisionError(VisionError::Cancelled{}) : ended.error());
  }
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::write(s.in, frame.data() + done, frame.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      s.fail("writing a frame to the Vision helper: " + system_message(errno));
      auto ended = s.end(true);
      return std::unexpected(ended ? cut_out_error("a Vision helper stopped") : ended.error());
    }
    done += static_cast<std::size_t>(n);
  }
  ++s.sent;
  return {};
}

std::expected<std::uint64_t, VisionError> PersonRun::finish() {
  return state_->end(false);
}

}  // namespace vx_vision::cutout
