#include "talk_fixture.hpp"

#include <httplib.h>

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "speech_fixture.hpp"
#include "vx_acoustic/vad.hpp"

namespace vx_app::testing::talk {

namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;

namespace {

constexpr std::uint32_t kSpeechRate = 22050;  // what espeak-ng writes

}  // namespace

// Each word spoken alone and laid down at a known place, so that the caller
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
      audio = fx::read_pcm16(wav);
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

const std::string_view kEditAnswer = R"({"lines":[
 {"line":"we plan the edit today","unsure":false,"attempts":[{"first_word":0,"last_word":4,"kind":"last complete"}]},
 {"line":"the cuts land on frames","unsure":false,"attempts":[{"first_word":5,"last_word":8,"kind":"false start"},{"first_word":9,"last_word":13,"kind":"last complete"}]},
 {"line":"thank you for watching","unsure":false,"attempts":[{"first_word":15,"last_word":18,"kind":"last complete"}]}],
 "ranges":[
 {"first_word":0,"last_word":4,"action":"keep","label":"content","note":"the opening line"},
 {"first_word":5,"last_word":8,"action":"cut","label":"retake","note":"said again right after"},
 {"first_word":9,"last_word":13,"action":"keep","label":"content","note":"the last take"},
 {"first_word":14,"last_word":14,"action":"cut","label":"filler","note":"a hesitation"},
 {"first_word":15,"last_word":18,"action":"keep","label":"content","note":"the closing line"}]})";

const std::string_view kTitleAnswer = R"({"title":"planning the edit"})";

Recogniser::Recogniser(const Talk& talk)
    : ca(vx_test::loopback::make_test_ca(vx_test::loopback::temp_folder("talk-ca"))), server(ca) {
  std::string words = "[";
  for (std::size_t k = 0; k < talk.words.size(); ++k) {
    const auto& w = talk.words[k];
    words += fmt::format(
        R"({}{{"word":"{}","punctuated_word":"{}","start":{},"end":{},"confidence":0.95,"speaker":0}})",
        k ? "," : "", w.text, w.text, static_cast<double>(w.start) / kRate,
        static_cast<double>(w.end) / kRate);
  }
  words += "]";
  server.routes().Post(
      "/v1/listen", [this, words](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        ++requests_;
        res.status = req.get_header_value("Authorization") == "Token test-key" ? 200 : 401;
        res.set_content(
            R"({"metadata":{"request_id":"r1"},"results":{"channels":[{"alternatives":[{"words":)" +
                words + "}]}]}}",
            "application/json");
      });
  server.start();
}

int Recogniser::seen() {
  std::lock_guard lock(mutex_);
  return requests_;
}

Services::Services(const Talk& talk) : recogniser(talk) {
  ai.script({ai_service::Reply(200, ai_service::message_body(std::string(kEditAnswer))),
             ai_service::Reply(200, ai_service::message_body(std::string(kTitleAnswer)))});
  door.transcription = {access::Door::OwnKey, "test-key", std::nullopt};
  door.ai = {access::Door::OwnKey, "sk-ant-loopback", std::nullopt};
  door.llm_model = "claude-loopback";
}

pipeline::Setup Services::setup(const fs::path& work) {
  pipeline::Setup setup{*vx_media::sidecar::Sidecar::locate(),
                        work / "cache",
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
  // No local recogniser: the cloud one hears the talk.
  setup.transcribe.whisperx_dir = work / "no-local-runtime";
  setup.transcribe.models_dir = work / "no-local-models";
  setup.access = [this] {
    std::lock_guard lock(door_mutex);
    return door;
  };
  vx_jobs::transcribe::DeepgramAccess cloud;
  cloud.transport =
      std::make_shared<vx_transcribe::deepgram::DirectTransport>(recogniser.ca.ca_cert);
  cloud.pause = [](std::chrono::milliseconds) {};
  cloud.endpoint = recogniser.server.base_url() + "/v1/listen";
  setup.transcribe.deepgram = std::move(cloud);
  pipeline::AiAccess ai_access;
  ai_access.transport = std::make_shared<vx_retake::client::DirectJson>(ai.authorities());
  ai_access.context.api_key = "sk-ant-loopback";
  ai_access.context.model = "claude-loopback";
  ai_access.context.url = ai.url("/v1/messages");
  ai_access.context.sleep = [](vx_retake::client::Duration) {};
  setup.ai = std::move(ai_access);
  return setup;
}

}  // namespace vx_app::testing::talk
