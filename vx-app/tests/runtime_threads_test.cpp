// The core's threads for the local recogniser runtime and for dropped cloud
// placeholders: a real installer against a loopback file server, a real job
// store and job folders, and real media added by the real scan.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "core_support.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_media/probe.hpp"
#include "vx_test/loopback.hpp"

namespace runtime_threads_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
namespace wg = vx_app::whisperx_get;

void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A runtime of one model file served by a loopback server that counts the
// requests for it.
struct Runtime {
  explicit Runtime(const TempDir& dir)
      : ca(vx_test::loopback::make_test_ca(dir / "ca")), server(ca) {
    server.routes().Get("/files/models/a/model.bin",
                        [this](const httplib::Request&, httplib::Response& res) {
                          ++requests;
                          res.set_content(model, "application/octet-stream");
                        });
    server.start();
    list.version = "3.8.6-1";
    list.base_url = server.base_url() + "/files/";
    list.files.push_back({"models/a/model.bin", model.size(), sha256_hex(model), std::nullopt, 0});
  }
  std::shared_ptr<wg::Installer> installer(const fs::path& root) {
    return std::make_shared<wg::Installer>(
        root, list, [](const wg::State&) {}, ca.ca_cert);
  }
  const std::string model = std::string(2000, 'm');
  vx_test::loopback::TestCa ca;
  vx_test::loopback::HttpsServer server;
  std::atomic<int> requests{0};
  wg::List list;
};

class RuntimeThreads : public CoreTest {
 protected:
  // The core's threads end before the server and folders they use.
  void TearDown() override { core_.reset(); }
  void start(bool with_installer) {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
    config.whisperx_setup = [this] { ++setups_; };
    if (with_installer) {
      config.installer = runtime_.installer(dir_ / "whisperx");
      installer_ = config.installer;
    }
    auto made = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(made) << made.error().text();
    core_ = *made;
  }
  // A finished job whose folder holds an analysis that loads.
  std::int64_t finished(const std::string& name) {
    const fs::path source = dir_ / name;
    write(source, name);
    const auto id = add(source.string());
    const auto hash = vx_media::probe::hash_file(source);
    EXPECT_TRUE(core_->db().finish(id, hash->blake3, Value()));
    job_ = vx_jobs::cache::JobDir(dir_ / "cache", hash->blake3);
    vx_core::schema::media::MediaInfo media;
    media.path = source.string();
    media.blake3 = hash->blake3;
    write(job_->media_json(), *vx_core::json::to_json(media));
    write(job_->speech_track(), *vx_core::json::to_json(vx_core::schema::speech::SpeechTrack{}));
    return id;
  }

  TempDir dir_;
  Runtime runtime_{dir_};
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<wg::Installer> installer_;
  std::atomic<int> setups_{0};
  std::optional<vx_jobs::cache::JobDir> job_;
};

TEST_F(RuntimeThreads, ADownloadSwitchesTheCoreToTheInstalledRuntime) {
  start(false);
  auto installer = runtime_.installer(dir_ / "whisperx");
  core_->whisperx_run(installer);
  ASSERT_TRUE(eventually([&] { return setups_ == 1; }));
  EXPECT_TRUE(std::holds_alternative<wg::Ready>(installer->status()));
  EXPECT_EQ(runtime_.requests, 1);
}

TEST_F(RuntimeThreads, ARepairDownloadsAgainUnlessTheRuntimeIsLeftAlone) {
  start(true);
  ASSERT_TRUE(installer_->run(
      {}, [](std::uint64_t) {}, [] { return false; }));
  ASSERT_TRUE(std::holds_alternative<wg::Ready>(installer_->status()));
  // The model went bad on disk: the repair drops it and puts it back whole.
  const fs::path model = installer_->dir() / "models" / "a" / "model.bin";
  auto model_text = [&] { return *vx_core::files::read_all(model); };
  write(model, "damaged");
  // No job of that id: nothing to look at again.
  EXPECT_EQ(core_->whisperx_repair(404), Value(vx_core::json::Object{{"recheck", Value(false)}}));
  ASSERT_TRUE(eventually([&] { return setups_ == 1; }));
  EXPECT_EQ(model_text(), runtime_.model);

  write(model, "damaged");
  core_->whisperx_unmanaged = true;
  (void)core_->whisperx_repair(404);
  core_.reset();  // joins every thread it started
  EXPECT_EQ(model_text(), "damaged");
  EXPECT_EQ(setups_, 1);
}

