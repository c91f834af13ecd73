// The local recogniser runner against a stand-in runtime of our own: a
// python3 script at the runtime's path that answers as each test scripts it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_test/loopback.hpp"
#include "vx_test/source_dir.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace whisperx_run_test {

namespace fs = std::filesystem;
namespace wx = vx_transcribe::whisperx;
using namespace std::chrono_literals;

// A runtime folder with the stand-in, a models folder and a job folder.
struct Runtime {
  fs::path root = vx_test::loopback::temp_folder("whisperx");
  fs::path runtime = root / "runtime", models = root / "models",
           work = root / "job" / "whisperx_work";

  Runtime() {
    fs::create_directories(runtime / ".venv/bin");
    fs::create_symlink("/usr/bin/python3", runtime / ".venv/bin/python");
    fs::copy_file(vx_test::source_dir() / "../../testing/whisperx_standin/run.py", runtime / "run.py");
    for (auto f : {"whisperx_faster_whisper_large_v3/model.bin",
                   "whisperx_faster_whisper_large_v3/config.json",
                   "whisperx_align_en/wav2vec2_fairseq_base_ls960_asr_ls960.pth"}) {
      fs::create_directories((models / f).parent_path());
      std::ofstream(models / f) << "x";
    }
    behave(R"({"mode":"ok","words":[{"text":"Hello,","start":0.5,"end":0.9,"score":0.8}]})");
  }
  ~Runtime() { wx::unload_served(); }
  void behave(const std::string& json) const { std::ofstream(runtime / "behaviour.json") << json; }
  wx::Whisperx located() const { return *wx::Whisperx::locate(runtime, models, false); }
  std::vector<vx_core::json::Value> seen() const {
    std::vector<vx_core::json::Value> out;
    std::ifstream f(runtime / "seen.json");
    for (std::string line; std::getline(f, line);) out.push_back(*vx_core::json::parse(line));
    return out;
  }
  std::size_t serves() const {
    std::size_t n = 0;
    for (const auto& s : seen())
      for (const auto& a : s.find("argv")->as_array()) n += a.as_string() == "--serve";
    return n;
  }
};

const std::vector<float> kSamples(1600, 0.25f);

// A time limit for runs that are expected to finish: the stand-in answers in
// a fraction of a second when the machine is idle, but a loaded one may take
// many seconds just to start python. Only the runs that test the limit itself
// give a short one.
constexpr auto kAmple = 600s;

TEST(WhisperxRun, LocateNamesWhatIsMissing) {
  Runtime rt;
  ASSERT_TRUE(wx::Whisperx::locate(rt.runtime, rt.models, false));
  EXPECT_LE(rt.located().threads, 8u);
  EXPECT_EQ(wx::Whisperx::locate(rt.runtime, rt.models, true).error(),
            "the second transcriber's model isn't downloaded (run scripts/setup_whisperx.sh)");
  fs::remove(rt.models / "whisperx_align_en/wav2vec2_fairseq_base_ls960_asr_ls960.pth");
  EXPECT_EQ(
      wx::Whisperx::locate(rt.runtime, rt.models, false).error(),
      "the second transcriber's alignment model isn't downloaded (run scripts/setup_whisperx.sh)");
  fs::remove(rt.runtime / "run.py");
  EXPECT_EQ(wx::Whisperx::locate(rt.runtime, fs::path(), false).error(),
            "the second transcriber isn't installed (run scripts/setup_whisperx.sh)");
  EXPECT_EQ(wx::default_env_dir(), fs::path());  // before the preset folders are set
}

