#include <gtest/gtest.h>

#include <atomic>

#include "core_support.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_test/loopback.hpp"

namespace whisperx_start_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
namespace wg = vx_app::whisperx_get;

TEST(WhisperxStart, ACompleteInstallationIsUsedWithoutADownload) {
  TempDir dir;
  const auto ca = vx_test::loopback::make_test_ca(dir / "ca");
  vx_test::loopback::HttpsServer server{ca};
  std::atomic<int> requests{0};
  const std::string model(2000, 'm');
  server.routes().Get("/files/models/a/model.bin",
                      [&](const httplib::Request&, httplib::Response& res) {
                        ++requests;
                        res.set_content(model, "application/octet-stream");
                      });
  server.start();
  wg::List list;
  list.version = "3.8.6-1";
  list.base_url = server.base_url() + "/files/";
  list.files.push_back({"models/a/model.bin", model.size(), sha256_hex(model), std::nullopt, 0});
  // An earlier run installed it.
  {
    wg::Installer earlier(
        dir / "whisperx", list, [](const wg::State&) {}, ca.ca_cert);
    ASSERT_EQ(earlier.attempt({}).kind, 2);
  }
  const int before = requests;

  auto emitter = std::make_shared<RecordingEmitter>();
  auto core = AppCore::create(config_in(dir / "vantrel.sqlite", dir / "cache"), emitter);
  ASSERT_TRUE(core) << core.error().text();
  AppCore::start_whisperx_download_from(*core, dir / "whisperx", list);
  auto installer = (*core)->installer();
  ASSERT_TRUE(installer);
  EXPECT_TRUE(std::holds_alternative<wg::Ready>(installer->status()));
  // A second start keeps the first installer.
  AppCore::start_whisperx_download_from(*core, dir / "other", list);
  EXPECT_EQ((*core)->installer(), installer);
  EXPECT_EQ(requests, before);
}

TEST(WhisperxStart, AMissingInstallationIsDownloadedInTheBackground) {
  TempDir dir;
  auto emitter = std::make_shared<RecordingEmitter>();
  auto core = AppCore::create(config_in(dir / "vantrel.sqlite", dir / "cache"), emitter);
  ASSERT_TRUE(core) << core.error().text();
  wg::List list;
  list.version = "3.8.6-1";
  // Nothing listens here: the download fails and says so.
  list.base_url = "https://127.0.0.1:1/files/";
  list.files.push_back({"models/a/model.bin", 10, std::string(64, '0'), std::nullopt, 0});
  AppCore::start_whisperx_download_from(*core, dir / "whisperx", list);
  ASSERT_TRUE((*core)->installer());
  ASSERT_TRUE(emitter->wait([](const std::vector<Event>& events) {
    for (const auto& e : events) {
      const auto* state = e.payload.find("state");
      if (e.name == "editor-setup://state" && state && *state == Value("failed")) return true;
    }
    return false;
  }));
}

}  // namespace whisperx_start_test
