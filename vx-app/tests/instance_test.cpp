#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support.hpp"
#include "vx_app/instance.hpp"

namespace instance_test {

namespace fs = std::filesystem;
using namespace vx_app::instance;

TEST(Instance, KindFromIdentifierPlaceAndBuild) {
  struct Case {
    std::string_view id;
    const char* exe;
    bool release;
    Instance want;
  } cases[] = {
      {kReleaseId, "/opt/morvane/bin/vantrel-app", true, Instance::Release},
      {kReleaseId, "/home/u/Downloads/morvane/bin/vantrel-app", true, Instance::Unplaced},
      {kReleaseId, "/opt/morvane-copy/bin/vantrel-app", true, Instance::Unplaced},
      {kReleaseId, "", true, Instance::Unplaced},
      {kReleaseId, "/opt/morvane/bin/vantrel-app", false, Instance::Dev},
      {kShareId, "/anywhere/vantrel-app", true, Instance::Share},
      {kShareId, "/anywhere/vantrel-app", false, Instance::Dev},
      {"com.morvanestudio.app.dev", "/opt/morvane/bin/vantrel-app", true, Instance::Dev},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(which(c.id, c.exe, c.release), c.want) << c.id << " " << c.exe;
  }
}

TEST(Instance, FoldersByKind) {
  vx_app::testing::TempDir dir;
  fs::path app = dir / "app", data = dir / "data", cache = dir / "cache";
  fs::path legacy = data / "com.vantrel.desktop";

  EXPECT_EQ(data_dir(Instance::Dev, app, data), data / "com.morvanestudio.app.dev");
  EXPECT_EQ(data_dir(Instance::Unplaced, app, data), data / "com.morvanestudio.app.dev");
  EXPECT_EQ(data_dir(Instance::Share, app, data), app);
  EXPECT_EQ(data_dir(Instance::Release, app, data), app);
  fs::create_directories(legacy / "vantrel.sqlite");  // a folder, not a database
  EXPECT_EQ(data_dir(Instance::Release, app, data), app);
  fs::remove(legacy / "vantrel.sqlite");
  std::ofstream(legacy / "vantrel.sqlite") << "x";
  EXPECT_EQ(data_dir(Instance::Release, app, data), legacy);

  EXPECT_EQ(cache_root(Instance::Release, "/ignored", cache), cache / "com.vantrel.app");
  EXPECT_EQ(cache_root(Instance::Share, "/default", cache), "/default");
  EXPECT_EQ(cache_root(Instance::Unplaced, "/default", cache), cache / "com.morvanestudio.app.dev");

  EXPECT_EQ(real_corpus(Instance::Share, "/d/corpus.json", data), "/d/corpus.json");
  EXPECT_EQ(real_corpus(Instance::Dev, "/d/corpus.json", data), data / "real_clip_corpus.json");
}

TEST(Instance, XdgFoldersWithHomeFallback) {
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(user_data_folder(), fs::path("/xdg/data"));
  EXPECT_EQ(user_cache_folder(), fs::path("/home/tester/.cache"));
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(user_data_folder(), fs::path("/home/tester/.local/share"));
  unsetenv("HOME");
  EXPECT_FALSE(user_data_folder());
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

}  // namespace instance_test