TEST(WhisperxRun, OneShotRunsOfflineWithExactlyTheGivenEnvironment) {
  Runtime rt;
  ::setenv("VX_STRAY_VARIABLE", "1", 1);
  auto out = rt.located().run(kSamples, rt.work, kAmple, {});
  ::unsetenv("VX_STRAY_VARIABLE");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->words.size(), 1u);
  EXPECT_EQ(out->timing_s.at("samples"), 1600.0);
  EXPECT_FALSE(fs::exists(rt.work / "whisperx_in.f32"));
  EXPECT_FALSE(fs::exists(rt.work / "whisperx_out.json"));
  auto seen = rt.seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& env = seen[0].find("env")->as_object();
  std::vector<std::string> names;
  for (const auto& [k, v] : env) names.push_back(k);
  // Python adds LC_CTYPE when it coerces the C locale; nothing else appears.
  std::erase(names, "LC_CTYPE");
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(env.at("HOME").as_string(), (rt.work / "cache").string());
  EXPECT_EQ(env.count("VX_STRAY_VARIABLE"), 0u);
  EXPECT_EQ(seen[0].find("isolated")->as_pos_int(), 1u);  // "-I"
  EXPECT_EQ(seen[0].find("cwd")->as_string(), (rt.work / "cache").string());
  const auto& argv = seen[0].find("argv")->as_array();
  std::vector<std::string> args;
  for (const auto& a : argv) args.push_back(a.as_string());
  const auto wxr = rt.located();
  EXPECT_EQ(args,
            (std::vector<std::string>{(rt.runtime / "run.py").string(), "--model",
                                      wxr.model_dir.string(), "--align-dir", wxr.align_dir.string(),
                                      "--threads", std::to_string(wxr.threads), "--batch-size", "4",
                                      "--cache-dir", (rt.work / "cache").string(), "--audio",
                                      (rt.work / "whisperx_in.f32").string(), "--out",
                                      (rt.work / "whisperx_out.json").string()}));
}

TEST(WhisperxRun, OneShotFailures) {
  struct Case {
    const char* behaviour;
    std::chrono::seconds timeout;
    const char* want;  // empty: a result
  };
  const Case cases[] = {
      {R"({"mode":"crash"})", kAmple,
       "the second transcriber failed (exit status: 3): trace 2 | trace 3 | trace 4 | trace 5 | "
       "trace 6 | trace 7"},
      {R"({"mode":"crash_after"})", kAmple, ""},
      {R"({"mode":"garbage"})", kAmple,
       "the second transcriber's output is missing or isn't valid"},
      {R"({"mode":"network"})", kAmple,
       "the second transcriber tried to use the network, which is never allowed "
       "(VANTREL_NETWORK_ATTEMPT huggingface.co)"},
      {R"({"mode":"hang"})", 1s, "timed out after 1 s"},
  };
  for (const auto& c : cases) {
    Runtime rt;
    rt.behave(c.behaviour);
    auto out = rt.located().run(kSamples, rt.work, c.timeout, {});
    if (*c.want) {
      ASSERT_FALSE(out) << c.behaviour;
      EXPECT_EQ(out.error(), c.want);
    } else {
      EXPECT_TRUE(out) << c.behaviour << ": " << out.error();
    }
    EXPECT_FALSE(fs::exists(rt.work / "whisperx_in.f32")) << c.behaviour;
  }
  Runtime rt;
  rt.behave(R"({"mode":"hang"})");
  auto out = rt.located().run({}, rt.work, 60s, [] { return true; });
  EXPECT_EQ(out.error(), "cancelled");
}

