#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/probe.hpp"

namespace hash_test {

using vx_media::probe::hash_file;

TEST(HashFile, SizeAndDigestMatchTheReferenceTool) {
  vx_media::testing::TempDir dir;
  vx_media::testing::write_file(dir / "empty", "");
  auto empty = hash_file(dir / "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, 0u);
  EXPECT_EQ(empty->blake3, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");

  // Larger than one read buffer, compared with b3sum's answer.
  std::string big(3 * (1 << 20) + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  vx_media::testing::write_file(dir / "big", big);
  ASSERT_EQ(vx_media::testing::run_program(
                {"/bin/sh", "-c",
                 "b3sum --no-names " + (dir / "big").string() + " > " + (dir / "big.b3").string()}),
            0);
  auto h = hash_file(dir / "big");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->size, big.size());
  EXPECT_EQ(h->blake3 + "\n", vx_media::testing::read_file(dir / "big.b3"));

  auto missing = hash_file(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "[probing] " + (dir / "none").string() +
                ": opening input read-only: No such file or directory (os error 2)");
  auto folder = hash_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().message().find(": reading input: Is a directory (os error 21)"),
            std::string::npos);
}

}  // namespace hash_test
