// The recogniser runtime installer against a loopback HTTPS range server of
// our own, with archives made at test time.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zip.h>

#include <fstream>
#include <map>
#include <mutex>

#include "core_support.hpp"
#include "vx_app/recogniser/whisperx_installer.hpp"
#include "vx_core/log.hpp"
#include "vx_test/loopback.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace whisperx_installer_test {

namespace fs = std::filesystem;
namespace wg = vx_app::whisperx_get;

std::string sha256(std::string_view bytes) {
  return vx_app::testing::sha256_hex(bytes);
}

struct Member {
  std::string name;
  std::string data;
  std::uint32_t mode = 0100644;  // 0: a folder entry
};

// A zip archive in memory.
std::string make_zip(const fs::path& dir, const std::vector<Member>& members) {
  const fs::path file = dir / "made.zip";
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& m : members) {
    zip_int64_t i;
    if (m.mode == 0) {
      i = zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* src = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
      i = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    if (m.mode != 0)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       m.mode << 16);
  }
  zip_close(z);
  std::ifstream f(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

const vx_test::loopback::TestCa& shared_ca() {
  static const auto ca =
      vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("installer-ca"));
  return ca;
}

// Serves files under "/releases/" with byte ranges, as scripted.
struct RangeServer {
  enum class Mode { Normal, Whole200, OneShort, OneExtra };
  vx_test::loopback::HttpsServer server{shared_ca()};
  std::mutex mutex;
  std::map<std::string, std::string> files;
  std::vector<std::string> ranges;  // "path bytes=a-b" per request
  Mode mode = Mode::Normal;

  RangeServer() {
    server.routes().Get(
        R"(/releases/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard lock(mutex);
          const std::string path = req.matches[1];
          ranges.push_back(path + " " + req.get_header_value("Range"));
          auto it = files.find(path);
          if (it == files.end()) {
            res.status = 404;
            return;
          }
          std::string body = it->second;
          std::size_t a = 0, b = 0;
          if (std::sscanf(req.get_header_value("Range").c_str(), "bytes=%zu-%zu", &a, &b) == 2 &&
              mode != Mode::Whole200) {
            body = body.substr(a, b - a + 1);
            if (mode == Mode::OneShort) body.pop_back();
            if (mode == Mode::OneExtra) body += "X";
            res.status = 206;
          } else {
            res.status = 200;
          }
          // Chunked, so that the library sends exactly these bytes.
          res.set_chunked_content_provider("application/octet-stream",
                                           [body](std::size_t, httplib::DataSink& sink) {
                                             sink.write(body.data(), body.size());
                                             sink.done();
                                             return true;
                                           });
        });
    server.start();
  }
  std::string base() const { return server.base_url() + "/releases/"; }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return ranges;
  }
};

// A list of one runtime archive and two model files, served by `server`.
struct Release {
  vx_app::testing::TempDir dir;
  RangeServer server;
  wg::List list;
  std::string archive;
  std::vector<wg::State> states;

  explicit Release(const std::vector<Member>& runtime = {{"bin/", "", 0},
                                                         {"bin/python", "#!interp", 0100755},
                                                         {"run.py", "print('hi')\n"}}) {
    archive = make_zip(dir.path(), runtime);
    std::uint64_t unpacked = 0;
    for (const auto& m : runtime) unpacked += m.data.size();
    add("runtime-x64.zip", archive, "runtime", unpacked);
    add("models/a/model.bin", std::string(3000, 'm'));
    add("models/a/config.json", "{}");
    list.version = "3.8.6-1";
    list.base_url = server.base();
  }
  void add(const std::string& path, const std::string& bytes, std::optional<std::string> unzip = {},
           std::uint64_t unpacked = 0) {
    server.files[path] = bytes;
    list.files.push_back({path, bytes.size(), sha256(bytes), unzip, unpacked});
  }
  wg::Installer installer() {
    return wg::Installer(
        dir / "whisperx", list, [this](const wg::State& s) { states.push_back(s); },
        shared_ca().ca_cert);
  }
  fs::path install_dir() const { return dir / "whisperx" / "3.8.6-1"; }
};

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