TEST(WhisperxRun, KeptLoadedServesSeveralRequestsFromAPrivateFolder) {
  Runtime rt;
  auto w = rt.located();
  ASSERT_TRUE(w.run_kept(kSamples, rt.work, kAmple, {}));
  ASSERT_TRUE(w.run_kept(kSamples, rt.work, kAmple, {}));
  EXPECT_EQ(rt.serves(), 1u);
  EXPECT_EQ(rt.seen().size(), 1u);
  // Its home is a folder of its own beside the work folder, not a name
  // anyone could guess in the shared temporary folder.
  auto home = wx::served_home();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->parent_path(), rt.work.parent_path());
  EXPECT_NE(home->filename(), "vantrel-whisperx-" + std::to_string(::getpid()));
  struct stat st {};
  ASSERT_EQ(::stat(home->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_FALSE(wx::unload_idle(std::chrono::steady_clock::now()));
  EXPECT_TRUE(wx::unload_idle(std::chrono::steady_clock::now() + 601s));
  EXPECT_FALSE(wx::served_home());
}

TEST(WhisperxRun, KeptLoadedFallsBackOrGivesUp) {
  struct Case {
    const char* behaviour;
    const char* log;   // the fallback's warning, or empty
    const char* want;  // the error, or empty for a result
  };
  const Case cases[] = {
      {R"({"mode":"error"})",
       "the loaded WhisperX failed (error: scripted failure); running it once instead",
       "the second transcriber failed (exit status: 2): trace 2 | trace 3 | trace 4 | trace 5 | "
       "trace 6 | trace 7"},
      {R"({"mode":"crash"})", "the loaded WhisperX failed (it quit); running it once instead",
       "the second transcriber failed (exit status: 3): trace 2 | trace 3 | trace 4 | trace 5 | "
       "trace 6 | trace 7"},
      {R"({"mode":"garbage"})",
       "the loaded WhisperX failed (its output is missing or isn't valid); running it once instead",
       "the second transcriber's output is missing or isn't valid"},
      {R"({"mode":"network"})", "",
       "the second transcriber tried to use the network, which is never allowed "
       "(VANTREL_NETWORK_ATTEMPT huggingface.co)"},
      // The attempt comes after more than a pipe holds, so it is still on its
      // way in when the answer arrives.
      {R"({"mode":"network","noise_kb":256})", "",
       "the second transcriber tried to use the network, which is never allowed "
       "(VANTREL_NETWORK_ATTEMPT huggingface.co)"},
  };
  for (const auto& c : cases) {
    Runtime rt;
    rt.behave(c.behaviour);
    vx_core::log::Capture capture("warn");
    auto out = rt.located().run_kept(kSamples, rt.work, kAmple, {});
    ASSERT_FALSE(out) << c.behaviour;
    EXPECT_EQ(out.error(), c.want) << c.behaviour;
    bool logged = false;
    for (const auto& r : capture.records()) logged |= r.message == c.log;
    EXPECT_EQ(logged, *c.log != 0) << c.behaviour;
    EXPECT_FALSE(wx::served_home()) << c.behaviour;  // shut down after a failure
  }
}

TEST(WhisperxRun, ASlowLoadCountsAgainstTheRequestsTimeLimitAndCancelKills) {
  Runtime rt;
  rt.behave(R"({"mode":"ok","load_s":30})");
  auto w = rt.located();
  auto slow = w.run_kept(kSamples, rt.work, 1s, {});
  EXPECT_EQ(slow.error(), "timed out after 1 s");
  EXPECT_FALSE(wx::served_home());
  auto cancelled = w.run_kept(kSamples, rt.work, 60s, [] { return true; });
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_FALSE(wx::served_home());
}

TEST(WhisperxRun, ABusySlotMakesASecondJobRunOnce) {
  Runtime rt;
  rt.behave(R"({"mode":"ok","load_s":2})");
  auto w = rt.located();
  std::jthread first([&] { EXPECT_TRUE(w.run_kept(kSamples, rt.work, kAmple, {})); });
  while (rt.serves() == 0) std::this_thread::sleep_for(10ms);
  Runtime other;
  auto second = other.located().run_kept(kSamples, other.work, kAmple, {});
  ASSERT_TRUE(second);
  EXPECT_EQ(other.serves(), 0u);
  EXPECT_EQ(other.seen().size(), 1u);
}

TEST(WhisperxRun, WordsRoundToMillisecondsThenScale) {
  wx::WhisperxOut out;
  out.words = {{"b", 0.0625, 0.1, 0.9},
               {"...", 0.2, 0.3, 0.9},
               {"flat", 0.4, 0.4, 0.9},
               {"a.", 0.0625, 0.08, 0.5},
               {"nan", std::nan(""), 1.0, 0.5}};
  auto at48 = wx::to_words(out, 48000);
  ASSERT_EQ(at48.size(), 2u);
  EXPECT_EQ(at48[0].text, "a");
  EXPECT_EQ(at48[0].punct, ".");
  EXPECT_EQ(at48[0].start, 3024);
  EXPECT_EQ(at48[1].text, "b");
  EXPECT_FALSE(at48[1].is_filler);
  EXPECT_EQ(wx::to_words(out, 44100)[0].start, 2778);
}

}  // namespace whisperx_run_test
