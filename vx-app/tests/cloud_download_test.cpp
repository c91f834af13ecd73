// Dropped cloud placeholders fetched on threads of their own and added as
// jobs by the real core: the events of each, a download that never comes,
// and a file that was queued already.

#include <gtest/gtest.h>

#include "core_support.hpp"
#include "vx_core/json.hpp"
#include "vx_app/media/cloud_download.hpp"

namespace cloud_download_test {

namespace fs = std::filesystem;
namespace cd = vx_app::cloud_download;
using namespace vx_app::testing;
using vx_app::AppCore;
using vx_app::CoreConfig;

TEST(CloudDownload, EachPlaceholderIsFetchedThenAdded) {
  TempDir dir;
  fs::create_directories(dir / "prepared");
  ASSERT_TRUE(
      make_media(dir / "prepared" / "a.mov", {"-f", "lavfi", "-i", "testsrc=d=0.2:r=10:s=64x48"}));
  ASSERT_TRUE(
      make_media(dir / "prepared" / "b.mov", {"-f", "lavfi", "-i", "testsrc=d=0.3:r=10:s=64x48"}));
  auto emitter = std::make_shared<RecordingEmitter>();
  CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
  config.stages = std::make_shared<StandInStages>(dir / "cache");
  config.tools.emplace("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  auto core = AppCore::create(std::move(config), emitter);
  ASSERT_TRUE(core) << core.error().text();

  std::vector<std::chrono::seconds> limits;
  std::mutex limits_mutex;
  const cd::Download download = [&](const fs::path& p, std::chrono::seconds limit) {
    {
      std::lock_guard lock(limits_mutex);
      limits.push_back(limit);
    }
    return cd::prepared_copy(dir / "prepared", p, dir / "downloaded");
  };
  const cd::Add add = [&](const fs::path& p) -> std::expected<std::size_t, std::string> {
    auto report = (*core)->scan_paths({p});
    if (!report) return std::unexpected(report.error().text());
    return report->added.size();
  };
  const fs::path cloud = dir / "cloud";
  {
    std::vector<std::jthread> threads;
    for (std::string name : {"a.mov", "b.mov", "never.mov"})
      threads.emplace_back([&, name] { cd::fetch_and_add(*emitter, cloud / name, download, add); });
  }
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& e : emitter->named("scan://download")) {
    const std::string path = e.payload.find("path")->as_string();
    std::string what = e.payload.find("state")->as_string();
    if (const auto* added = e.payload.find("added")) what += " " + vx_core::json::write(*added);
    if (const auto* message = e.payload.find("message")) what += " " + message->as_string();
    seen[fs::path(path).filename()].push_back(what);
  }
  EXPECT_EQ(seen["a.mov"], (std::vector<std::string>{"downloading", "done 1"}));
  EXPECT_EQ(seen["b.mov"], (std::vector<std::string>{"downloading", "done 1"}));
  EXPECT_EQ(
      seen["never.mov"],
      (std::vector<std::string>{"downloading", "failed " + (cloud / "never.mov").string() +
                                                   ": iCloud didn't accept the download request"}));
  EXPECT_EQ(limits, std::vector<std::chrono::seconds>(3, std::chrono::seconds(1800)));
  ASSERT_TRUE((*core)->list_jobs());
  EXPECT_EQ((*core)->list_jobs()->size(), 2u);

  // The same file again is queued already: done, none added.
  emitter->clear();
  cd::fetch_and_add(*emitter, cloud / "a.mov", download, add);
  const auto again = emitter->named("scan://download");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(*again[1].payload.find("added"), vx_core::json::Value(0));
}

}  // namespace cloud_download_test