TEST(WhisperxInstaller, InstallsChecksAndUnpacks) {
  Release r;
  auto inst = r.installer();
  EXPECT_EQ(inst.status(), wg::State(wg::Waiting{}));
  auto o = inst.attempt({});
  ASSERT_EQ(o, (wg::Outcome{2, ""}));
  const fs::path dir = r.install_dir();
  EXPECT_EQ(read(dir / "installed.json"), R"({"files":3,"version":"3.8.6-1"})");
  EXPECT_EQ(read(dir / "runtime/run.py"), "print('hi')\n");
  EXPECT_EQ(fs::status(dir / "runtime/bin/python").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_EQ(read(dir / "models/a/config.json"), "{}");
  EXPECT_FALSE(fs::exists(dir / ".download"));
  EXPECT_FALSE(fs::exists(dir / "runtime.part"));
  EXPECT_TRUE(std::find(r.states.begin(), r.states.end(), wg::State(wg::Unpacking{})) !=
              r.states.end());
  EXPECT_EQ(inst.paths(), std::pair(dir / "runtime", dir / "models"));
  // A second installer finds it complete and asks for nothing.
  const auto requests = r.server.seen().size();
  auto again = r.installer();
  EXPECT_EQ(again.status(), wg::State(wg::Ready{}));
  EXPECT_TRUE(again.verify());
  EXPECT_EQ(again.attempt({}).kind, 2);
  EXPECT_EQ(r.server.seen().size(), requests);
}

TEST(WhisperxInstaller, ResumesFromPartialDownloads) {
  Release r;
  const fs::path dl = r.install_dir() / ".download";
  fs::create_directories(dl);
  std::ofstream(dl / "models__a__model.bin.part") << std::string(1000, 'm');  // resumed
  std::ofstream(dl / "models__a__config.json.part") << "{}";                  // complete
  std::ofstream(dl / "runtime-x64.zip.part") << r.archive + "too long";       // dropped
  auto inst = r.installer();
  ASSERT_EQ(inst.attempt({}).kind, 2);
  auto seen = r.server.seen();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "runtime-x64.zip bytes=0-" + std::to_string(r.archive.size() - 1),
                      "models/a/model.bin bytes=1000-2999"}));
}

TEST(WhisperxInstaller, ServerMisbehaviourFailsTheAttempt) {
  struct Case {
    RangeServer::Mode mode;
    const char* want;
  };
  const Case cases[] = {
      {RangeServer::Mode::Whole200, "downloading runtime-x64.zip: the server answered 200"},
      {RangeServer::Mode::OneShort, "downloading runtime-x64.zip: the connection ended early"},
      {RangeServer::Mode::OneExtra,
       "downloading runtime-x64.zip: the server sent more than was asked for"},
  };
  for (const auto& c : cases) {
    Release r;
    r.server.mode = c.mode;
    auto inst = r.installer();
    EXPECT_EQ(inst.attempt({}), (wg::Outcome{0, c.want}));
    EXPECT_EQ(wg::shown({0, c.want}),
              "Couldn't download the editor's files (no connection, or the server didn't answer). "
              "Trying again.");
    if (c.mode == RangeServer::Mode::OneShort) {
      // What arrived stays, and the next attempt asks for the rest.
      r.server.mode = RangeServer::Mode::Normal;
      EXPECT_EQ(inst.attempt({}).kind, 2);
      const auto last = r.server.seen()[1];
      EXPECT_EQ(last, fmt::format("runtime-x64.zip bytes={}-{}", r.archive.size() - 1,
                                  r.archive.size() - 1));
    }
  }
}

