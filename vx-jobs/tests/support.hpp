#pragma once
// Helpers of the job-record tests: a scratch folder, golden files, reading
// texts with their exact messages, and b3sum as the digest oracle.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "vx_core/json.hpp"
#include "vx_media/sidecar.hpp"

namespace support {

// A fresh folder for one test, removed afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
};

// A file of tests/golden.
std::string golden(std::string_view name);
// The whole file, or "(missing)".
std::string read(const std::filesystem::path& file);
void write(const std::filesystem::path& file, std::string_view text);

// The bytes of the copy that a damaged `file` was set aside as
// ("{name}.corrupt-..." beside it), or "(none)".
std::string set_aside_copy(const std::filesystem::path& file);

// The media tools placed beside the test program; fails the test when they
// are not there.
vx_media::sidecar::Sidecar media_tools();

// b3sum's digest of the bytes.
std::string b3sum(std::string_view bytes);

// Replaces the first `from` in `text`; fails the test when it is not there.
std::string with(std::string text, std::string_view from, std::string_view to);

struct Case {
  std::string text;
  std::string want;
};

template <class T>
std::string err(std::string_view text) {
  auto r = vx_core::json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

template <class T>
std::string tree_err(std::string_view text) {
  auto v = vx_core::json::parse(text);
  EXPECT_TRUE(v) << text;
  auto r = vx_core::json::from_value<T>(v ? *v : vx_core::json::Value());
  return r ? "ok" : r.error().text();
}

template <class T>
T ok(std::string_view text) {
  auto r = vx_core::json::parse_json_bytes<T>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : T{};
}

template <class T>
std::string compact(const T& v) {
  return *vx_core::json::to_json(v, vx_core::json::Layout::Compact);
}

}  // namespace support
