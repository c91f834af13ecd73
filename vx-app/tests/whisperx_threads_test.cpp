// The recogniser runtime's short threads against a real installer on disk
// and a stand-in core that records what it was asked.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fmt/core.h>

#include <fstream>

#include "support.hpp"
#include "vx_app/recogniser/whisperx_threads.hpp"
#include "vx_core/log.hpp"

namespace whisperx_threads_test {

namespace fs = std::filesystem;
namespace wg = vx_app::whisperx_get;
namespace wt = vx_app::whisperx_threads;
using vx_app::testing::TempDir;

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned i = 0; i < len; ++i) out += fmt::format("{:02x}", md[i]);
  return out;
}

struct Core : wt::RuntimeCore {
  int setups = 0;
  int runs = 0;
  std::vector<std::int64_t> ready, reanalysed;
  std::vector<std::vector<std::string>> files_at_reanalyse;
  fs::path folder;
  std::optional<std::string> refuse;
  void whisperx_setup() override { ++setups; }
  void whisperx_run(std::shared_ptr<wt::Installer>) override { ++runs; }
  void whisperx_ready(std::int64_t job, const vx_media::sidecar::CancelToken&) override {
    ready.push_back(job);
  }
  std::expected<void, std::string> reanalyse(std::int64_t job) override {
    reanalysed.push_back(job);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    files_at_reanalyse.push_back(names);
    if (refuse) return std::unexpected(*refuse);
    return {};
  }
};

// An installation of one model file, whole or damaged.
std::shared_ptr<wt::Installer> installed(const TempDir& dir, bool damaged) {
  const std::string bytes(100, 'm');
  wg::List list{
      "1.0", "https://127.0.0.1:9/", {{"models/m.bin", bytes.size(), sha256_hex(bytes), {}, 0}}};
  fs::create_directories(dir / "wx" / "1.0" / "models");
  std::ofstream(dir / "wx" / "1.0" / "models" / "m.bin", std::ios::binary)
      << (damaged ? std::string(100, 'x') : bytes);
  return std::make_shared<wt::Installer>(dir / "wx", list, [](const wg::State&) {});
}

int warnings_starting(const vx_core::log::Capture& log, std::string_view text) {
  int n = 0;
  for (const auto& r : log.records())
    n += r.level == vx_core::log::Level::Warn && r.message.starts_with(text);
  return n;
}

TEST(WhisperxThreads, CheckRepairsOnlyADamagedInstall) {
  for (bool damaged : {false, true}) {
    TempDir dir;
    vx_core::log::Capture log;
    auto installer = installed(dir, damaged);
    auto core = std::make_shared<Core>();
    wt::check(installer, core);
    EXPECT_EQ(core->runs, damaged ? 1 : 0);
    EXPECT_EQ(warnings_starting(log, "whisperx: a run failed and the install is damaged"),
              damaged ? 1 : 0);
    // The repair set the damaged file aside for a fresh download.
    EXPECT_EQ(fs::exists(dir / "wx" / "1.0" / "models" / "m.bin"), !damaged);
  }
}

TEST(WhisperxThreads, DownloadSwitchesToTheInstalledRuntime) {
  TempDir dir;
  vx_core::log::Capture log;
  // Nothing to fetch: the run completes at once, offline.
  auto installer = std::make_shared<wt::Installer>(
      dir / "wx", wg::List{"2.0", "https://127.0.0.1:9/", {}}, [](const wg::State&) {});
  auto core = std::make_shared<Core>();
  wt::download(installer, core);
  EXPECT_TRUE(std::holds_alternative<wg::Ready>(installer->status()));
  EXPECT_EQ(core->setups, 1);
  bool logged = false;
  for (const auto& r : log.records())
    logged |= r.message == "whisperx downloaded and in use" && r.field("folder");
  EXPECT_TRUE(logged);

  // A core that closed meanwhile is not brought back.
  std::weak_ptr<wt::RuntimeCore> gone;
  {
    auto closing = std::make_shared<Core>();
    gone = closing;
  }
  wt::download(installer, gone);
  EXPECT_TRUE(gone.expired());
}

TEST(WhisperxThreads, RecheckClearsTheRecognisersTracesThenQueuesTheJob) {
  TempDir dir;
  const fs::path folder = dir / "transcribe";
  fs::create_directories(folder);
  for (std::string name : {"whisperx.failed.txt", "deepgram.failed.txt", "transcript.json",
                           "notfailed.txt", "cloud.json"})
    std::ofstream(folder / name) << "x";
  auto core = std::make_shared<Core>();
  core->folder = folder;
  std::vector<std::chrono::milliseconds> slept;
  wt::recheck(core, 12, folder, [&](std::chrono::milliseconds d) { slept.push_back(d); });
  EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)});
  EXPECT_EQ(core->ready, std::vector<std::int64_t>{12});
  EXPECT_EQ(core->reanalysed, std::vector<std::int64_t>{12});
  ASSERT_EQ(core->files_at_reanalyse.size(), 1u);
  EXPECT_EQ(core->files_at_reanalyse[0], (std::vector<std::string>{"cloud.json", "notfailed.txt"}));

  vx_core::log::Capture log;
  core->refuse = "the job is gone";
  wt::recheck(core, 13, dir / "missing", {});
  EXPECT_EQ(warnings_starting(log, "whisperx repair: checking the video again: the job is gone"),
            1);
}

}  // namespace whisperx_threads_test