TEST(WhisperxInstaller, ArchivesMayNotLeaveTheirFolderOrHoldLinks) {
  const std::pair<std::vector<Member>, const char*> cases[] = {
      {{{"../evil", "x"}}, "an unsafe name in the download: ../evil"},
      {{{"a/../../evil", "x"}}, "an unsafe name in the download: a/../../evil"},
      {{{"/etc/evil", "x"}}, "an unsafe name in the download: /etc/evil"},
      {{{"link", "/etc/passwd", 0120777}}, "a link in the download: link"},
  };
  for (const auto& [members, want] : cases) {
    Release r(members);
    auto inst = r.installer();
    EXPECT_EQ(inst.attempt({}), (wg::Outcome{0, want}));
    EXPECT_FALSE(fs::exists(r.install_dir() / "evil"));
    EXPECT_FALSE(fs::exists(r.dir / "evil"));
  }
}

TEST(WhisperxInstaller, FreeSpaceIsCheckedFirst) {
  Release r;
  auto inst = r.installer();
  std::uint64_t need = 2'000'000'000;
  for (const auto& e : r.list.files) need += e.size + e.unpacked_size;
  auto o = inst.attempt([&](const fs::path&) { return std::optional<std::uint64_t>(need - 1); });
  EXPECT_EQ(o,
            (wg::Outcome{0, "not enough free space: the editor needs 2.0 GB, and 2.0 GB is free"}));
  EXPECT_EQ(wg::shown(o), o.message);
  EXPECT_TRUE(r.server.seen().empty());
  EXPECT_EQ(inst.attempt([&](const fs::path&) { return std::optional<std::uint64_t>(need); }).kind,
            2);
}

TEST(WhisperxInstaller, WrongChecksumsAreRetriedTwiceThenPausedForAnHour) {
  Release r;
  r.list.files[1].sha256 = sha256("something else");
  auto inst = r.installer();
  std::vector<std::uint64_t> naps;
  inst.run(
      {}, [&](std::uint64_t s) { naps.push_back(s); }, [&] { return naps.size() >= 3; });
  EXPECT_EQ(naps, (std::vector<std::uint64_t>{30, 60, 3600}));
  EXPECT_EQ(
      inst.status(),
      wg::State(wg::Failed{
          "Part of the editor's setup didn't download correctly. Morvane will try again soon.",
          false}));
  EXPECT_FALSE(inst.wait_ready({}, {}));
  EXPECT_FALSE(fs::exists(r.install_dir() / ".download" / "models__a__model.bin.part"));
}

TEST(WhisperxInstaller, OrdinaryFailuresBackOffUpToTenMinutes) {
  Release r;
  r.list.base_url = "https://127.0.0.1:1/releases/";  // nothing listens there
  auto inst = r.installer();
  std::vector<std::uint64_t> naps;
  int reports = 0;
  inst.run(
      {}, [&](std::uint64_t s) { naps.push_back(s); }, [&] { return naps.size() >= 7; });
  EXPECT_EQ(naps, (std::vector<std::uint64_t>{30, 60, 120, 240, 480, 600, 600}));
  EXPECT_FALSE(inst.wait_ready([&] { return ++reports > 1; }, [](const wg::State&) {}));
  EXPECT_TRUE(std::get<wg::Failed>(inst.status()).retrying);
}

TEST(WhisperxInstaller, ADamagedRuntimeIsFoundBeforeItRunsAndFetchedAgain) {
  Release r;
  ASSERT_EQ(r.installer().attempt({}).kind, 2);
  // Same size, other bytes: the size check alone cannot see it.
  std::ofstream(r.install_dir() / "runtime/run.py") << "print('XX')\n";
  vx_core::log::Capture capture("warn");
  auto inst = r.installer();
  EXPECT_EQ(inst.status(), wg::State(wg::Waiting{}));
  bool logged = false;
  for (const auto& rec : capture.records())
    logged |= rec.message == "whisperx runtime damaged; downloading it again" &&
              *rec.field("file") == "runtime/run.py";
  EXPECT_TRUE(logged);
  EXPECT_FALSE(fs::exists(r.install_dir() / "installed.json"));
  EXPECT_TRUE(inst.run({}, [](std::uint64_t) {}, {}));
  EXPECT_EQ(read(r.install_dir() / "runtime/run.py"), "print('hi')\n");
  EXPECT_FALSE(inst.damaged_runtime());
}

