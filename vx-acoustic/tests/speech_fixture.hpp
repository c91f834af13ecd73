#pragma once
// Shared helpers of the acoustic tests: temporary folders, running the
// system's ffmpeg, espeak-ng and sox, real read speech from
// pocketsphinx-testdata, and a made-up recording whose pauses, breath and
// click sit at known places.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx_acoustic::testing {

// A fresh folder, removed with everything in it when the object ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs a program with its output discarded; returns its exit status.
int run_program(const std::vector<std::string>& argv);
// Runs a program and fails the test when it does not succeed.
void must_run(const std::vector<std::string>& argv);

// Any audio file as mono 32-bit floats at `rate`, decoded by ffmpeg.
std::vector<float> decode(const std::filesystem::path& file, std::uint32_t rate);
// The samples of a 16-bit mono PCM WAV file (what espeak-ng writes, at its
// own rate), read directly: no resampling, no ffmpeg run.
std::vector<float> read_pcm16(const std::filesystem::path& wav);
// Mono floats at `rate` to a WAV file.
void write_wav(const std::filesystem::path& file, const std::vector<float>& samples,
               std::uint32_t rate);

// The read-speech recordings (LibriVox, 16 kHz) of pocketsphinx-testdata.
std::vector<std::filesystem::path> librivox();

// A stretch of the clip, in samples at its rate.
struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// Spoken sentences (espeak-ng), a breath (band-limited pink noise from sox)
// and a click (a 4 ms noise burst) separated by pauses, over a faint noise
// floor, at 48 kHz.
//
// The short clip has the same parts in the same order, with shorter
// sentences and pauses still over a second: about half as long, for tests
// that render the whole of it and care only about its parts. The tiny one
// is two short sentences a pause apart, without the breath and the click:
// the least that still plans as two kept stretches.
enum class Length { Full, Short, Tiny };
struct Clip {
  std::uint32_t rate = 48000;
  std::vector<float> samples;
  std::vector<Span> speech;
  Span breath;
  Span click;
  std::vector<Span> pauses;  // the silences longer than a second
};
Clip make_clip(const std::filesystem::path& dir, Length length = Length::Full);

// The clip as a video: a plain grey picture and AAC audio at 128 kbit/s,
// made through a WAV file in `work`.
void write_talking_video(const std::filesystem::path& video, const Clip& clip,
                         const std::filesystem::path& work);

// A name for the clip of each length, for the files and folders made of it.
std::string talk_name(Length length);

// A folder holding the clip, its talking video "talk.mp4" and the WAV file
// "talk.wav" it was made from, made once per build of the test program and
// shared by its test processes (see vx_test::made_once); none when it could
// not be made. Tests read it or copy from it, never write into it.
std::optional<std::filesystem::path> shared_talk_folder(Length length = Length::Full);
// The clip of that folder, or of a copy of it.
Clip read_talk_clip(const std::filesystem::path& dir);

}  // namespace vx_acoustic::testing
