#include <charconv>
#include <cstdint>

#include "vx_core/background.hpp"

namespace vx_core::background {
namespace {

// A "-threads" value kept as written: an unsigned decimal 1 or 2, with an
// optional leading plus sign ("+2", "02").
bool keeps_thread_value(std::string_view v) {
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return false;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() && (n == 1 || n == 2);
}

}  // namespace

std::vector<std::string> limit_ffmpeg_threads(std::vector<std::string> args) {
  if (!is_background() || args.empty()) return args;

  std::vector<std::string> out{"-filter_threads", "2", "-filter_complex_threads", "2"};
  out.reserve(args.size() + 10);
  bool input_threads_given = false;  // a "-threads" waits for the next input
  bool input_seen = false;
  bool output_threads_given = false;  // a "-threads" followed the last input
  const std::size_t n = args.size();
  for (std::size_t j = 0; j < n;) {
    const std::string& a = args[j];
    const bool has_next = j + 1 < n;
    if (a == "-filter_threads" || a == "-filter_complex_threads") {
      j += 2;
    } else if (a == "-threads" && has_next) {
      out.push_back("-threads");
      out.push_back(keeps_thread_value(args[j + 1]) ? std::move(args[j + 1]) : "2");
      (input_seen ? output_threads_given : input_threads_given) = true;
      j += 2;
    } else if (a == "-i" && has_next) {
      if (!input_threads_given) {
        out.push_back("-threads");
        out.push_back("2");
      }
      out.push_back("-i");
      out.push_back(std::move(args[j + 1]));
      input_seen = true;
      input_threads_given = false;
      output_threads_given = false;
      j += 2;
    } else {
      if (!has_next && input_seen && !output_threads_given) {
        out.push_back("-threads");
        out.push_back("2");
      }
      out.push_back(std::move(args[j]));
      j += 1;
    }
  }
  return out;
}

Command command(std::string program, std::vector<std::string> args) {
  return Command{std::move(program), limit_ffmpeg_threads(std::move(args))};
}

}  // namespace vx_core::background
