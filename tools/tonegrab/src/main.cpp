// tonegrab: measures the conversion of a video's pictures to SDR BT.709
// ("lut") or writes one converted picture as packed 8-bit RGB ("frame").

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "output.hpp"
#include "reader.hpp"

namespace tonegrab {
namespace {

[[noreturn]] void fail(const std::string& message) {
  std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

float clamp_mean(float mean) {
  if (!(mean > 0.0f)) return 0.0f;  // negative zero and NaN too
  return mean > 1.0f ? 1.0f : mean;
}

void run_lut(Reader& reader, const std::vector<std::string>& args) {
  auto n = args.size() > 3 ? read_integer(args[3]) : std::nullopt;
  auto p = args.size() > 4 ? read_integer(args[4]) : std::nullopt;
  if (!n || !p || args.size() < 6) fail("lut: bad arguments");
  // Cells are addressed from the top-left corner and read their centre
  // half: a grid that does not fit would read outside the picture.
  if (*n < 1 || *p < 2 || *n > 4096 || *p > 65536) fail("lut: bad arguments");
  if (!reader.start(Pixels::Float)) fail("reading: " + reader.error_text());
  const std::int64_t cells = *n;
  const std::int64_t side = *p;
  std::string text =
      "LUT_3D_SIZE " + std::to_string(cells) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
  const std::int64_t lo = side / 4;
  const std::int64_t hi = (3 * side) / 4;
  std::int64_t frames = 0;
  while (auto picture = reader.next()) {
    if (cells * side > picture->width || cells * side > picture->height) {
      reader.cancel();
      fail("lut: a grid of " + std::to_string(cells) + " cells of " + std::to_string(side) +
           " pixels does not fit a " + std::to_string(picture->width) + "x" +
           std::to_string(picture->height) + " picture");
    }
    const std::size_t width = static_cast<std::size_t>(picture->width);
    for (std::int64_t j = 0; j < cells; ++j) {
      for (std::int64_t k = 0; k < cells; ++k) {
        float r = 0, g = 0, b = 0, count = 0;
        for (std::int64_t y = j * side + lo; y < j * side + hi; ++y) {
          for (std::int64_t x = k * side + lo; x < k * side + hi; ++x) {
            const float* px =
                picture->floats.data() +
                (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
            r += px[0];
            g += px[1];
            b += px[2];
            count += 1;
          }
        }
        char line[128];
        std::snprintf(
            line, sizeof line, "%.6f %.6f %.6f\n", static_cast<double>(clamp_mean(r / count)),
            static_cast<double>(clamp_mean(g / count)), static_cast<double>(clamp_mean(b / count)));
        text += line;
      }
    }
    ++frames;
  }
  if (frames != cells) {
    fail("read " + std::to_string(frames) + " of " + std::to_string(cells) +
         " frames: " + reader.error_text());
  }
  auto bytes = std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (auto why = write_whole(args[5], bytes)) fail("writing " + args[5] + ": " + *why);
}

void run_frame(Reader& reader, const std::vector<std::string>& args) {
  auto seconds = read_seconds(args[3]);
  if (!seconds) fail("frame: bad time");
  if (!reader.start(Pixels::Bytes)) fail("reading: " + reader.error_text());
  std::optional<Picture> found;
  while (auto picture = reader.next()) {
    if (*seconds <= picture->seconds + 0.0001) {
      found = std::move(picture);
      break;
    }
  }
  if (!found) fail("no frame at " + seconds_text(*seconds) + " s");
  reader.cancel();
  if (auto why = write_whole(args[4], found->bytes)) fail("writing " + args[4] + ": " + *why);
  std::printf("%d %d\n", found->width, found->height);
  std::fflush(stdout);
}

}  // namespace
}  // namespace tonegrab

int main(int argc, char** argv) {
  using tonegrab::fail;
  if (argc < 5) {
    fail("usage: tonegrab lut <grid.mov> <N> <P> <out.cube> | frame <video> <seconds> <out.rgb>");
  }
  std::vector<std::string> args(argv, argv + argc);
  // The video is opened, and its failures reported, before the command
  // word is looked at.
  auto reader = tonegrab::Reader::open(args[2]);
  if (!reader) {
    if (reader.error() == tonegrab::Reader::OpenFailure::NoPicture)
      fail("no picture in " + args[2]);
    fail("can't read " + args[2]);
  }
  if (args[1] == "lut") {
    tonegrab::run_lut(*reader, args);
  } else if (args[1] == "frame") {
    tonegrab::run_frame(*reader, args);
  } else {
    fail("unknown command " + args[1]);
  }
  return 0;
}
