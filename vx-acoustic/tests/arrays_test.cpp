// Array files in their exact binary form, on a real disk.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "speech_fixture.hpp"
#include "vx_acoustic/arrays.hpp"

namespace arrays_test {

using namespace vx_acoustic;
using namespace vx_acoustic::arrays;
namespace fs = std::filesystem;

template <class T>
void poke(std::string& bytes, std::size_t at, T v) {
  std::memcpy(bytes.data() + at, &v, sizeof v);
}
template <class T>
T peek(const std::string& bytes, std::size_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void put(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ArrayFile stereo() {
  return {{-1.5f, 2.0f, 0.25f, -0.0f, 3.0f, 1e-30f}, 48000, 2, {48000 * 512, 16000}};
}

TEST(ArrayFile, LayoutIsTheHeaderThenFrameMajorValues) {
  auto a = stereo();
  EXPECT_EQ(count(a), 3u);
  auto bytes = to_bytes(a);
  ASSERT_EQ(bytes.size(), 40u + 6 * 4);
  EXPECT_EQ(bytes.substr(0, 8), std::string("VXF32\0v1", 8));
  EXPECT_EQ(peek<std::uint32_t>(bytes, 8), 48000u);
  EXPECT_EQ(peek<std::uint32_t>(bytes, 12), 2u);
  EXPECT_EQ(peek<std::int64_t>(bytes, 16), 48000 * 512);  // kept unreduced
  EXPECT_EQ(peek<std::int64_t>(bytes, 24), 16000);
  EXPECT_EQ(peek<std::uint64_t>(bytes, 32), 3u);
  EXPECT_EQ(peek<float>(bytes, 40 + 2 * 4), 0.25f);  // frame 1, channel 0

  // From an unaligned image.
  std::string shifted = "x" + bytes;
  auto back = from_bytes(std::string_view(shifted).substr(1), "a.vxf");
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->values, a.values);
  EXPECT_EQ(back->period, a.period);
  EXPECT_EQ(to_bytes(*back), bytes);
}

TEST(ArrayFile, EmptySeriesIsAFortyByteFile) {
  vx_acoustic::testing::TempDir dir;
  ArrayFile empty{{}, 16000, 1, {1, 1}};
  ASSERT_TRUE(write(empty, dir / "e.vxf"));
  EXPECT_EQ(fs::file_size(dir / "e.vxf"), 40u);
  auto back = read(dir / "e.vxf");
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->values.empty());
  EXPECT_EQ(count(*back), 0u);
}

TEST(ArrayFile, DefectiveImagesAreRejectedInOrder) {
  const std::string good = to_bytes(stereo());
  struct Case {
    const char* name;
    std::string bytes;
    const char* msg;  // null: accepted
  };
  std::vector<Case> cases;
  cases.push_back({"39 bytes", good.substr(0, 39), "missing VXF32 header"});
  for (std::size_t i = 0; i < 8; ++i) {
    auto b = good;
    b[i] = static_cast<char>(b[i] ^ 0x20);
    cases.push_back({"tag byte", b, "missing VXF32 header"});
  }
  auto zero_channels = good;
  poke<std::uint32_t>(zero_channels, 12, 0);
  cases.push_back({"zero channels", zero_channels, "zero channels or period denominator"});
  auto zero_den = good;
  poke<std::int64_t>(zero_den, 24, 0);
  cases.push_back({"zero denominator", zero_den, "zero channels or period denominator"});
  auto negative_den = good;
  poke<std::int64_t>(negative_den, 24, -16000);
  cases.push_back({"negative denominator", negative_den, nullptr});
  auto huge = good;
  poke<std::uint64_t>(huge, 32, std::uint64_t{1} << 61);  // × 2 channels = 2^62
  cases.push_back({"2^62 values", huge, "size overflow"});
  auto wraps = good;
  poke<std::uint64_t>(wraps, 32, ~std::uint64_t{0});
  cases.push_back({"product overflows", wraps, "size overflow"});
  cases.push_back(
      {"one byte short", good.substr(0, good.size() - 1), "length does not match header count"});
  cases.push_back({"one byte long", good + "x", "length does not match header count"});

  for (const auto& c : cases) {
    auto r = from_bytes(c.bytes, "/j/rms.vxf");
    if (!c.msg) {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(r->period.den, -16000);
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(),
              std::string("[acoustic] /j/rms.vxf: invalid array file: ") + c.msg)
        << c.name;
  }
}

TEST(ArrayFile, ReadRateLooksOnlyAtTheHeader) {
  vx_acoustic::testing::TempDir dir;
  auto bytes = to_bytes(stereo());
  put(dir / "cut.vxf", bytes.substr(0, 44));  // body truncated
  auto rate = read_rate(dir / "cut.vxf");
  ASSERT_TRUE(rate);
  EXPECT_EQ(*rate, 48000u);
  EXPECT_FALSE(read(dir / "cut.vxf"));

  put(dir / "short.vxf", bytes.substr(0, 39));
  auto short_file = read_rate(dir / "short.vxf");
  ASSERT_FALSE(short_file);
  auto* io = short_file.error().get_if<AcousticError::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "reading array header");

  auto bad_tag = bytes;
  bad_tag[5] = '1';
  put(dir / "tag.vxf", bad_tag);
  ASSERT_FALSE(read_rate(dir / "tag.vxf"));
  EXPECT_TRUE(read_rate(dir / "tag.vxf").error().is<AcousticError::BadArray>());

  auto missing = read(dir / "none.vxf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().get_if<AcousticError::Io>()->what, "reading array file");
  EXPECT_EQ(read_rate(dir / "none.vxf").error().get_if<AcousticError::Io>()->what,
            "reading array header");
}

TEST(ArrayFile, AtomicWriterReplacesWholeAndLeavesNothingBehind) {
  vx_acoustic::testing::TempDir dir;
  ASSERT_TRUE(write_atomic(dir / "a.json", "first"));
  ASSERT_TRUE(write_atomic(dir / "a.json", "second"));
  EXPECT_EQ(slurp(dir / "a.json"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  auto missing = write_atomic(dir / "nope" / "a.vxf", "x");
  ASSERT_FALSE(missing);
  auto* io = missing.error().get_if<AcousticError::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "creating .part file");
  EXPECT_EQ(io->path, dir / "nope" / "a.vxf");  // the final path, never the temporary one
  EXPECT_FALSE(fs::exists(dir / "nope"));
}

TEST(AcousticError, MessagesAndDebugForms) {
  struct Case {
    AcousticError e;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {AcousticError::Model{"/m/v.onnx", "file not found"},
       "[acoustic] /m/v.onnx: Silero VAD model not usable: file not found. Run `python3 "
       "scripts/fetch_models.py` to fetch and verify it.",
       "Model { path: \"/m/v.onnx\", msg: \"file not found\" }"},
      {AcousticError::Inference{"/m/v.onnx", 7, "boom"},
       "[acoustic] /m/v.onnx: VAD inference failed at frame 7: boom",
       "Inference { path: \"/m/v.onnx\", frame: 7, msg: \"boom\" }"},
      {AcousticError::Io{"/j/a.vxf", "reading array file", "No such file"},
       "[acoustic] /j/a.vxf: reading array file: No such file",
       "Io { path: \"/j/a.vxf\", what: \"reading array file\", source: \"No such file\" }"},
      {AcousticError::Invalid{"odd"}, "[acoustic] odd", "Invalid(\"odd\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.message(), c.message);
    EXPECT_EQ(c.e.debug_form(), c.debug);
  }
}

}  // namespace arrays_test
