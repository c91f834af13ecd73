// The transcription stage on a real analysed video: the cloud recogniser is
// a loopback HTTPS server of our own that answers with the words the test
// spoke, and the second transcriber is the python stand-in runtime.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "speech_fixture.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/transcribe_stage.hpp"
#include "vx_test/loopback.hpp"
#include "vx_test/source_dir.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace transcribe_stage_test {

namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;
namespace stage = vx_jobs::transcribe;
using vx_core::schema::transcript::TranscriberId;

std::string file_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

vx_media::sidecar::Sidecar tools() {
  return *vx_media::sidecar::Sidecar::locate();
}

// One spoken video for the whole program, analysed afresh per test.
struct Spoken {
  fx::TempDir dir;
  fx::Clip clip;
  fs::path video = dir / "talk.mp4";
  Spoken() {
    const auto talk = fx::shared_talk_folder();
    if (!talk) std::abort();
    fs::copy_file(*talk / "talk.mp4", video);
    clip = fx::read_talk_clip(*talk);
  }
  // The words the test spoke: one per speech stretch, in seconds.
  std::string words_json() const {
    std::string out = "[";
    for (std::size_t k = 0; k < clip.speech.size(); ++k)
      out += fmt::format(
          R"({}{{"word":"word{}","punctuated_word":"Word{}.","start":{},"end":{},"confidence":0.9,"speaker":0}})",
          k ? "," : "", k, k, clip.speech[k].start / 48000.0, clip.speech[k].end / 48000.0);
    return out + "]";
  }
  std::string local_words_json() const {
    std::string out = "[";
    for (std::size_t k = 0; k < clip.speech.size(); ++k)
      out += fmt::format(R"({}{{"text":"word{}","start":{},"end":{},"score":0.8}})", k ? "," : "",
                         k, clip.speech[k].start / 48000.0 + 0.01, clip.speech[k].end / 48000.0);
    return out + "]";
  }
};

const Spoken& spoken() {
  static const Spoken s;
  return s;
}

const vx_test::loopback::TestCa& shared_ca() {
  static const auto ca =
      vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("stage-ca"));
  return ca;
}

