#pragma once
// Helpers of the record tests of every component: value trees from text,
// reading outcomes as texts, golden files (in the "golden" folder beside the
// calling test) and temporary folders.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "vx_core/json.hpp"
#include "vx_test/source_dir.hpp"

namespace recs {

inline vx_core::json::Value tree(std::string_view text) {
  auto v = vx_core::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : vx_core::json::Value();
}

// "ok", or the reader's message.
template <class T>
std::string err(std::string_view text) {
  auto r = vx_core::json::from_value<T>(tree(text));
  return r ? "ok" : r.error().message;
}

// A text that fails to read with `from_text` (the message and its position)
// and, read from its value tree, with `from_value` ("ok" when the tree reads).
template <class T>
void expect_refused(std::string_view text, std::string_view from_text,
                    std::string_view from_value) {
  auto read = vx_core::json::parse_json_bytes<T>(text);
  ASSERT_FALSE(read) << text;
  EXPECT_EQ(read.error().text(), from_text) << text;
  EXPECT_EQ(err<T>(text), from_value) << text;
}

template <class T>
T ok(std::string_view text) {
  auto r = vx_core::json::from_value<T>(tree(text));
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : T{};
}

template <class T>
std::string compact(const T& v) {
  auto t = vx_core::json::to_json(v, vx_core::record::Layout::Compact);
  EXPECT_TRUE(t);
  return t ? *t : "";
}

// The value tree of a record, written compactly (keys in byte order).
template <class T>
std::string tree_text(const T& v) {
  auto t = vx_core::json::to_value(v);
  EXPECT_TRUE(t);
  return t ? vx_core::json::write(*t, vx_core::record::Layout::Compact) : "";
}

// "= {compact text written back}", or the reading error with its position;
// the value-tree reader must agree (the same record, or the same message),
// except for faults a value tree cannot hold: text left over after the
// value, a key given twice.
template <class T>
std::string outcome(std::string_view text) {
  auto from_text = vx_core::json::parse_json_bytes<T>(text);
  auto from_value = vx_core::json::from_value<T>(tree(text));
  if (from_text) {
    EXPECT_TRUE(from_value && *from_value == *from_text) << text;
    return "= " + compact(*from_text);
  }
  const std::string& m = from_text.error().message;
  if (!m.starts_with("trailing") && !m.starts_with("duplicate field")) {
    if (from_value)
      ADD_FAILURE() << "the value tree reads what the text refuses: " << text;
    else
      EXPECT_EQ(from_value.error().message, from_text.error().message) << text;
  }
  return from_text.error().text();
}

// One row of a reading table: the reader (`&outcome<T>`), the text and what
// `outcome` gives for it.
struct Outcome {
  std::string (*read)(std::string_view);
  std::string text;
  std::string want;
};
inline void expect_outcomes(std::initializer_list<Outcome> rows) {
  for (const auto& r : rows) EXPECT_EQ(r.read(r.text), r.want) << r.text;
}

inline std::filesystem::path golden(std::string_view name) {
  return vx_test::source_dir() / "golden" / name;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A fresh folder for one test, removed at the end.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> n{0};
    const char* base = std::getenv("VX_TEST_TMP");
    path_ = std::filesystem::path(base ? base : "/tmp") /
            ("vantrel-app-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace recs
