// The whole pipeline through the job worker: a video of espeak-ng speech with
// a line said twice, a filler and long pauses over a generated picture is
// added to a real job store; the loopback cloud recogniser and the loopback
// AI service answer; the job reaches review with a plan that keeps every
// word of the last take and drops the first take, the filler and the pauses.
// It leaves its title and visual track in the job folder and counts as
// current. Run again, it asks neither service anything.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "ai_service.hpp"
#include "core_support.hpp"
#include "speech_fixture.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_app/estimate.hpp"
#include "vx_app/pipeline.hpp"
#include "vx_jobs/plan_stage.hpp"
#include "vx_jobs/review.hpp"
#include "vx_jobs/title.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_test/loopback.hpp"

namespace pipeline_test {

namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;
using vx_app::testing::eventually;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kSpeechRate = 22050;  // what espeak-ng writes

struct Spoken {
  std::string text;
  std::int64_t start = 0;
  std::int64_t end = 0;
  enum Role { Kept, FirstTake, Filler } role = Kept;
};

struct Talk {
  fs::path video;
  std::vector<Spoken> words;
  std::vector<std::pair<std::int64_t, std::int64_t>> pauses;  // the long silences
};

// The samples of espeak-ng's output: 16-bit mono PCM at its own rate.
std::vector<float> read_speech(const fs::path& wav) {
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

// Each word spoken alone and laid down at a known place, so that the test
// knows where every word's sound lies. The talk is put together at the
// speech synthesiser's rate and the video carries it at 48 kHz; positions
// are given at 48 kHz.
Talk record_talk(const fs::path& dir) {
  Talk t;
  std::vector<float> samples;
  std::map<std::string, std::vector<float>> voiced;
  auto at48 = [](std::size_t n) { return static_cast<std::int64_t>(n) * kRate / kSpeechRate; };
  auto silence = [&](int ms) { samples.resize(samples.size() + kSpeechRate / 1000 * ms, 0.0f); };
  auto say = [&](const std::string& text, Spoken::Role role) {
    auto& audio = voiced[text];
    if (audio.empty()) {
      const auto wav = dir / ("w" + std::to_string(voiced.size()) + ".wav");
      fx::must_run({"espeak-ng", "-s", "165", "-w", wav.string(), text});
      audio = read_speech(wav);
    }
    std::size_t a = 0, b = audio.size();
    while (a < b && std::abs(audio[a]) < 0.01f) ++a;
    while (b > a && std::abs(audio[b - 1]) < 0.01f) --b;
    const std::size_t at = samples.size();
    samples.insert(samples.end(), audio.begin() + static_cast<std::ptrdiff_t>(a),
                   audio.begin() + static_cast<std::ptrdiff_t>(b));
    t.words.push_back({text, at48(at), at48(samples.size()), role});
    silence(70);
  };
  auto line = [&](std::initializer_list<const char*> words, Spoken::Role role) {
    for (const char* w : words) say(w, role);
  };
  auto pause = [&](int ms) {
    const std::size_t at = samples.size();
    silence(ms);
    t.pauses.emplace_back(at48(at), at48(samples.size()));
  };
  silence(600);
  line({"we", "plan", "the", "edit", "today"}, Spoken::Kept);
  pause(1600);
  line({"the", "cuts", "land", "on"}, Spoken::FirstTake);
  silence(500);
  line({"the", "cuts", "land", "on", "frames"}, Spoken::Kept);
  silence(500);
  say("um", Spoken::Filler);
  pause(1500);
  line({"thank", "you", "for", "watching"}, Spoken::Kept);
  silence(700);
  for (std::size_t k = 0; k < samples.size(); ++k)
    samples[k] += 0.0004f * static_cast<float>((k * 2654435761u % 1000) / 500.0 - 1.0);
  fx::write_wav(dir / "talk.wav", samples, kSpeechRate);
  t.video = dir / "talk.mp4";
  fx::must_run({"ffmpeg",
                "-nostdin",
                "-loglevel",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "testsrc2=size=320x180:rate=30",
                "-i",
                (dir / "talk.wav").string(),
                "-shortest",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "aac",
                "-ar",
                "48000",
                "-b:a",
                "128k",
                t.video.string()});
  return t;
}

// The listen endpoint: answers with the words the test spoke and counts
// what it was asked.
struct Recogniser {
  vx_test::loopback::TestCa ca =
      vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("pipeline-ca"));
  vx_test::loopback::HttpsServer server{ca};
  std::mutex mutex;
  int requests = 0;
  explicit Recogniser(const Talk& talk) {
    std::string words = "[";
    for (std::size_t k = 0; k < talk.words.size(); ++k) {
      const auto& w = talk.words[k];
      words += fmt::format(
          R"({}{{"word":"{}","punctuated_word":"{}","start":{},"end":{},"confidence":0.95,"speaker":0}})",
          k ? "," : "", w.text, w.text, static_cast<double>(w.start) / kRate,
          static_cast<double>(w.end) / kRate);
    }
    words += "]";
    server.routes().Post("/v1/listen", [this, words](const httplib::Request& req,
                                                     httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++requests;
      res.status = req.get_header_value("Authorization") == "Token test-key" ? 200 : 401;
      res.set_content(
          R"({"metadata":{"request_id":"r1"},"results":{"channels":[{"alternatives":[{"words":)" +
              words + "}]}]}}",
          "application/json");
    });
    server.start();
  }
  int seen() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

// What the AI edit answers for the talk's words: the first attempt at the
// second line is a retake, the hesitation a filler.
constexpr std::string_view kAnswer = R"({"lines":[
 {"line":"we plan the edit today","unsure":false,"attempts":[{"first_word":0,"last_word":4,"kind":"last complete"}]},
 {"line":"the cuts land on frames","unsure":false,"attempts":[{"first_word":5,"last_word":8,"kind":"false start"},{"first_word":9,"last_word":13,"kind":"last complete"}]},
 {"line":"thank you for watching","unsure":false,"attempts":[{"first_word":15,"last_word":18,"kind":"last complete"}]}],
 "ranges":[
 {"first_word":0,"last_word":4,"action":"keep","label":"content","note":"the opening line"},
 {"first_word":5,"last_word":8,"action":"cut","label":"retake","note":"said again right after"},
 {"first_word":9,"last_word":13,"action":"keep","label":"content","note":"the last take"},
 {"first_word":14,"last_word":14,"action":"cut","label":"filler","note":"a hesitation"},
 {"first_word":15,"last_word":18,"action":"keep","label":"content","note":"the closing line"}]})";

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

