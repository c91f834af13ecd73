#include "speech_fixture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "vx_test/made_once.hpp"

extern char** environ;

namespace vx_acoustic::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const char* base = std::getenv("VX_TEST_TMP");
  fs::path root = base ? fs::path(base) : fs::temp_directory_path();
  path_ =
      root / ("vantrel-acoustic-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void must_run(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& a : argv) line += a + " ";
  ASSERT_EQ(run_program(argv), 0) << line;
}

std::vector<float> decode(const fs::path& file, std::uint32_t rate) {
  // Its own name in the temporary folder: several tests decode the same
  // shared recording at once, and its folder may not be ours to write.
  static std::atomic<unsigned> decoded = 0;
  const fs::path raw = fs::temp_directory_path() / ("vantrel-decode-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(decoded++) + ".f32");
  must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.string(), "-ac", "1", "-ar",
            std::to_string(rate), "-f", "f32le", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  fs::remove(raw);
  return out;
}

std::vector<float> read_pcm16(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> out;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      for (std::size_t k = at + 8; k + 2 <= end; k += 2) {
        std::int16_t v = 0;
        std::memcpy(&v, bytes.data() + k, 2);
        out.push_back(static_cast<float>(v) / 32768.0f);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

void write_wav(const fs::path& file, const std::vector<float>& samples, std::uint32_t rate) {
  fs::path raw = file;
  raw += ".f32";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * 4));
  must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "f32le", "-ar", std::to_string(rate),
            "-ac", "1", "-i", raw.string(), "-c:a", "pcm_f32le", file.string()});
  fs::remove(raw);
}

std::vector<fs::path> librivox() {
  std::vector<fs::path> out;
  const fs::path dir = "/usr/share/pocketsphinx/test/data/librivox";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".wav") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

Clip make_clip(const fs::path& dir, Length length) {
  const bool full = length == Length::Full;
  Clip clip;
  const std::uint32_t r = clip.rate;
  auto speak = [&](const std::string& name, const std::string& text) {
    fs::path wav = dir / (name + ".wav");
    must_run({"espeak-ng", "-s", "150", "-w", wav.string(), text});
    return decode(wav, r);
  };
  auto sox = [&](const std::string& name, std::vector<std::string> effect) {
    fs::path wav = dir / (name + ".wav");
    std::vector<std::string> argv = {"sox", "-n", "-r", std::to_string(r), "-c",
                                     "1",   "-b", "16", wav.string()};
    argv.insert(argv.end(), effect.begin(), effect.end());
    must_run(argv);
    return decode(wav, r);
  };
  auto append = [&](const std::vector<float>& part) {
    Span s{static_cast<std::int64_t>(clip.samples.size()), 0};
    clip.samples.insert(clip.samples.end(), part.begin(), part.end());
    s.end = static_cast<std::int64_t>(clip.samples.size());
    return s;
  };
  auto pause = [&](double seconds) {
    auto s = append(std::vector<float>(static_cast<std::size_t>(seconds * r), 0.0f));
    if (seconds > 1.0) clip.pauses.push_back(s);
  };

  if (length == Length::Tiny) {
    pause(1.05);
    clip.speech.push_back(append(speak("one", "The quick brown fox jumps.")));
    pause(1.2);
    clip.speech.push_back(append(speak("two", "Finally the fox went home.")));
    pause(1.05);
  } else {
    auto one =
        speak("one", full ? "The quick brown fox jumps over the lazy dog near the river bank."
                          : "The quick brown fox jumps over the lazy dog.");
    auto two = speak("two", full ? "Then it rested for a while and watched the boats go by."
                                 : "Then it watched the boats go by.");
    auto three = speak("three", full ? "Finally the fox went home before the evening rain."
                                     : "Finally the fox went home.");
    // A breath: pink noise limited to the band where breath noise lies, with
    // soft edges.
    auto breath = sox("breath", {"synth", "0.35", "pinknoise", "highpass", "300", "lowpass", "5000",
                                 "fade", "h", "0.08", "0.35", "0.1", "vol", "0.01"});
    auto click = sox("click", {"synth", "0.004", "whitenoise", "vol", "0.9"});

    pause(full ? 2.5 : 1.2);
    clip.speech.push_back(append(one));
    pause(1.2);
    clip.breath = append(breath);
    pause(full ? 0.8 : 0.5);
    clip.speech.push_back(append(two));
    pause(full ? 2.0 : 1.2);
    clip.click = append(click);
    pause(full ? 1.5 : 1.1);
    clip.speech.push_back(append(three));
    pause(full ? 2.5 : 1.2);
  }

  // A faint room noise everywhere, so that silence is not digital zero.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.0003f);
  for (float& s : clip.samples) s += noise(rng);
  return clip;
}

