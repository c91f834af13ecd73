#pragma once
// Fixtures that take seconds to make (spoken recordings, encoded videos,
// analysed job folders), made once for a build of a test program and read by
// every test process it runs. Each test runs as a process of its own, so a
// fixture kept in memory would be made again for every test; this one is kept
// in the build's test folder instead.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vx_test {

// The folder holding what `make` wrote into the folder it was given. The first
// process that asks makes it while any other waits for it; later processes,
// and later runs of the same build of the program, find it made. A new build
// of the program makes it afresh, since what the fixture holds may come from
// the code under test. `make` says whether it succeeded; none when it did not,
// and the next process that asks tries again.
//
// Readers must not change the folder: a test that writes beside a fixture
// copies it into a folder of its own first.
std::optional<std::filesystem::path> made_once(
    std::string_view name, const std::function<bool(const std::filesystem::path&)>& make);

}  // namespace vx_test
