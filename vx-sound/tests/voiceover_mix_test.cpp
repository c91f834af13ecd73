// Voice-over takes and the audio mix's results: the stored voice-over with
// unmeasurable takes, take files from outside, take numbering and gains,
// the voice-over operations, the mix's detection and report files, and the
// steps of levelling the voice.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_sound/audio_mix_json.hpp"
#include "vx_sound/voiceover_json.hpp"

namespace voiceover_mix_test {

namespace fs = std::filesystem;
namespace vo = vx_jobs::voiceover;
namespace mix = vx_jobs::audio_mix;
using vo::Take;
using vo::Voiceover;

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

Take take(std::uint64_t id, double lufs) {
  return {id,    "/data/imports/voiceover/7/take-" + std::to_string(id) + ".wav",
          480,   0,
          96000, 96000,
          lufs,  0};
}

TEST(VoiceoverJson, TakesReadAndWriteEveryKey) {
  EXPECT_EQ(support::compact(Take{0, "/t/a.wav", 0, 0, 0, 0, 0, 0}),
            R"({"id":0,"file":"/t/a.wav","at":0,"src_in":0,"len":0,"recorded":0,"lufs":0.0,)"
            R"("volume_db":0.0})");
  EXPECT_EQ(support::compact(Voiceover{}), R"({"takes":[],"undo":[],"redo":[]})");
  EXPECT_EQ(support::ok<Voiceover>("[]"), Voiceover{});
  const Take want{3, "a.wav", 1, 2, 3, 4, -20.5, 0};
  EXPECT_EQ(recs::ok<Take>(R"({"id":3,"file":"a.wav","at":1,"src_in":2,"len":3,"recorded":4,)"
                           R"("lufs":-20.5,"peak":1})"),
            want);
  EXPECT_EQ(recs::ok<Take>(R"([3,"a.wav",1,2,3,4,-20.5])"), want);

  const std::vector<support::Case> refused = {
      {R"({"id":3,"file":"a","at":1,"src_in":2,"len":3,"recorded":4})", "missing field `lufs`"},
      {R"({"at":1})", "missing field `id`"},
      {R"({"id":-1,"file":"a","at":1,"src_in":2,"len":3,"recorded":4,"lufs":0})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id":1,"file":"a","at":1.5,"src_in":2,"len":3,"recorded":4,"lufs":0})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":1,"file":7,"at":1,"src_in":2,"len":3,"recorded":4,"lufs":0})",
       "invalid type: integer `7`, expected path string"},
      {R"({"id":1,"file":"a","at":1,"src_in":2,"len":3,"recorded":4,"lufs":0,"volume_db":null})",
       "invalid type: null, expected f64"},
      {R"([1,"a",1,2,3,4])", "invalid length 6, expected struct Take with 8 elements"},
  };
  for (const auto& c : refused) EXPECT_EQ(recs::err<Take>(c.text), c.want) << c.text;
}

TEST(VoiceoverJson, AnUnmeasurableTakeReadsBackAndKeepsTheOthers) {
  Voiceover v;
  v.takes = {take(1, -23), take(2, kMinusInf)};
  v.undo = {{take(1, -23)}};
  auto text = vo::stored_text(v);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            R"({"takes":[{"id":1,"file":"take-1.wav","at":480,"src_in":0,"len":96000,)"
            R"("recorded":96000,"lufs":-23.0,"volume_db":0.0},{"id":2,"file":"take-2.wav",)"
            R"("at":480,"src_in":0,"len":96000,"recorded":96000,"lufs":null,"volume_db":0.0}],)"
            R"("undo":[[{"id":1,"file":"take-1.wav","at":480,"src_in":0,"len":96000,)"
            R"("recorded":96000,"lufs":-23.0,"volume_db":0.0}]],"redo":[]})");
  const Voiceover back = vo::from_stored(*text, "/data/imports/voiceover/7");
  ASSERT_EQ(back, v);
  EXPECT_EQ(vo::gain_db(back.takes[1]), (vo::Gain{0, 0}));
}

TEST(VoiceoverStore, FilesAreBareNamesStoredAndTakeFolderPathsLoaded) {
  Voiceover v;
  v.takes = {take(4, -14)};
  v.takes[0].file = "/old/place/take-4.wav";
  v.redo = {{take(5, -14)}};
  const Voiceover back = vo::from_stored(vo::stored_text(v).value(), "/jobs/9");
  EXPECT_EQ(back.takes[0].file, fs::path("/jobs/9/take-4.wav"));
  EXPECT_EQ(back.redo[0][0].file, fs::path("/jobs/9/take-5.wav"));
  EXPECT_EQ(vo::from_stored("", "/jobs/9"), Voiceover{});
  EXPECT_EQ(vo::from_stored(R"({"takes":[{"id":1}]})", "/jobs/9"), Voiceover{});
  EXPECT_EQ(vo::take_dir("/data", 12), fs::path("/data/imports/voiceover/12"));

  Voiceover bad;
  bad.takes = {take(1, 0)};
  bad.takes[0].file = std::string("take-\xff.wav");
  EXPECT_EQ(vo::stored_text(bad).error(), "path contains invalid UTF-8 characters");
}