// The listen endpoint: answers with the spoken words and counts requests.
struct Cloud {
  vx_test::loopback::HttpsServer server{shared_ca()};
  std::mutex mutex;
  int requests = 0;
  std::string duration = "";
  explicit Cloud(std::string words) {
    server.routes().Post("/v1/listen", [this, words](const httplib::Request& req,
                                                     httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++requests;
      const auto type = req.get_header_value("Content-Type");
      const bool flac = type == "audio/flac" && req.body.starts_with("fLaC");
      const bool aac = type == "audio/aac" && req.body.starts_with("\xFF");
      const bool ok = req.get_header_value("Authorization") == "Token test-key" && (flac || aac);
      res.status = ok ? 200 : 400;
      const std::string meta =
          duration.empty() ? "" : R"("metadata":{"request_id":"r1","duration":)" + duration + "},";
      res.set_content(
          "{" + meta + R"("results":{"channels":[{"alternatives":[{"words":)" + words + "}]}]}}",
          "application/json");
    });
    server.start();
  }
  int seen() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

// A stand-in runtime and its models.
struct Local {
  fs::path root = vx_test::loopback::temp_folder("stage-wx");
  fs::path runtime = root / "runtime", models = root / "models";
  Local() {
    fs::create_directories(runtime / ".venv/bin");
    fs::create_symlink("/usr/bin/python3", runtime / ".venv/bin/python");
    fs::copy_file(vx_test::source_dir() / "../../testing/whisperx_standin/run.py",
                  runtime / "run.py");
    // The default profile chooses the turbo model.
    for (auto f : {"whisperx_faster_whisper_large_v3_turbo/model.bin",
                   "whisperx_faster_whisper_large_v3_turbo/config.json",
                   "whisperx_align_en/wav2vec2_fairseq_base_ls960_asr_ls960.pth"}) {
      fs::create_directories((models / f).parent_path());
      std::ofstream(models / f) << "x";
    }
  }
  ~Local() { vx_transcribe::whisperx::unload_served(); }
  void behave(const std::string& json) const { std::ofstream(runtime / "behaviour.json") << json; }
  std::size_t starts() const {
    std::ifstream f(runtime / "seen.json");
    std::size_t n = 0;
    for (std::string line; std::getline(f, line);) ++n;
    return n;
  }
};

struct Job {
  fx::TempDir dir;
  vx_core::profile::Profile profile = vx_core::profile::Profile::default_profile();
  vx_jobs::analyze::Analysis analysis = analysed(dir, profile);
  static vx_jobs::analyze::Analysis analysed(const fx::TempDir& dir,
                                             const vx_core::profile::Profile& profile) {
    auto a = vx_jobs::analyze::analyze(tools(), spoken().video, dir / "cache", profile,
                                       vx_acoustic::vad::SileroVad::find(), nullptr);
    if (!a) {
      ADD_FAILURE() << a.error().message();
      std::abort();
    }
    return std::move(*a);
  }
  stage::TranscribeSetup setup(Cloud* cloud, const Local& local) const {
    stage::TranscribeSetup s;
    s.whisperx_dir = local.runtime;
    s.models_dir = local.models;
    if (cloud) {
      stage::DeepgramAccess acc;
      acc.key = "test-key";
      acc.transport =
          std::make_shared<vx_transcribe::deepgram::DirectTransport>(shared_ca().ca_cert);
      acc.pause = [](std::chrono::milliseconds) {};
      acc.endpoint = cloud->server.base_url() + "/v1/listen";
      s.deepgram = std::move(acc);
    }
    return s;
  }
  std::expected<stage::TranscriptFile, vx_jobs::analyze::JobError> run(
      Cloud* cloud, const Local& local, std::vector<std::string>* labels = nullptr) {
    return stage::transcribe_stage(tools(), analysis, profile, setup(cloud, local), nullptr,
                                   [&](std::string_view l, double f) {
                                     if (labels) labels->push_back(fmt::format("{} {}", l, f));
                                   });
  }
  fs::path folder() const { return analysis.dir.stage("transcribe"); }
};

TEST(TranscribeStage, BuildsFromBothRecognisersAndARerunPaysForNothing) {
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"ok","words":)" + spoken().local_words_json() + "}");
  Job job;
  std::vector<std::string> labels;
  auto first = job.run(&cloud, local, &labels);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(labels, (std::vector<std::string>{"transcribing 0", "transcribing 0.3",
                                              "transcribing 1", "merging 0", "merging 1"}));
  const auto& words = first->transcript.words;
  ASSERT_EQ(words.size(), spoken().clip.speech.size());
  EXPECT_EQ(first->transcript.sources,
            (std::vector{TranscriberId::DeepgramNova3, TranscriberId::Whisperx}));
  EXPECT_EQ(words[0].text, "Word0");
  EXPECT_EQ(words[0].punct, ".");
  EXPECT_EQ(words[0].asr_start.value, spoken().clip.speech[0].start);
  EXPECT_EQ(words[0].heard_by.size(), 2u);
  EXPECT_TRUE(words[0].aligned_start);
  EXPECT_EQ(first->version, "deepgram+whisperx-v4");
  EXPECT_TRUE(first->warnings.empty());
  EXPECT_TRUE(fs::is_regular_file(job.folder() / "transcript.json"));
  EXPECT_EQ(cloud.seen(), 1);
  EXPECT_EQ(local.starts(), 1u);

  auto second = job.run(&cloud, local);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(cloud.seen(), 1);
  EXPECT_EQ(local.starts(), 1u);
  // Without access the cached reply still serves.
  EXPECT_TRUE(job.run(nullptr, local));
}

TEST(TranscribeStage, APlaceholderIsNeverTakenForTheServicesReply) {
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"ok","words":[]})");
  Job job;
  auto real = job.analysis;
  job.analysis.track.regions.clear();
  job.analysis.track.noise_floor_db = -70.0;
  auto silent = job.run(&cloud, local);
  ASSERT_TRUE(silent) << silent.error().message();
  EXPECT_TRUE(silent->transcript.words.empty());
  EXPECT_EQ(silent->warnings, std::vector<std::string>{"No audio, so it wasn't auto-edited."});
  EXPECT_EQ(cloud.seen(), 0);
  EXPECT_TRUE(fs::is_regular_file(job.folder() / "no_speech"));
  // The profile now finds speech: the service is asked after all.
  job.analysis = real;
  auto spoken_run = job.run(&cloud, local);
  ASSERT_TRUE(spoken_run) << spoken_run.error().message();
  EXPECT_EQ(cloud.seen(), 1);
  EXPECT_EQ(spoken_run->transcript.words.size(), spoken().clip.speech.size());
}

