#include "vx_render/tone_grab.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <thread>
#include <vector>

#include "vx_core/env.hpp"
#include "vx_core/files.hpp"
#include "vx_core/spawn.hpp"
#include "vx_media/error.hpp"
#include "vx_render/tonemap.hpp"

namespace vx_render::tone_grab {
namespace fs = std::filesystem;

namespace {

constexpr int kGridN = 33;
constexpr int kGridP = 16;

std::mutex grab_registered_lock;
std::optional<fs::path> grab_registered;
std::mutex grab_measure_lock;

bool grab_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string grab_trim(std::string s) {
  const auto ws = " \t\r\n\v\f";
  s.erase(s.find_last_not_of(ws) + 1);
  s.erase(0, s.find_first_not_of(ws));
  return s;
}

std::string grab_number(double v) {
  if (v == 0) return "0.0";
  if (std::abs(v) < 0.0001) return fmt::format("{}", v);
  std::string s = fmt::format("{}", v);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string grab_row(const std::optional<tonemap::Rgb>& r) {
  if (!r) return "None";
  return fmt::format("Some([{}, {}, {}])", grab_number((*r)[0]), grab_number((*r)[1]),
                     grab_number((*r)[2]));
}

// Runs the tool with its standard error kept in `err`; stopped and reaped
// when the time limit passes or the run is cancelled.
std::expected<void, std::string> grab_run_tool(const Measurer& m,
                                               const std::vector<std::string>& args,
                                               const fs::path& err) {
  std::vector<std::string> argv{m.tool.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  using vx_core::spawn::Redirect;
  vx_core::spawn::Options options;
  options.redirects = {
      Redirect::nothing(0), Redirect::nothing(1),
      Redirect::file(2, err.string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)};
  auto started = vx_core::spawn::start(argv, options);
  if (!started)
    return std::unexpected(fmt::format("{}: {}", vx_media::error::display(m.tool),
                                       vx_media::error::system_error_text(std::error_code(
                                           started.error().value(), std::generic_category()))));
  const pid_t pid = *started;
  const auto deadline = std::chrono::steady_clock::now() + m.limit;
  int status = 0;
  std::optional<std::string> stopped;
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (!stopped && m.cancel != nullptr && m.cancel->is_cancelled()) stopped = "cancelled";
    if (!stopped && std::chrono::steady_clock::now() >= deadline)
      stopped = fmt::format("no answer within {} s", m.limit.count() / 1000.0);
    if (stopped) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return std::unexpected("the Tonegrab helper: " + *stopped);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  auto text = grab_trim(vx_core::files::read_all(err, vx_core::files::Links::refuse).value_or(""));
  if (text.empty())
    text = WIFEXITED(status) ? fmt::format("exit status {}", WEXITSTATUS(status))
                             : fmt::format("stopped by signal {}", WTERMSIG(status));
  return std::unexpected("the Tonegrab helper: " + text);
}

std::string grab_make_grid() {
  const int side = kGridN * kGridP;
  const std::size_t row_bytes = std::size_t(side) * 6;
  std::string grid;
  grid.reserve(row_bytes * side * kGridN);
  const auto level = [](int i) { return static_cast<std::uint16_t>(i * 65535 / 32); };
  std::string row(row_bytes, '\0');
  for (int f = 0; f < kGridN; ++f)
    for (int r = 0; r < kGridN; ++r) {
      for (int x = 0; x < side; ++x) {
        const std::uint16_t px[3] = {level(x / kGridP), level(r), level(f)};
        for (int c = 0; c < 3; ++c) {
          row[x * 6 + c * 2] = static_cast<char>(px[c] & 0xff);
          row[x * 6 + c * 2 + 1] = static_cast<char>(px[c] >> 8);
        }
      }
      for (int y = 0; y < kGridP; ++y) grid += row;
    }
  return grid;
}

}  // namespace

void set_bundled_helper(fs::path path) {
  std::lock_guard lock(grab_registered_lock);
  if (!grab_registered) grab_registered = std::move(path);
}

std::optional<fs::path> beside(const fs::path& executable) {
  if (!executable.has_parent_path()) return std::nullopt;
  const fs::path p = executable.parent_path() / "tonegrab";
  if (!grab_regular(p)) return std::nullopt;
  return p;
}

std::optional<fs::path> helper() {
  if (auto env = vx_core::env::var_os("VANTREL_TONEGRAB_BIN")) {
    if (grab_regular(*env)) return fs::path(*env);
    return std::nullopt;
  }
  std::lock_guard lock(grab_registered_lock);
  if (grab_registered && grab_regular(*grab_registered)) return grab_registered;
  return std::nullopt;
}

std::string sw_vers_output(std::string_view option) {
  auto ran = vx_core::spawn::collect({"sw_vers", std::string(option)}, true);
  return ran ? grab_trim(ran->out) : std::string();
}

std::string cache_name() {
  std::string key = sw_vers_output("-productVersion") + "-" + sw_vers_output("-buildVersion");
  for (auto& c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  return "apple_hlg_to_bt709_a1_33_" + key + ".cube";
}

std::expected<void, std::string> check_measured(const fs::path& table) {
  auto text = vx_core::files::read_all(table, vx_core::files::Links::refuse);
  if (!text) return std::unexpected(text.error().detail);
  const auto rows = tonemap::cube_rows(*text);
  std::optional<tonemap::Rgb> first, last;
  if (!rows.empty()) first = rows.front(), last = rows.back();
  const bool ok = rows.size() == 35937 &&
                  std::ranges::all_of(*first, [](double v) { return v < 0.05; }) &&
                  std::ranges::all_of(*last, [](double v) { return v > 0.9; }) &&
                  std::ranges::all_of(rows, [](const tonemap::Rgb& r) {
                    return std::ranges::all_of(r, [](double v) { return v >= 0 && v <= 1; });
                  });
  if (ok) return {};
  return std::unexpected(fmt::format("the measured LUT looks wrong ({} rows, black {}, white {})",
                                     rows.size(), grab_row(first), grab_row(last)));
}

std::expected<void, std::string> measure(const Measurer& m, const fs::path& work,
                                         const fs::path& cache) {
  if (m.tools == nullptr) return std::unexpected("no media tools to draw the test grid");
  const fs::path raw = work / "grid.rgb48";
  if (auto w = vx_core::files::write_atomic(raw, grab_make_grid()); !w)
    return std::unexpected(fmt::format("{}: {}", vx_media::error::display(raw), w.error().detail));
  const fs::path mov = work / "grid.mov";
  vx_media::sidecar::RunOptions o;
  o.stage = "measuring Apple's HDR \u2192 SDR";
  o.path = mov;
  o.cancel = m.cancel;
  o.timeout = std::chrono::seconds(120);
  auto run = m.tools->run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-nostdin",
       "-v",
       "error",
       "-f",
       "rawvideo",
       "-pix_fmt",
       "rgb48le",
       "-s",
       "528x528",
       "-r",
       "1",
       "-i",
       raw.string(),
       "-vf",
       "scale=out_color_matrix=bt2020:out_range=limited,format=yuv444p10le,setparams=color_"
       "primaries=bt2020:color_trc=arib-std-b67:colorspace=bt2020nc:range=tv",
       "-c:v",
       "prores_ks",
       "-profile:v",
       "4",
       "-color_primaries",
       "bt2020",
       "-color_trc",
       "arib-std-b67",
       "-colorspace",
       "bt2020nc",
       "-color_range",
       "tv",
       mov.string()},
      std::move(o));
  if (!run) return std::unexpected(run.error().message());
  const fs::path table = work / "apple.cube";
  if (auto t = grab_run_tool(m, {"lut", mov.string(), "33", "16", table.string()},
                             work / "tonegrab.err");
      !t)
    return t;
  if (auto c = check_measured(table); !c) return c;
  std::error_code ec;
  fs::rename(table, cache, ec);
  if (ec)
    return std::unexpected(fmt::format("{}: {}", vx_media::error::display(cache),
                                       vx_media::error::system_error_text(ec)));
  return {};
}

std::expected<fs::path, std::string> ensure_lut(bool pq, const Measurer& m) {
  if (pq) return std::unexpected("only HLG is measured");
  const fs::path cache = m.folder / cache_name();
  if (!check_measured(cache)) {
    // Another thread may have measured while this one waited.
    std::lock_guard lock(grab_measure_lock);
    if (!check_measured(cache)) {
      const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
      const fs::path work =
          m.folder / fmt::format("measure-{}-{}", ::getpid(), std::max<long long>(nanos, 0));
      if (::mkdir(work.c_str(), 0700) != 0)
        return std::unexpected(fmt::format(
            "{}: {}", vx_media::error::display(work),
            vx_media::error::system_error_text(std::error_code(errno, std::generic_category()))));
      auto done = measure(m, work, cache);
      std::error_code ec;
      fs::remove_all(work, ec);
      if (!done) return std::unexpected(done.error());
    }
  }
  return cache;
}

std::expected<fs::path, std::string> ensure_lut(bool pq) {
  if (pq) return std::unexpected("only HLG is measured");
  auto tool = helper();
  if (!tool) return std::unexpected("the Tonegrab helper isn't built");
  auto folder = tonemap::lut_folder();
  if (!folder)
    return std::unexpected(
        fmt::format("{}: {}", "vantrel-luts", vx_media::error::system_error_text(folder.error())));
  auto tools = vx_media::sidecar::Sidecar::locate();
  if (!tools) return std::unexpected(tools.error().message());
  return ensure_lut(pq, Measurer{*tool, *folder, &*tools, std::chrono::seconds(120), nullptr});
}

}  // namespace vx_render::tone_grab
