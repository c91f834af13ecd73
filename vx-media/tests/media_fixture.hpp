#pragma once
// Shared helpers of the media tests: temporary folders, test media made with
// the system's ffmpeg, and fake tool scripts.

#include <filesystem>
#include <string>
#include <vector>

#include "vx_media/sidecar.hpp"

namespace vx_media::testing {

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

// The system's tools, handed over explicitly.
sidecar::Sidecar system_tools();

// Runs a program to its end with output discarded; returns its exit code.
int run_program(const std::vector<std::string>& argv);

// Makes a media file with ffmpeg from the given arguments (output last);
// fails the test when ffmpeg fails.
std::filesystem::path make_media(const std::filesystem::path& out, std::vector<std::string> args);

// A silent, lossless H.264 picture from a lavfi source, one keyframe every
// 30 frames and tagged BT.709 limited range, so that renders of it can be
// compared frame by frame.
std::filesystem::path make_lossless_picture(const std::filesystem::path& out,
                                            const std::string& lavfi_source);

// Writes an executable /bin/sh script; returns its path.
std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body);

// A Sidecar whose ffmpeg and ffprobe are both the given script.
sidecar::Sidecar fake_tools(const std::filesystem::path& script);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vx_media::testing
