// The built-in rules on a transcript of real speech (espeak-ng, one word at a
// time, so that every word's samples are known) with a repeated line, a
// stutter, an abandoned start, fillers and a repeated call to action, measured
// from the job's own array files and stored as a retake result in its exact
// form, without the AI service.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "speech_fixture.hpp"
#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_retake/prompt.hpp"
#include "vx_retake/result_json.hpp"
#include "vx_retake/rules.hpp"
#include "vx_retake/voice.hpp"

namespace speech_rules_test {

namespace fs = std::filesystem;
namespace tr = vx_core::schema::transcript;
namespace at = vx_acoustic::testing;

// espeak-ng speaks 16-bit mono at 22,050 Hz: a source rate other than the
// 16 kHz analysis audio.
constexpr std::uint32_t kRate = 22050;

struct Said {
  std::string text;
  std::string punct;
  std::uint32_t pause_ms;  // silence after the word
};

// The samples of a word as espeak-ng says it; each word is spoken once.
const std::vector<float>& spoken(const fs::path& dir, const std::string& word,
                                 std::map<std::string, std::vector<float>>& said) {
  if (auto it = said.find(word); it != said.end()) return it->second;
  const auto wav = dir / (std::to_string(said.size()) + ".wav");
  at::must_run({"espeak-ng", "-s", "190", "-w", wav.string(), word});
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> samples;
  const auto data = bytes.find("data");
  EXPECT_NE(data, std::string::npos) << word;
  EXPECT_EQ(bytes.substr(24, 4), std::string("\x22\x56\0\0", 4));  // 22,050 Hz
  for (std::size_t at = data + 8; data != std::string::npos && at + 1 < bytes.size(); at += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    samples.push_back(static_cast<float>(v) / 32768.0f);
  }
  return said[word] = std::move(samples);
}

// The words spoken one after another with the given silences; the trimmed
// speech of each word is where the transcript says it is.
tr::Transcript speak(const fs::path& dir, const std::vector<Said>& script,
                     std::vector<float>& audio) {
  tr::Transcript t;
  std::map<std::string, std::vector<float>> said;
  audio.assign(kRate / 5, 0.0f);
  for (std::size_t k = 0; k < script.size(); ++k) {
    const auto& samples = spoken(dir, script[k].text, said);
    auto loud = [](float s) { return std::fabs(s) > 0.01f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    tr::Word w;
    w.i = static_cast<std::uint32_t>(k);
    w.text = script[k].text;
    w.punct = script[k].punct;
    w.start = {static_cast<std::int64_t>(audio.size())};
    audio.insert(audio.end(), first, last);
    w.end = {static_cast<std::int64_t>(audio.size())};
    w.pause_after_ms = script[k].pause_ms;
    audio.insert(audio.end(), kRate * script[k].pause_ms / 1000, 0.0f);
    t.words.push_back(std::move(w));
  }
  return t;
}

TEST(SpeechRules, EveryWordOfARealRecordingIsLabelled) {
  at::TempDir dir;
  const std::vector<Said> script = {
      {"Okay", "", 60},    {"so", "", 450},      {"today", "", 60},   {"we", "", 60},
      {"film", "", 60},    {"the", "", 60},      {"intro", ".", 300}, {"um", "", 300},
      {"Today", "", 60},   {"we", "", 60},       {"film", "", 60},    {"the", "", 60},
      {"intro", ".", 600}, {"We", "", 60},       {"edit", "", 60},    {"on", "", 60},
      {"Sun", "-", 40},    {"Sunday", ".", 300}, {"uh", "", 200},     {"follow", "", 60},
      {"for", "", 60},     {"more", ".", 500},   {"The", "", 60},     {"best", "", 60},
      {"way", "", 60},     {"to", "", 400},      {"Follow", "", 60},  {"for", "", 60},
      {"more", ".", 300}};
  std::vector<float> audio;
  const auto transcript = speak(dir.path(), script, audio);
  ASSERT_FALSE(HasFatalFailure());

  const auto env =
      vx_acoustic::track::envelopes(audio, kRate, vx_core::profile::Profile::default_profile());
  const vx_acoustic::arrays::ArrayFile mono{audio, kRate, 1, {1, 1}};
  const vx_acoustic::arrays::ArrayFile rms{
      env.rms, kRate, 1, {static_cast<std::int64_t>(env.hop), 1}};

  auto words = vx_retake::prompt::views(transcript, kRate);
  vx_retake::voice::measure(words, transcript, &rms, &mono);
  for (const auto& w : words) {
    EXPECT_TRUE(w.level_db) << w.text;
    EXPECT_TRUE(w.voicing) << w.text;
  }

  vx_retake::RetakeResult result;
  result.ranges = vx_retake::rules::rules(words);
  result.rules_ranges = result.ranges;
  result.visual_words = vx_retake::visual_words(words);
  // The line said twice (words 2 to 6 again as 8 to 12) keeps its last
  // take; the set-up, the fillers, the stutter and the repeated call to
  // action are cut. The start abandoned at "to" is left to the gathering of
  // every take of a line.
  const std::string ranges =
      R"([{"first":0,"last":1,"label":"pre_roll","note":"rules: pre_roll"},)"
      R"x({"first":2,"last":6,"label":"retake","note":"an earlier take of the same line (owner rule: keep the LAST take)"},)x"
      R"({"first":7,"last":7,"label":"filler","note":"rules: filler"},)"
      R"({"first":8,"last":15,"label":"content","note":"rules: content"},)"
      R"({"first":16,"last":16,"label":"stumble","note":"rules: stumble"},)"
      R"({"first":17,"last":17,"label":"content","note":"rules: content"},)"
      R"({"first":18,"last":18,"label":"filler","note":"rules: filler"},)"
      R"({"first":19,"last":21,"label":"repeated_cta","note":"rules: repeated_cta"},)"
      R"({"first":22,"last":28,"label":"content","note":"rules: content"}])";
  const std::string text = *vx_core::json::to_json(result, vx_core::json::Layout::Compact);
  EXPECT_EQ(text, R"({"ranges":)" + ranges +
                      R"(,"source":"rules","llm_model":null,"prompt_version":null,)"
                      R"("fallback_used":false,"warnings":[],"usage":{"calls":0,"input_tokens":0,)"
                      R"("output_tokens":0,"cache_read_input_tokens":0,)"
                      R"("cache_creation_input_tokens":0},"rules_ranges":)" +
                      ranges + R"(,"suggest_spans":[]})");
  EXPECT_EQ(vx_core::json::parse_json_bytes<vx_retake::RetakeResult>(text), result);
}

}  // namespace speech_rules_test
