// Placing finished files: free space from df's portable output, the finish
// that never replaces a file, and free output names.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_core/log.hpp"
#include "vx_render/output.hpp"

namespace output_test {

namespace out = vx_render::output;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

TEST(FreeBytes, ReadsTheFourthFieldOfTheSecondLine) {
  const std::string head = "Filesystem 1024-blocks Used Available Capacity Mounted on\n";
  const struct {
    std::string text;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {head + "/dev/sda1 100 98 2 98% /\n", 2048},
      {head + "/dev/sda1 100 58 +42 58% /\r\n", 43008},
      {head + "/dev/sda1\xc2\xa0"
              "100 58 7 58% /",
       7168},
      {head + "/dev/sda1 100 58 -42 58% /\n", std::nullopt},
      {head + "/dev/sda1 100 58 - 58% /\n", std::nullopt},
      {head + "/dev/sda1 100 58 + 58% /\n", std::nullopt},
      {head + "/dev/sda1 100 58\n", std::nullopt},
      {head + "/dev/sda1 1 1 99999999999999999999 1% /\n", std::nullopt},
      {head, std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(out::df_available(c.text), c.want) << c.text;
  const auto real = out::free_bytes(fs::temp_directory_path());
  ASSERT_TRUE(real.has_value());
  EXPECT_GT(*real, 0u);
  EXPECT_FALSE(out::free_bytes("/no/such/folder/here").has_value());
}

TEST(FinishNoClobber, LinksAndNeverReplaces) {
  mt::TempDir dir;
  mt::write_file(dir / "a.part", "new");
  ASSERT_TRUE(out::finish_no_clobber(dir / "a.part", dir / "a.mp4"));
  EXPECT_EQ(mt::read_file(dir / "a.mp4"), "new");
  EXPECT_FALSE(fs::exists(dir / "a.part"));

  mt::write_file(dir / "b.part", "new");
  mt::write_file(dir / "b.mp4", "mine");
  auto refused = out::finish_no_clobber(dir / "b.part", dir / "b.mp4");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            (dir / "b.mp4").string() + " appeared while exporting; nothing was overwritten");
  EXPECT_EQ(refused.error().code, std::errc::file_exists);
  EXPECT_EQ(mt::read_file(dir / "b.mp4"), "mine");
  EXPECT_EQ(mt::read_file(dir / "b.part"), "new");
}

TEST(FinishNoClobber, ALeftoverPartialIsLoggedNotFailed) {
  mt::TempDir dir;
  mt::write_file(dir / "c.part", "new");
  std::vector<std::string> logged;
  const int sink = vx_core::log::add_sink(
      [&](const vx_core::log::Event& e) { logged.push_back(std::string(e.message)); });
  auto done = out::finish_no_clobber(dir / "c.part", dir / "c.mp4", [](const fs::path&) {
    return std::make_error_code(std::errc::permission_denied);
  });
  vx_core::log::remove_sink(sink);
  ASSERT_TRUE(done) << done.error().text;
  EXPECT_EQ(mt::read_file(dir / "c.mp4"), "new");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("partial file was left behind"), std::string::npos);
}

TEST(UniqueNamedPath, SkipsTakenNamesAndTheirPartials) {
  mt::TempDir dir;
  mt::write_file(dir / "talk.mp4", "x");
  mt::write_file(dir / "talk (2).mp4.part", "x");
  auto name = out::unique_named_path(dir.path(), dir / "elsewhere.mov", "talk", "mp4");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, dir / "talk (3).mp4");
  EXPECT_TRUE(fs::exists(dir / "talk (2).mp4.part"));
  EXPECT_FALSE(fs::exists(*name));

  for (std::string_view ok : {"my.talk", "my talk"})
    EXPECT_TRUE(out::unique_named_path(dir.path(), "", ok, "mp4")) << ok;
  for (std::string_view bad : {"", ".hidden", "a/b", "a:b", "a\\b"}) {
    auto r = out::unique_named_path(dir.path(), "", bad, "mp4");
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().message().find(" isn't a usable file name"), std::string::npos);
  }
  auto quoted = out::unique_named_path(dir.path(), "", "a\"\n/", "mp4");
  ASSERT_FALSE(quoted);
  EXPECT_EQ(quoted.error().message(), "[rendering] \"a\\\"\\n/\" isn't a usable file name");
}

TEST(UniqueNamedPath, AllCandidatesTaken) {
  mt::TempDir dir;
  mt::write_file(dir / "v.mp4", "");
  for (int i = 2; i <= 999; ++i) mt::write_file(dir / ("v (" + std::to_string(i) + ").mp4"), "");
  auto r = out::unique_named_path(dir.path(), "", "v", "mp4");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "[rendering] could not find a free output name in " + dir.path().string());
}

}  // namespace output_test
