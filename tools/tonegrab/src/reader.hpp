#pragma once
// Pictures of a video's first picture track, decoded by an ffmpeg child and
// converted to BT.709 primaries, transfer function and matrix, each with its
// presentation time from the stream. HDR pictures (PQ, HLG) are tone-mapped
// on the way; SDR ones are only converted.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "child.hpp"

namespace tonegrab {

// Float: red, green, blue floats a pixel (the measuring conversion);
// Bytes: red, green, blue bytes a pixel.
enum class Pixels { Float, Bytes };

struct Picture {
  int width = 0;
  int height = 0;
  double seconds = 0;  // NaN when the stream gave the picture no time
  std::vector<float> floats;
  std::vector<unsigned char> bytes;
};

// What the probe reports of the picture track.
struct Track {
  int width = 0;
  int height = 0;
  std::string primaries;
  std::string transfer;
  std::string matrix;
  std::string range;
};

// The filter chain that turns the track's pictures into `pixels`.
std::string conversion_chain(const Track& track, Pixels pixels);

class Reader {
 public:
  enum class OpenFailure { NoPicture, CannotRead };
  static std::expected<Reader, OpenFailure> open(const std::string& video);

  // Starts decoding; false when the decoder could not be started.
  bool start(Pixels pixels);
  // The next picture; none at the end of the track or after a failure.
  std::optional<Picture> next();
  // Stops decoding early.
  void cancel();
  // Why reading stopped: "no error", or the decoder's own words.
  std::string error_text() const;

 private:
  Reader(std::string video, Track track) : video_(std::move(video)), track_(std::move(track)) {}
  void take_lines();
  void end();

  std::string video_;
  Track track_;
  Pixels pixels_ = Pixels::Bytes;
  std::optional<Child> child_;
  std::string err_;
  std::size_t parsed_ = 0;
  std::vector<double> times_;
  std::size_t delivered_ = 0;
  std::string failure_;
  bool ended_ = false;
};

}  // namespace tonegrab
