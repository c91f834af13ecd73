#pragma once
// The folder of the test program's own sources, where its committed fixtures
// live. Defined per test program by the build.

#include <filesystem>

namespace vx_test {
std::filesystem::path source_dir();
}  // namespace vx_test