TEST_F(RuntimeThreads, ARecheckClearsTheFailedTranscriptionAndQueuesTheJobAgain) {
  start(false);
  const auto fresh = finished("fresh.mov");
  const fs::path stage = job_->stage("transcribe");
  for (const char* name : {"a.failed.txt", "b.failed.txt", "transcript.json", "notfailed.txt"})
    write(stage / name, "x");
  const auto edited = finished("edited.mov");
  write(job_->user_stage("review") / "edits.json", "{}");

  EXPECT_EQ(core_->whisperx_repair(edited),
            Value(vx_core::json::Object{{"recheck", Value(false)}}));
  EXPECT_EQ(core_->whisperx_repair(fresh), Value(vx_core::json::Object{{"recheck", Value(true)}}));
  ASSERT_TRUE(eventually([&] { return row(fresh).state == "queued"; }));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(stage)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"notfailed.txt"});
  EXPECT_EQ(row(edited).state, "ready_for_review");
}

TEST(CloudPlaceholders, EachIsFetchedOnItsOwnThreadAndAdded) {
  TempDir dir;
  fs::create_directories(dir / "prepared");
  for (const char* name : {"a.mov", "b.mov"})
    ASSERT_TRUE(
        make_media(dir / "prepared" / name, {"-f", "lavfi", "-i", "testsrc=d=0.2:r=10:s=64x48"}));
  ASSERT_TRUE(make_media(dir / "local.mov", {"-f", "lavfi", "-i", "testsrc=d=0.3:r=10:s=64x48"}));
  auto emitter = std::make_shared<RecordingEmitter>();
  auto start = [&](cloud_download::Download download) {
    CoreConfig config = config_in(dir / "vantrel.sqlite", dir / "cache");
    config.stages = std::make_shared<StandInStages>(dir / "cache");
    config.tools.emplace("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
    config.cloud_download = std::move(download);
    auto core = AppCore::create(std::move(config), emitter);
    EXPECT_TRUE(core) << core.error().text();
    return *core;
  };
  auto finals = [&] {
    std::map<std::string, std::string> out;
    for (const auto& e : emitter->named("scan://download")) {
      std::string what = e.payload.find("state")->as_string();
      if (what == "downloading") continue;
      if (const auto* added = e.payload.find("added")) what += " " + vx_core::json::write(*added);
      if (const auto* message = e.payload.find("message")) what += " " + message->as_string();
      out[fs::path(e.payload.find("path")->as_string()).filename()] = what;
    }
    return out;
  };

  const fs::path cloud = dir / "cloud";
  {
    auto core = start([&](const fs::path& p, std::chrono::seconds) {
      return cloud_download::prepared_copy(dir / "prepared", p, dir / "downloaded");
    });
    core->download_placeholders({cloud / "a.mov", cloud / "b.mov", cloud / "never.mov"});
    ASSERT_TRUE(eventually([&] { return finals().size() == 3; }));
    EXPECT_EQ(emitter->named("scan://download").size(), 6u);
  }
  EXPECT_EQ(finals(), (std::map<std::string, std::string>{
                          {"a.mov", "done 1"},
                          {"b.mov", "done 1"},
                          {"never.mov", "failed " + (cloud / "never.mov").string() +
                                            ": iCloud didn't accept the download request"}}));

  // This system's own download: a local file is already here; a missing one
  // cannot be fetched.
  emitter->clear();
  {
    auto core = start(nullptr);
    core->download_placeholders({dir / "local.mov", dir / "gone.mov"});
    ASSERT_TRUE(eventually([&] { return finals().size() == 2; }));
  }
  EXPECT_EQ(finals(), (std::map<std::string, std::string>{
                          {"local.mov", "done 1"},
                          {"gone.mov", "failed " + (dir / "gone.mov").string() +
                                           ": there is no cloud drive here to download it from"}}));
}

}  // namespace runtime_threads_test