using TakeFiles = support::TempDir;

TEST_F(TakeFiles, OnlyAFileDirectlyInTheTakeFolderIsAccepted) {
  const fs::path dir = dir_ / "imports" / "voiceover" / "7";
  support::write(dir / "take-1.wav", "RIFF");
  support::write(dir / "sub" / "take-2.wav", "RIFF");
  support::write(dir_ / "elsewhere.wav", "RIFF");
  fs::create_symlink(dir_ / "elsewhere.wav", dir / "take-3.wav");
  EXPECT_EQ(vo::take_file_in(dir, dir / "take-1.wav").value(), fs::canonical(dir / "take-1.wav"));
  for (const fs::path& p : {dir / ".." / ".." / ".." / "elsewhere.wav", dir_ / "elsewhere.wav",
                            dir / "sub" / "take-2.wav", dir / "take-3.wav", dir / "missing.wav",
                            dir / "sub", fs::path("take-1.wav")})
    EXPECT_EQ(vo::take_file_in(dir, p).error(),
              "that take's file isn't in the job's voice-over folder")
        << p;
}

TEST(VoiceoverTakes, NumbersGainsAndClocks) {
  Voiceover v;
  EXPECT_EQ(vo::next_id(v), 1u);
  v.takes = {take(2, 0), take(5, 0)};
  v.undo = {{take(7, 0)}};
  v.redo = {{take(9, 0)}};
  EXPECT_EQ(vo::next_id(v), 8u);
  v.takes.clear();
  EXPECT_EQ(vo::next_id(v), 8u);  // only in the history: still counted

  struct Case {
    double lufs, volume_db, gain, correction;
  } gains[] = {{-20, 2, 8, 6}, {-80, 2, 2, 0},         {20, 0, -24, -24},
               {-70, 0, 0, 0}, {kMinusInf, -3, -3, 0}, {std::nan(""), 0, 0, 0}};
  for (const auto& c : gains) {
    Take t = take(1, c.lufs);
    t.volume_db = c.volume_db;
    EXPECT_EQ(vo::gain_db(t), (vo::Gain{c.gain, c.correction})) << c.lufs;
  }
  EXPECT_EQ(vo::to_file_samples(30, 30), 48000);
  EXPECT_EQ(vo::to_file_samples(-7, 30000), -11);  // truncated toward zero
  EXPECT_EQ(vo::to_timeline(48000, 1), 1);
  EXPECT_EQ(vo::to_timeline(48000, 0), 1);  // a rate below 2 counts as 1
  EXPECT_EQ(vo::to_file_samples(std::numeric_limits<std::int64_t>::max() / 2, 30),
            std::numeric_limits<std::int64_t>::max());
}

