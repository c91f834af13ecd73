#pragma once
// A fresh folder per test, the golden files kept beside the tests, and
// reading and writing records in one line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "vx_core/json.hpp"
#include "vx_test/source_dir.hpp"

namespace job_files {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VX_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = root / ("vantrel-jobs-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                   "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
};

inline void put(const fs::path& p, std::string_view text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of tests/golden/<name>.
inline std::string golden(std::string_view name) {
  return get(vx_test::source_dir() / "golden" / name);
}

// "ok", or the error of reading `text` as a T, with its position.
template <class T>
std::string read_error(std::string_view text) {
  auto r = vx_core::json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

template <class T>
std::string compact(const T& v) {
  return *vx_core::json::to_json(v, vx_core::json::Layout::Compact);
}

}  // namespace job_files