TEST(WhisperxInstaller, RepairKeepsGoodModelsAndDropsTheRest) {
  Release r;
  auto inst = r.installer();
  ASSERT_TRUE(inst.run({}, [](std::uint64_t) {}, {}));
  std::ofstream(r.install_dir() / "models/a/config.json") << "[]";
  EXPECT_FALSE(inst.verify());
  EXPECT_TRUE(inst.repair());
  EXPECT_EQ(inst.status(), wg::State(wg::Waiting{}));
  EXPECT_FALSE(fs::exists(r.install_dir() / "installed.json"));
  EXPECT_FALSE(fs::exists(r.install_dir() / "runtime"));
  EXPECT_FALSE(fs::exists(r.install_dir() / "models/a/config.json"));
  EXPECT_TRUE(fs::exists(r.install_dir() / "models/a/model.bin"));
  const auto before = r.server.seen().size();
  EXPECT_TRUE(inst.run({}, [](std::uint64_t) {}, {}));
  EXPECT_EQ(r.server.seen().size(), before + 2);  // the runtime and the config only
  EXPECT_TRUE(inst.verify());
}

// A job whose second transcriber did not run has the installed runtime
// checked; a damaged one is repaired and fetched again without holding up
// the worker.
TEST(WhisperxInstaller, AJobWithoutTheSecondTranscriberHasTheInstallRepaired) {
  Release r;
  ASSERT_EQ(r.installer().attempt({}).kind, 2);
  auto installer = std::make_shared<wg::Installer>(
      r.dir / "whisperx", r.list, [](const wg::State&) {}, shared_ca().ca_cert);
  ASSERT_EQ(installer->status(), wg::State(wg::Ready{}));
  // Damaged after the start-up check: only a check after a failed run sees it.
  std::ofstream(r.install_dir() / "models/a/model.bin") << "broken";

  vx_app::testing::TempDir dir;
  auto stages = std::make_shared<vx_app::testing::StandInStages>(dir / "cache");
  stages->transcript_warnings = {"The second transcriber didn't run: its runtime stopped."};
  auto config = vx_app::testing::config_in(dir / "vantrel.sqlite", dir / "cache");
  config.stages = stages;
  config.installer = installer;
  vx_core::log::Capture capture("warn");
  auto core = vx_app::AppCore::create(std::move(config),
                                      std::make_shared<vx_app::testing::RecordingEmitter>());
  ASSERT_TRUE(core);
  auto id = (*core)->db().insert("/talk.mov", "/talk.mov", "talk.mov", 1);
  ASSERT_TRUE(id && *id);
  (*core)->start_workers();
  ASSERT_TRUE(vx_app::testing::eventually(
      [&] { return read(r.install_dir() / "models/a/model.bin") == std::string(3000, 'm'); }));
  EXPECT_TRUE(installer->verify());
  EXPECT_EQ((**(*core)->db().get(**id)).state, "ready_for_review");
  bool logged = false;
  for (const auto& rec : capture.records())
    logged |=
        rec.message == "whisperx: a run failed and the install is damaged; downloading it again";
  EXPECT_TRUE(logged);

  // A ready runtime is what the recogniser runs from then on.
  (*core)->whisperx_ready(true, **id, vx_app::CancelToken());
  EXPECT_EQ(vx_transcribe::whisperx::default_env_dir(), r.install_dir() / "runtime");
  EXPECT_EQ(vx_transcribe::whisperx::default_models_dir(), r.install_dir() / "models");
}

}  // namespace whisperx_installer_test