// A region that ends before it starts takes no speech away: half a second
// of speech in a quiet room is still sent to the service.
TEST(TranscribeStage, AReversedRegionTakesNoSpeechAway) {
  using vx_core::schema::speech::RegionKind;
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"ok","words":[]})");
  Job job;
  const std::int64_t half = job.analysis.track.source_rate.get() / 2;
  job.analysis.track.regions = {{{0}, {half}, RegionKind::Speech},
                                {{3 * half}, {2 * half}, RegionKind::Speech}};
  job.analysis.track.noise_floor_db = -70.0;
  auto got = job.run(&cloud, local);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(cloud.seen(), 1);
  EXPECT_TRUE(got->warnings.empty());
  EXPECT_FALSE(fs::exists(job.folder() / "no_speech"));
}

TEST(TranscribeStage, ARememberedLocalFailureIsRetriedOnceTheRuntimeChanges) {
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"crash"})");
  Job job;
  auto first = job.run(&cloud, local);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_EQ(first->warnings.size(), 1u);
  EXPECT_TRUE(first->warnings[0].starts_with(
      "The second transcriber didn't run: the second transcriber failed"));
  EXPECT_EQ(first->transcript.sources, std::vector{TranscriberId::DeepgramNova3});
  const auto starts = local.starts();
  EXPECT_GE(starts, 1u);

  auto again = job.run(&cloud, local);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->warnings, first->warnings);
  EXPECT_EQ(local.starts(), starts);  // not started again

  local.behave(R"({"mode":"ok","words":)" + spoken().local_words_json() + "}");
  std::ofstream(local.models / "whisperx_faster_whisper_large_v3_turbo/model.bin")
      << "a newer model";
  auto retried = job.run(&cloud, local);
  ASSERT_TRUE(retried) << retried.error().message();
  EXPECT_GT(local.starts(), starts);
  EXPECT_TRUE(retried->warnings.empty());
  EXPECT_EQ(retried->transcript.sources,
            (std::vector{TranscriberId::DeepgramNova3, TranscriberId::Whisperx}));
  EXPECT_EQ(cloud.seen(), 1);
}

TEST(TranscribeStage, AFailedCloudAnswerIsNoProgress) {
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"ok","words":[]})");
  Job job;
  auto setup = job.setup(&cloud, local);
  setup.deepgram->key = "refused-key";
  std::vector<std::string> labels;
  auto refused = stage::transcribe_stage(
      tools(), job.analysis, job.profile, setup, nullptr,
      [&](std::string_view l, double f) { labels.push_back(fmt::format("{} {}", l, f)); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(labels, std::vector<std::string>{"transcribing 0"});
}

TEST(TranscribeStage, CloudAccessAndTheSecondTranscriberSwitch) {
  Local local;
  Job job;
  auto off = job.run(nullptr, local);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().message(),
            "[transcribing] " + spoken().video.string() +
                ": Transcription needed: the transcription service is off. Transcription needs the "
                "online service "
                "(set up on this computer, local-only mode off); then retry from \"Transcribe\".");
  Cloud cloud(spoken().words_json());
  job.profile.transcribe.whisperx = false;
  auto cloud_only = job.run(&cloud, local);
  ASSERT_TRUE(cloud_only) << cloud_only.error().message();
  EXPECT_EQ(cloud_only->transcript.sources, std::vector{TranscriberId::DeepgramNova3});
  EXPECT_EQ(local.starts(), 0u);
  for (const auto& e : fs::directory_iterator(job.folder()))
    EXPECT_FALSE(e.path().filename().string().starts_with("whisperx_")) << e.path();
}