TEST(VoiceoverOpJson, ReadsEveryVariant) {
  namespace op = vo::op;
  struct Case {
    const char* text;
    vo::Op want;
  } cases[] = {
      {R"({"op":"move","id":3,"at":-48000,"note":"x"})", op::Move{3, -48000}},
      {R"({"op":"volume","id":3,"db":-6})", op::Volume{3, -6.0}},
      {R"(["trim",3,0,4800])", op::Trim{3, 0, 4800}},
      {R"({"op":"delete_last","id":3})", op::DeleteLast{}},
      {R"(["delete_last"])", op::DeleteLast{}},
      {R"({"op":"add","take":[1,"t.wav",0,0,10,10,-14]})",
       op::Add{{1, "t.wav", 0, 0, 10, 10, -14, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::ok<vo::Op>(c.text), c.want) << c.text;
  EXPECT_EQ(recs::tree_text(vo::Op{op::Volume{3, -4.5}}), R"({"db":-4.5,"id":3,"op":"volume"})");
  EXPECT_EQ(recs::compact(vo::Op{op::DeleteLast{}}), R"({"op":"delete_last"})");

  const std::vector<support::Case> refused = {
      {R"({"op":"move","i":3,"at":0})", "missing field `id`"},
      {R"({"op":"volume","id":3,"db":"-6"})", "invalid type: string \"-6\", expected f64"},
      {R"({"op":"delete","id":2.0})", "invalid type: floating point `2.0`, expected u64"},
      {R"({"op":"trim","id":3,"start":0})", "missing field `end`"},
      {R"(["trim",3,0])", "invalid length 2, expected struct variant Op::Trim with 3 elements"},
      {R"(["delete",3,4])", "invalid length 2, expected 1 element in sequence"},
      {R"(["delete_last",3])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"add"})", "missing field `take`"},
      {R"({"op":"add","take":[1,"a",1,2,3,4,0,0,0]})",
       "invalid length 9, expected 8 elements in sequence"},
      {R"({"op":"Add","take":{}})",
       "unknown variant `Add`, expected one of `add`, `delete_last`, `delete`, `move`, `trim`, "
       "`volume`, `undo`, `redo`"},
      {R"(null)", "invalid type: null, expected internally tagged enum Op"},
  };
  for (const auto& c : refused) EXPECT_EQ(recs::err<vo::Op>(c.text), c.want) << c.text;

  EXPECT_EQ(recs::err<vo::Sensitivity>(R"("medium")"),
            "unknown variant `medium`, expected one of `low`, `normal`, `high`");
  EXPECT_EQ(recs::tree_text(vo::Thresholds{}),
            R"({"preroll_ms":300,"sensitivity":"normal","silence_ms":1500,"tail_ms":400})");
  EXPECT_EQ(recs::ok<vo::Thresholds>(R"({"tail_ms":90})").silence_ms, 1500u);
}

TEST(AudioMixJson, DetectionsAndReports) {
  const mix::Detection quiet{-72, -120, false, std::nullopt, false};
  EXPECT_EQ(support::compact(quiet),
            R"({"floor_db":-72.0,"speech_db":-120.0,"noise":false,"hum":null,"rumble":false})");
  EXPECT_EQ(support::ok<mix::Detection>(R"({"floor_db":-72,"speech_db":-120,"noise":false,)"
                                        R"("rumble":false,"x":1})"),
            quiet);
  EXPECT_EQ(support::ok<mix::Detection>(R"([-50,-20,true,60,true])").hum, 60u);

  const mix::Report r{-18, -1.5, -14, -1, std::nullopt, std::nullopt, {2.5, -6}};
  EXPECT_EQ(support::compact(r),
            R"({"before_lufs":-18.0,"before_peak":-1.5,"lufs":-14.0,"peak":-1.0,)"
            R"("detection":null,"cleanup":null,"pieces_db":[2.5,-6.0]})");
  EXPECT_EQ(support::ok<mix::Report>(support::compact(r)), r);
  EXPECT_EQ(recs::tree_text(r),
            R"({"before_lufs":-18.0,"before_peak":-1.5,"cleanup":null,"detection":null,)"
            R"("lufs":-14.0,"peak":-1.0,"pieces_db":[2.5,-6.0]})");

  const std::vector<support::Case> refused = {
      {R"({"before_lufs":0,"before_peak":0,"lufs":0,"peak":0})",
       "missing field `pieces_db` at line 1 column 51"},
      {R"({"floor_db":0,"speech_db":0,"hum":50,"rumble":false})",
       "missing field `noise` at line 1 column 52"},
      {R"([0,0,0,0,null,null])",
       "invalid length 6, expected struct Report with 7 elements at line 1 column 19"},
  };
  EXPECT_EQ(support::err<mix::Report>(refused[0].text), refused[0].want);
  EXPECT_EQ(support::err<mix::Detection>(refused[1].text), refused[1].want);
  EXPECT_EQ(support::err<mix::Report>(refused[2].text), refused[2].want);
}

using MixFiles = support::TempDir;

TEST_F(MixFiles, AReportOfSilenceReadsBackSoThePreviewIsNotBuiltAgain) {
  const fs::path dir = dir_ / "mix";
  mix::Report silent{kMinusInf,
                     kMinusInf,
                     kMinusInf,
                     kMinusInf,
                     mix::Detection{-80, -120, false, std::nullopt, false},
                     "highpass=f=80",
                     {0}};
  ASSERT_TRUE(mix::save_report(dir, "abc", silent));
  EXPECT_EQ(support::read(dir / "preview_abc.json"),
            R"({"before_lufs":null,"before_peak":null,"lufs":null,"peak":null,)"
            R"("detection":{"floor_db":-80.0,"speech_db":-120.0,"noise":false,"hum":null,)"
            R"("rumble":false},"cleanup":"highpass=f=80","pieces_db":[0.0]})");
  // Only a report beside its preview audio counts.
  EXPECT_EQ(mix::load_report(dir, "abc"), std::nullopt);
  support::write(mix::preview_audio_path(dir, "abc"), "RIFF");
  EXPECT_EQ(mix::load_report(dir, "abc"), silent);

  support::write(dir / "preview_abc.json", R"({"before_lufs":0})");
  EXPECT_EQ(mix::load_report(dir, "abc"), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "preview_abc.json"));

  ASSERT_TRUE(mix::save_loudness(dir, {-20, -14, kMinusInf}));
  EXPECT_EQ(support::read(dir / "loudness.json"),
            R"({"before_lufs":-20.0,"lufs":-14.0,"true_peak":null})");
}

TEST_F(MixFiles, ADetectionIsUsedOnlyUnderItsVersion) {
  const fs::path dir = dir_ / "mix";
  const mix::Detection d{-55, -22, true, 50u, true};
  EXPECT_EQ(mix::load_detection(dir), std::nullopt);
  ASSERT_TRUE(mix::save_detection(dir, d));
  EXPECT_EQ(support::read(dir / "detect.json"),
            R"(["audio-mix-v3",{"floor_db":-55.0,"speech_db":-22.0,"noise":true,"hum":50,)"
            R"("rumble":true}])");
  EXPECT_EQ(mix::load_detection(dir), d);
  support::write(dir / "detect.json",
                 support::with(support::read(dir / "detect.json"), "v3", "v2"));
  EXPECT_EQ(mix::load_detection(dir), std::nullopt);
}

TEST(MixLevelling, PiecesLevelsAndNoiseStretches) {
  const std::vector<std::int64_t> cuts{0, 300, 300, 700, 1000, 1200};
  EXPECT_EQ(mix::inner_cuts(cuts, 1000), (std::vector<std::int64_t>{300, 300, 700}));
  const std::vector<std::int64_t> bounds = mix::boundaries(cuts, 1000);
  EXPECT_EQ(bounds, (std::vector<std::int64_t>{0, 300, 700, 1000}));
  const auto pieces = mix::piece_bounds(bounds);
  EXPECT_EQ(pieces, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {0, 300}, {300, 700}, {700, 1000}}));
  EXPECT_TRUE(mix::piece_bounds(std::vector<std::int64_t>{5}).empty());

  // Stereo at 200 frames a second: half a second is 100 frames of speech.
  std::vector<float> samples(2000, 0.1f);
  const std::vector<mix::SpeechRegion> regions{
      {-50, 100, false},  // clamped by the piece: 100 frames
      {300, 399, false},  // one frame short of half a second
      {700, 1000, true},  // flagged: not speech
  };
  const auto levels = mix::piece_levels(pieces, regions, samples, 2, 200);
  ASSERT_EQ(levels.size(), 3u);
  ASSERT_TRUE(levels[0]);
  EXPECT_NEAR(*levels[0], 10 * std::log10(0.01), 1e-5);
  EXPECT_EQ(levels[1], std::nullopt);
  EXPECT_EQ(levels[2], std::nullopt);
  EXPECT_EQ(mix::present_levels(levels).size(), 1u);

  const std::vector<float> stereo{0.2f, 0.4f, 1.0f, 0.0f, -1.0f, 1.0f};
  const auto mono = mix::mono_mix(stereo, 2, 0, 3);
  ASSERT_EQ(mono.size(), 3u);
  EXPECT_FLOAT_EQ(mono[0], 0.3f);
  EXPECT_FLOAT_EQ(mono[1], 0.5f);
  EXPECT_FLOAT_EQ(mono[2], 0.0f);
  EXPECT_EQ(mix::speech_bounds(regions, 350),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 100}, {300, 350}}));
}

