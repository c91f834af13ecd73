#pragma once
// A stand-in vision helper shared by the cut-out tests.

#include <filesystem>
#include <fstream>

namespace vision_stand_in {

// The helper in cut-out mode: the square [60, 100) × [25, 65) is the
// speaker with a face box over its top; every run is counted in a file
// beside it.
inline constexpr const char* kStandIn = R"(#!/usr/bin/env python3
import struct, sys, os
if sys.argv[1] != "--cutout" or len(sys.argv) != 4:
    sys.exit(2)
with open(os.path.join(os.path.dirname(sys.argv[0]), "runs"), "a") as f:
    f.write("run\n")
w, h = int(sys.argv[2]), int(sys.argv[3])
mask = bytearray(w * h)
for y in range(25, 65):
    for x in range(60, 100):
        mask[y * w + x] = 255
head = struct.pack("<8f", 0.25, 0.1, 0.5, 0.3, 0, 0, 0, 0)
while True:
    frame = sys.stdin.buffer.read(w * h * 4)
    if len(frame) < w * h * 4:
        break
    sys.stdout.buffer.write(head + bytes(mask))
    sys.stdout.buffer.flush()
)";

// The stand-in written as "vision-helper" into `dir`, ready to run.
inline std::filesystem::path install(const std::filesystem::path& dir) {
  const std::filesystem::path h = dir / "vision-helper";
  std::filesystem::create_directories(dir);
  std::ofstream(h) << kStandIn;
  std::filesystem::permissions(h, std::filesystem::perms::owner_all);
  return h;
}

}  // namespace vision_stand_in
