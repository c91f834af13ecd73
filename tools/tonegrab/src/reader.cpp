#include "reader.hpp"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

namespace tonegrab {
namespace {

// The media tools are looked for beside this program first, as the
// application keeps them, then on the search path.
std::string tool_path(const char* name) {
  std::array<char, 4096> self{};
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n > 0) {
    std::filesystem::path beside =
        std::filesystem::path(std::string(self.data(), static_cast<std::size_t>(n))).parent_path() /
        name;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return name;
}

// A probe value zscale understands, or the BT.709 stand-in for a track that
// does not say (as players assume for untagged HD video).
std::string known_or(std::string_view value, std::initializer_list<std::string_view> known,
                     std::string_view fallback) {
  for (std::string_view k : known) {
    if (k == value) return std::string(value);
  }
  return std::string(fallback);
}

std::string after(std::string_view text, std::string_view key) {
  std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(at + key.size()));
}

}  // namespace

std::string conversion_chain(const Track& track, Pixels pixels) {
  std::string primaries = known_or(track.primaries,
                                   {"bt709", "bt470m", "bt470bg", "smpte170m", "smpte240m", "film",
                                    "bt2020", "smpte428", "smpte431", "smpte432", "jedec-p22"},
                                   "bt709");
  std::string transfer =
      known_or(track.transfer,
               {"bt709", "bt470m", "bt470bg", "smpte170m", "smpte240m", "linear", "iec61966-2-1",
                "iec61966-2-4", "bt2020-10", "bt2020-12", "smpte2084", "arib-std-b67"},
               "bt709");
  std::string matrix = known_or(
      track.matrix, {"bt709", "fcc", "bt470bg", "smpte170m", "bt2020nc", "bt2020c"}, "bt709");
  std::string range = track.range == "pc" ? "full" : "limited";
  std::string in = "pin=" + primaries + ":tin=" + transfer + ":min=" + matrix + ":rin=" + range;
  std::string format = pixels == Pixels::Float ? "gbrpf32le" : "rgb24";
  std::string chain;
  if (transfer == "smpte2084" || transfer == "arib-std-b67") {
    chain = "zscale=" + in +
            ":t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
            "zscale=t=bt709:m=bt709:r=full";
  } else {
    chain = "zscale=" + in + ":p=bt709:t=bt709:m=bt709:r=full";
  }
  return chain + ",format=" + format + ",showinfo";
}

std::expected<Reader, Reader::OpenFailure> Reader::open(const std::string& video) {
  auto probe =
      Child::start({tool_path("ffprobe"), "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=width,height,color_primaries,color_transfer,color_space,"
                    "color_range",
                    "-of", "default=noprint_wrappers=1", "--", video});
  if (!probe) return std::unexpected(OpenFailure::CannotRead);
  std::vector<unsigned char> out;
  std::string err;
  probe->read_out(out, std::numeric_limits<std::size_t>::max(), err);
  if (probe->finish(err) != 0) return std::unexpected(OpenFailure::NoPicture);
  Track track;
  std::string_view text(reinterpret_cast<const char*>(out.data()), out.size());
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string value(line.substr(eq + 1));
    if (key == "width") track.width = std::atoi(value.c_str());
    if (key == "height") track.height = std::atoi(value.c_str());
    if (key == "color_primaries") track.primaries = value;
    if (key == "color_transfer") track.transfer = value;
    if (key == "color_space") track.matrix = value;
    if (key == "color_range") track.range = value;
  }
  if (track.width <= 0 || track.height <= 0) return std::unexpected(OpenFailure::NoPicture);
  return Reader(video, std::move(track));
}

bool Reader::start(Pixels pixels) {
  pixels_ = pixels;
  // Every decoded picture comes out once, in order, unrotated, at its own
  // size: no frame-rate conversion drops or repeats one.
  child_ = Child::start({tool_path("ffmpeg"),
                         "-nostdin",
                         "-hide_banner",
                         "-nostats",
                         "-loglevel",
                         "level+info",
                         "-noautorotate",
                         "-i",
                         video_,
                         "-map",
                         "0:v:0",
                         "-an",
                         "-sn",
                         "-dn",
                         "-fps_mode",
                         "passthrough",
                         "-vf",
                         conversion_chain(track_, pixels),
                         "-f",
                         "rawvideo",
                         "-"});
  if (!child_) {
    failure_ = "ffmpeg could not be started";
    ended_ = true;
    return false;
  }
  return true;
}

void Reader::take_lines() {
  for (;;) {
    std::size_t end = err_.find('\n', parsed_);
    if (end == std::string::npos) return;
    std::string_view line(err_.data() + parsed_, end - parsed_);
    parsed_ = end + 1;
    if (line.find("[info] n:") != std::string_view::npos &&
        line.find("pts_time:") != std::string_view::npos) {
      std::string value = after(line, "pts_time:");
      char* stop = nullptr;
      double t = std::strtod(value.c_str(), &stop);
      times_.push_back(stop == value.c_str() ? std::nan("") : t);
    } else if (line.find("[error] ") != std::string_view::npos) {
      failure_ = after(line, "[error] ");
    } else if (line.find("[fatal] ") != std::string_view::npos) {
      failure_ = after(line, "[fatal] ");
    }
  }
}

void Reader::end() {
  if (ended_) return;
  ended_ = true;
  if (!child_) return;
  int status = child_->finish(err_);
  take_lines();
  if (status != 0 && failure_.empty())
    failure_ = "ffmpeg ended with status " + std::to_string(status);
}

std::optional<Picture> Reader::next() {
  if (ended_ || !child_) return std::nullopt;
  std::size_t pixels =
      static_cast<std::size_t>(track_.width) * static_cast<std::size_t>(track_.height);
  std::size_t want = pixels * 3 * (pixels_ == Pixels::Float ? sizeof(float) : 1);
  std::vector<unsigned char> raw;
  raw.reserve(want);
  if (!child_->read_out(raw, want, err_)) {
    end();
    return std::nullopt;
  }
  take_lines();
  // The filter reports a picture before handing it on, so its time is
  // already written, or on its way, once the picture has been read.
  while (times_.size() <= delivered_ && child_->read_err(err_)) take_lines();
  Picture picture;
  picture.width = track_.width;
  picture.height = track_.height;
  picture.seconds = delivered_ < times_.size() ? times_[delivered_] : std::nan("");
  ++delivered_;
  if (pixels_ == Pixels::Bytes) {
    picture.bytes = std::move(raw);
    return picture;
  }
  // Planar green, blue, red into red, green, blue a pixel.
  std::vector<float> planes(pixels * 3);
  std::memcpy(planes.data(), raw.data(), want);
  picture.floats.resize(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    picture.floats[i * 3] = planes[2 * pixels + i];
    picture.floats[i * 3 + 1] = planes[i];
    picture.floats[i * 3 + 2] = planes[pixels + i];
  }
  return picture;
}

void Reader::cancel() {
  if (child_) child_->cancel();
  ended_ = true;
}

std::string Reader::error_text() const {
  return failure_.empty() ? "no error" : "error(" + failure_ + ")";
}

}  // namespace tonegrab