TEST(MixDetection, NoisyRecordings) {
  struct Case {
    double floor_db, speech_db;
    bool noisy;
  } cases[] = {{-70, -34.5, false},
               {-70, -35, false},
               {-70, -35.01, true},
               {-59.9, -10, true},
               {-60, -10, false}};
  for (const auto& c : cases)
    EXPECT_EQ(mix::is_noisy(c.floor_db, c.speech_db), c.noisy) << c.floor_db << " " << c.speech_db;
}

TEST(MixLevelling, GainsTowardTheMiddleLevel) {
  const std::vector<std::optional<double>> levels{-30, std::nullopt, -20, -10};
  EXPECT_EQ(mix::piece_gains(levels), (std::vector<double>{6, 0, 0, -6}));
  EXPECT_EQ(mix::piece_gains(std::vector<std::optional<double>>{std::nullopt}),
            std::vector<double>{0});
}

TEST(MixNoise, StretchesBetweenSpeechUpToTwoMinutes) {
  // 1000 frames a second: a tenth is 100 frames.
  const std::vector<std::pair<std::int64_t, std::int64_t>> speech{
      {20000, 30000}, {10000, 14000}, {14000, 14500}, {35000, 39801}};
  EXPECT_EQ(mix::noise_stretches(speech, 200000, 1000),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{
                {100, 9900}, {14600, 19900}, {30100, 34900}, {39901, 140001}}));
  // A gap of exactly 4800 frames is not used.
  EXPECT_EQ(mix::noise_stretches({{4800, 9000}}, 9000, 1000),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{}));
}

}  // namespace voiceover_mix_test