TEST(Pipeline, AJobReachesReviewWithItsRetakeAndPausesCutAndARerunPaysForNothing) {
  vx_app::testing::TempDir dir;
  const Talk talk = record_talk(dir.path());
  Recogniser recogniser(talk);
  ai_service::AiService ai;

  vx_app::pipeline::Setup setup{*vx_media::sidecar::Sidecar::locate(),
                                dir / "cache",
                                vx_core::profile::Profile::default_profile(),
                                vx_acoustic::vad::SileroVad::find(),
                                {},
                                {},
                                nullptr,
                                std::nullopt,
                                {},
                                {},
                                {},
                                {}};
  setup.transcribe.whisperx_dir = dir / "no-local-runtime";
  setup.transcribe.models_dir = dir / "no-local-models";
  // The key comes with the door the core opens for each run, as it does
  // for a user's own saved key.
  vx_app::access::JobAccess door;
  door.transcription = {vx_app::access::Door::OwnKey, "test-key", std::nullopt};
  door.ai = {vx_app::access::Door::OwnKey, "sk-ant-loopback", std::nullopt};
  door.llm_model = "claude-loopback";
  std::mutex door_mutex;
  setup.access = [&] {
    std::lock_guard lock(door_mutex);
    return door;
  };
  vx_jobs::transcribe::DeepgramAccess cloud;
  cloud.transport =
      std::make_shared<vx_transcribe::deepgram::DirectTransport>(recogniser.ca.ca_cert);
  cloud.pause = [](std::chrono::milliseconds) {};
  cloud.endpoint = recogniser.server.base_url() + "/v1/listen";
  setup.transcribe.deepgram = std::move(cloud);
  vx_app::pipeline::AiAccess access;
  access.transport = std::make_shared<vx_retake::client::DirectJson>(ai.authorities());
  access.context.api_key = "sk-ant-loopback";
  access.context.model = "claude-loopback";
  access.context.url = ai.url("/v1/messages");
  access.context.sleep = [](vx_retake::client::Duration) {};
  setup.ai = std::move(access);
  const auto profile = setup.profile;
  ai.script({ai_service::Reply(200, ai_service::message_body(std::string(kAnswer))),
             ai_service::Reply(200, ai_service::message_body(R"({"title":"planning the edit"})"))});

  auto emitter = std::make_shared<vx_app::testing::RecordingEmitter>();
  vx_app::CoreConfig config =
      vx_app::testing::config_in(dir / "data" / "jobs.sqlite", dir / "cache");
  const auto stages = vx_app::pipeline::make_stages(std::move(setup));
  config.stages = stages;
  auto core = vx_app::AppCore::create(std::move(config), emitter);
  ASSERT_TRUE(core) << core.error().text();
  auto id = (*core)->db().insert(talk.video.string(), talk.video.string(), "talk.mp4", 1);
  ASSERT_TRUE(id && *id);
  (*core)->start_workers();
  (*core)->wake_workers();

  auto settled = [&] {
    auto row = (*core)->db().get(**id);
    return row && *row && ((*row)->state == "ready_for_review" || (*row)->state == "failed");
  };
  ASSERT_TRUE(eventually(settled, std::chrono::seconds(120)));
  auto row = **(*core)->db().get(**id);
  ASSERT_EQ(row.state, "ready_for_review") << row.error.value_or("");
  ASSERT_TRUE(row.blake3);
  EXPECT_EQ(recogniser.seen(), 1);
  const auto asked = ai.seen().size();
  EXPECT_GE(asked, 1u);

  // The stored plan, as review reads it back.
  auto analysis = vx_jobs::review::load_cached(vx_jobs::cache::JobDir(dir / "cache", *row.blake3));
  ASSERT_TRUE(analysis) << analysis.error().message();
  auto planned = vx_jobs::plan::plan_job(*analysis, profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto& keeps = planned->plan.keeps;
  ASSERT_FALSE(keeps.empty());
  auto kept_of = [&](std::int64_t a, std::int64_t b) {
    std::int64_t n = 0;
    for (const auto& k : keeps) n += overlap(a, b, k.a_in.value, k.a_out.value);
    return n;
  };
  for (const auto& w : talk.words) {
    const std::int64_t kept = kept_of(w.start, w.end);
    if (w.role == Spoken::Kept)
      EXPECT_EQ(kept, w.end - w.start) << "\"" << w.text << "\" at " << w.start;
    else
      EXPECT_EQ(kept, 0) << "\"" << w.text << "\" at " << w.start;
  }
  // Of each long pause at most the pacing and the edges' margins remain.
  for (auto [a, b] : talk.pauses) EXPECT_LT(kept_of(a, b), kRate * 7 / 10) << a;

  // The title the service gave, kept for the row and the folder alike.
  const vx_jobs::cache::JobDir job(dir / "cache", *row.blake3);
  const auto title = vx_jobs::title::load_title(job.path());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->from, vx_jobs::title::kFromClaude);
  EXPECT_EQ(row.title, title->title);
  // Vision is off by default: the track says so rather than being missing.
  const auto visual = vx_jobs::visual::load_visual(job.path());
  ASSERT_TRUE(visual);
  EXPECT_FALSE(visual->track.available);
  EXPECT_EQ(visual->track.note, vx_jobs::visual::kSwitchedOff);
  // Everything was just made under the current rules.
  auto shown = (*core)->get_job(**id);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->stale, std::nullopt);
  // Had it no title yet, the title alone would be offered again.
  auto untitled = *shown;
  untitled.title.reset();
  const auto judged = stages->stale(untitled);
  ASSERT_TRUE(judged);
  ASSERT_TRUE(judged->find("reason"));
  EXPECT_EQ(judged->find("reason")->as_string(), "no title yet");
  // Naming it again is priced by the title request over its words.
  auto words = vx_jobs::transcribe::load_transcript_in(job.path());
  ASSERT_TRUE(words);
  std::uint64_t length = words->transcript.words.size();
  for (const auto& w : words->transcript.words) length += w.text.size();
  const auto* estimate = judged->find("estimate");
  ASSERT_TRUE(estimate);
  EXPECT_EQ(*estimate->find("tokens"), vx_core::json::Value(vx_app::estimate::title_cap(length)));
  EXPECT_EQ(*estimate->find("paid"), vx_core::json::Value(true));

  // Run again: every stage finds its stored result and nobody is asked.
  auto finished_runs = [&](const std::vector<vx_app::testing::Event>& events) {
    return std::count_if(events.begin(), events.end(), [&](const vx_app::testing::Event& e) {
      return e.name == "job://state" && vx_app::testing::job_of(e) == **id &&
             vx_app::testing::state_of(e) == "ready_for_review";
    });
  };
  const auto before = finished_runs(emitter->events());
  ASSERT_TRUE((*core)->retry_job(**id, std::nullopt));
  ASSERT_TRUE(emitter->wait([&](const auto& events) { return finished_runs(events) > before; },
                            std::chrono::seconds(120)));
  EXPECT_EQ(recogniser.seen(), 1);
  EXPECT_EQ(ai.seen().size(), asked);

  // With the services closed, a Clips project's long video keeps the
  // transcript it has: nobody is asked and the project is ready again.
  {
    std::lock_guard lock(door_mutex);
    door.transcription = {vx_app::access::Door::Off, "", "local-only mode"};
    door.ai = door.transcription;
  }
  ASSERT_TRUE((*core)->db().set_kind(**id, "clips"));
  const auto clips_before = finished_runs(emitter->events());
  ASSERT_TRUE((*core)->retry_job(**id, "retake"));
  ASSERT_TRUE(
      emitter->wait([&](const auto& events) { return finished_runs(events) > clips_before; },
                    std::chrono::seconds(120)));
  EXPECT_EQ(recogniser.seen(), 1);

  // A transcription that must run again asks nobody and says why the job
  // could not go on.
  ASSERT_TRUE((*core)->retry_job(**id, "transcribing"));
  ASSERT_TRUE(eventually(
      [&] {
        auto r = (*core)->db().get(**id);
        return r && *r && (*r)->state == "failed";
      },
      std::chrono::seconds(120)));
  const auto failed = **(*core)->db().get(**id);
  EXPECT_EQ(failed.failed_stage, "transcribing");
  EXPECT_NE(failed.error.value_or("").find("Transcription needed: local-only mode."),
            std::string::npos)
      << failed.error.value_or("");
  EXPECT_EQ(recogniser.seen(), 1);
  EXPECT_EQ(ai.seen().size(), asked);
}

}  // namespace pipeline_test