void write_talking_video(const fs::path& video, const Clip& clip, const fs::path& work) {
  write_wav(work / "talk.wav", clip.samples, clip.rate);
  must_run({"ffmpeg",
            "-nostdin",
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            "color=c=gray:s=160x90:r=25",
            "-i",
            (work / "talk.wav").string(),
            "-shortest",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-c:a",
            "aac",
            "-b:a",
            "128k",
            video.string()});
}

namespace {

// The failures the running test has had so far.
int failures_so_far() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return 0;
  const auto* result = test->result();
  int failed = 0;
  for (int k = 0; k < result->total_part_count(); ++k)
    failed += result->GetTestPartResult(k).failed() ? 1 : 0;
  return failed;
}

// The clip and its video, with the clip's samples and stretches as files.
bool write_talk_folder(const fs::path& dir, Length length) {
  const int before = failures_so_far();
  const Clip clip = make_clip(dir, length);
  write_talking_video(dir / "talk.mp4", clip, dir);
  std::ofstream(dir / "clip.f32", std::ios::binary)
      .write(reinterpret_cast<const char*>(clip.samples.data()),
             static_cast<std::streamsize>(clip.samples.size() * sizeof(float)));
  std::ofstream stretches(dir / "clip.txt");
  stretches << "rate " << clip.rate << "\n";
  auto put = [&](const char* kind, const Span& s) {
    stretches << kind << " " << s.start << " " << s.end << "\n";
  };
  for (const Span& s : clip.speech) put("speech", s);
  put("breath", clip.breath);
  put("click", clip.click);
  for (const Span& s : clip.pauses) put("pause", s);
  stretches.close();
  return stretches && failures_so_far() == before;
}

}  // namespace

std::string talk_name(Length length) {
  switch (length) {
    case Length::Full:
      return "talk";
    case Length::Short:
      return "short-talk";
    case Length::Tiny:
      return "tiny-talk";
  }
  return "talk";
}

std::optional<fs::path> shared_talk_folder(Length length) {
  return vx_test::made_once(talk_name(length),
                            [&](const fs::path& dir) { return write_talk_folder(dir, length); });
}

Clip read_talk_clip(const fs::path& dir) {
  Clip clip;
  std::ifstream samples(dir / "clip.f32", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(samples)), {});
  clip.samples.resize(bytes.size() / sizeof(float));
  std::memcpy(clip.samples.data(), bytes.data(), clip.samples.size() * sizeof(float));
  std::ifstream stretches(dir / "clip.txt");
  for (std::string kind; stretches >> kind;) {
    if (kind == "rate") {
      stretches >> clip.rate;
      continue;
    }
    Span s;
    stretches >> s.start >> s.end;
    if (kind == "speech") clip.speech.push_back(s);
    if (kind == "breath") clip.breath = s;
    if (kind == "click") clip.click = s;
    if (kind == "pause") clip.pauses.push_back(s);
  }
  EXPECT_FALSE(clip.samples.empty() || clip.speech.empty()) << dir;
  return clip;
}

}  // namespace vx_acoustic::testing

// ONNX Runtime keeps a few bytes for the life of the process (seen when a
// model fails to load); that is the library's own, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libonnxruntime.so\n";
}