TEST(TranscribeStage, AReplyLongerThanTheAudioIsReported) {
  for (auto [extra, warned] : {std::pair{0.6, true}, std::pair{0.4, false}}) {
    Cloud cloud(spoken().words_json());
    Local local;
    Job job;
    job.profile.transcribe.whisperx = false;
    const double seconds = static_cast<double>(spoken().clip.samples.size()) / 48000.0;
    cloud.duration = fmt::format("{}", seconds + extra);
    auto r = job.run(&cloud, local);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->warnings.size(), warned ? 1u : 0u) << extra;
    if (warned) {
      EXPECT_TRUE(r->warnings[0].starts_with("The transcription reports ")) << r->warnings[0];
    }
  }
}

TEST(TranscribeStage, CompressedUploadsMoveWordsBackByTheEncodersPriming) {
  Cloud cloud(spoken().words_json());
  Local local;
  Job job;
  job.profile.transcribe.whisperx = false;
  auto s = job.setup(&cloud, local);
  s.deepgram_params.compress = true;
  auto r = stage::transcribe_stage(tools(), job.analysis, job.profile, s, nullptr, {});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->transcript.words[0].asr_start.value, spoken().clip.speech[0].start - 3072);
  // Its own cache name: the reply to the FLAC upload is never taken for it.
  EXPECT_TRUE(fs::exists(job.folder() /
                         stage::deepgram_name(vx_core::digest::blake3_hex(
                                                  {file_bytes(job.analysis.dir.analysis_flac())}),
                                              s.deepgram_params)));
  auto again =
      stage::listen_again(job.analysis, job.profile, *s.deepgram, {}, [] { return false; });
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->front().start, spoken().clip.speech[0].start);
  EXPECT_EQ(cloud.seen(), 2);
}

TEST(TranscribeStage, AnEarlyUploadFillsTheCacheTheStageThenUses) {
  Cloud cloud(spoken().words_json());
  Local local;
  Job job;
  job.profile.transcribe.whisperx = false;
  const auto s = job.setup(&cloud, local);
  const auto rate = job.analysis.track.source_rate.get();
  EXPECT_EQ(stage::prefetch_deepgram(tools(), job.analysis.dir, rate, job.profile.transcribe,
                                     *s.deepgram, s.deepgram_params, nullptr),
            std::nullopt);
  EXPECT_EQ(stage::prefetch_deepgram(tools(), job.analysis.dir, rate, job.profile.transcribe,
                                     *s.deepgram, s.deepgram_params, nullptr),
            std::nullopt);
  EXPECT_EQ(cloud.seen(), 1);
  auto r = job.run(nullptr, local);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->transcript.words.size(), spoken().clip.speech.size());
  EXPECT_EQ(cloud.seen(), 1);
}

TEST(TranscribeStage, LocalTimeLimitGrowsPerFullMinute) {
  EXPECT_EQ(stage::whisperx_timeout(61 * 16000), std::chrono::seconds(540));
  EXPECT_EQ(stage::whisperx_timeout(59 * 16000), std::chrono::seconds(420));
  EXPECT_EQ(stage::whisperx_name("ab", "", true),
            "whisperx_ab_whisperx_faster_whisper_large_v3_turbo_3.8.6_sidecar-v3.json");
  EXPECT_EQ(stage::whisperx_name("ab", "_0-16000", false),
            "whisperx_ab_0-16000_whisperx_faster_whisper_large_v3_3.8.6_sidecar-v3.json");
}

// A name as long as the file system allows leaves no room for the names
// made from it beside the video; the stage goes on without them.
TEST(TranscribeStage, AVideoWithTheLongestNameIsTranscribed) {
  Cloud cloud(spoken().words_json());
  Local local;
  local.behave(R"({"mode":"ok","words":)" + spoken().local_words_json() + "}");
  Job job;
  const fs::path video = job.dir / (std::string(251, 'n') + ".mp4");
  fs::create_hard_link(spoken().video, video);
  job.analysis.media.path = video;
  auto r = job.run(&cloud, local);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->transcript.words.size(), spoken().clip.speech.size());
  EXPECT_EQ(cloud.seen(), 1);
}

}  // namespace transcribe_stage_test
