// The stage files of a job's work folder that wrap a result with the key of
// its inputs: retake decisions, the visual track, the extract report and the
// title; their reading rules, the files as written, and their keys.

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/profile/json.hpp"
#include "vx_core/schema/visual_json.hpp"
#include "vx_jobs/analyze_json.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/title_json.hpp"
#include "vx_jobs/visual_json.hpp"

namespace stage_files_test {

using namespace support;
namespace files = vx_core::files;
namespace retake = vx_jobs::retake;
namespace visual = vx_jobs::visual;
namespace title = vx_jobs::title;
using vx_jobs::analyze::ExtractReport;

const char* kResult =
    R"({"ranges":[],"source":"rules","fallback_used":true,"warnings":[],"usage":[1,2,3,4,5]})";

std::string retake_file(std::string_view extra = "") {
  return std::string(R"({"hash":"k","result":)") + kResult + std::string(extra) + "}";
}

retake::RetakeFile sample_retake() {
  vx_retake::RetakeResult r;
  r.ranges = {{0, 4, vx_retake::Label::Content, "kept"}, {5, 7, vx_retake::Label::Retake, "again"}};
  r.source = vx_retake::Source::Llm;
  r.llm_model = "claude-sonnet-4";
  r.fallback_used = false;
  r.warnings = {"Internal check: the merged decisions didn't cover every word once."};
  r.usage = {2, 1200, 300, 800, 0};
  r.suggest_spans = {{5, 7, "unsure: two good takes"}};
  r.takes = {{"Welcome back", false, {{5, 7, "stumble"}, {0, 2, "last complete"}}}};
  r.visual_words = {{6, {vx_core::schema::visual::VisualKind::FaceAway}}};
  return {std::string(64, 'b'), r, retake::versions_text("retake-v31", true)};
}

visual::VisualFile sample_visual() {
  using namespace vx_core::schema::visual;
  VisualTrack t{true,
                std::nullopt,
                "apple-vision",
                4,
                1200,
                0.875,
                {{{48000}, {96000}, VisualKind::Animal, "cat", 0.75},
                 {{120000}, {144000}, VisualKind::FaceAway, std::nullopt, 0.5}}};
  return {std::string(64, 'c'), t};
}

TEST(RetakeFile, ReadingRules) {
  auto f = ok<retake::RetakeFile>(retake_file());
  EXPECT_EQ(f.versions, "");
  EXPECT_EQ(f.result.usage, (vx_retake::client::Usage{1, 2, 3, 4, 5}));
  EXPECT_EQ(ok<retake::RetakeFile>(retake_file(R"(,"old":[1,"a",{"b":null},null,[]])")), f);
  EXPECT_EQ(ok<retake::RetakeFile>(std::string(R"(["k",)") + kResult + "]"), f);
  Case cases[] = {
      {std::string(R"({"result":)") + kResult + R"(,"versions":"v"})",
       "missing field `hash` at line 1 column 111"},
      {R"({"hash":"k"})", "missing field `result` at line 1 column 12"},
      {retake_file(R"(,"versions":null)"),
       "invalid type: null, expected a string at line 1 column 122"},
      {retake_file(R"(,"hash":"k")"), "duplicate field `hash` at line 1 column 113"},
      {R"(["k"])",
       "invalid length 1, expected struct RetakeFile with 3 elements at line 1 column 5"},
      {"7", "invalid type: integer `7`, expected struct RetakeFile at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<retake::RetakeFile>(c.text), c.want) << c.text;
}

using StageFiles = TempDir;

TEST_F(StageFiles, RetakeFileAndStaleness) {
  EXPECT_EQ(retake::versions_text("retake-v31", true),
            "retake-v31|last-take-v20+second-sign-v1|rule-engine-v6|policy-v4");
  EXPECT_EQ(retake::versions_text("retake-v31", false),
            "retake-v31|last-take-v20+second-sign-v1|rule-engine-v6|no-policy");
  const auto now = retake::versions_text("retake-v31", true);
  EXPECT_EQ(retake::stale_reason_in(dir_, now), "no retake decisions");

  const auto f = sample_retake();
  ASSERT_TRUE(files::save_json(retake::result_path(dir_), f));
  EXPECT_EQ(read(dir_ / "retake" / "result.json"), golden("retake_result.json"));
  EXPECT_EQ(retake::load_retake_in(dir_), f);
  EXPECT_EQ(retake::stale_reason_in(dir_, now), std::nullopt);
  EXPECT_EQ(retake::stale_reason_in(dir_, "v2"), "retake decisions made by " + now + " (now v2)");

  write(retake::result_path(dir_), retake_file());
  EXPECT_EQ(retake::stale_reason_in(dir_, now),
            "retake decisions made by an older version (now " + now + ")");
  write(retake::result_path(dir_), retake_file(",}"));
  EXPECT_FALSE(retake::load_retake_in(dir_));
  EXPECT_EQ(retake::stale_reason_in(dir_, now), "no retake decisions");
}

TEST_F(StageFiles, VisualFile) {
  EXPECT_FALSE(visual::load_visual(dir_));
  const auto f = sample_visual();
  ASSERT_TRUE(files::save_json(visual::track_path(dir_), f));
  EXPECT_EQ(read(dir_ / "visual" / "track.json"), golden("visual_track.json"));
  EXPECT_EQ(visual::load_visual(dir_), f);

  const std::string track = compact(f.track);
  EXPECT_EQ(ok<visual::VisualFile>(R"({"x":1,"hash":"h","y":[],"track":)" + track + R"(,"z":{}})"),
            (visual::VisualFile{"h", f.track}));
  EXPECT_EQ(ok<visual::VisualFile>(R"(["h",)" + track + "]"), (visual::VisualFile{"h", f.track}));
  Case cases[] = {
      {R"({"track":)" + track + "}", "missing field `hash` at line 1 column 254"},
      {R"({"hash":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"(["h"])",
       "invalid length 1, expected struct VisualFile with 2 elements at line 1 column 5"},
      {R"({"hash":"h","track":)" + with(track, "{", R"({"seen":1,)") + "}",
       "unknown field `seen`, expected one of `available`, `note`, `model`, `sample_hz`, `frames`, "
       "`face_fraction`, `events` at line 1 column 27"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<visual::VisualFile>(c.text), c.want) << c.text;
  write(visual::track_path(dir_), R"({"track":)" + track + "}");
  EXPECT_FALSE(visual::load_visual(dir_));

  // Without analysis: the stored track of a file without a picture.
  EXPECT_EQ(compact(visual::not_analysed(std::string(visual::kAudioOnly))),
            R"({"available":false,"note":"Audio only: no visual analysis.","model":"none",)"
            R"("sample_hz":0,"frames":0,"face_fraction":0.0,"events":[]})");
  EXPECT_EQ(visual::stored_frames(4294967296), 4294967295u);
  EXPECT_EQ(visual::stored_frames(1200), 1200u);
}

TEST(VisualFile, AnalysisKey) {
  // The vision parameters as compact JSON, whole doubles with ".0".
  const std::string params =
      R"({"enabled":false,"sample_hz":0,"face_led_fraction":0.0,"face_min_confidence":0.0,)"
      R"("face_min_area":0.0,"face_gone_ms":0,"away_yaw_deg":0.0,"away_pitch_deg":0.0,)"
      R"("animal_min_confidence":0.0,"animal_min_frames":0,"extra_face_rel_area":0.0,)"
      R"("extra_person_ms":0,"hand_min_area":0.0,"frame_change_luma":0.0,)"
      R"("frame_change_cells":0.0,"intrusion_luma":0.0,"intrusion_min_cells":0.0,)"
      R"("background_ms":0,"merge_gap_ms":0,"animal_class_min_confidence":0.0,"eyes_off_x":0.0,)"
      R"("eyes_off_down":0.0,"settle_luma":0.0,"intrusion_settle_ms":0,"intrusion_max_ms":0,)"
      R"("camera_motion_cells":0.0,"inattention_min_ms":0,"inattention_pad_ms":0})";
  vx_core::profile::VisionParams vision;
  const auto key = visual::analysis_key("media:abc", vision);
  EXPECT_EQ(key, b3sum("media:abc" + params + "visual-v3"));
  EXPECT_EQ(key.size(), 64u);
  vision.sample_hz = 5;
  EXPECT_NE(visual::analysis_key("media:abc", vision), key);
  EXPECT_NE(visual::analysis_key("media:abd", vx_core::profile::VisionParams{}), key);
}

TEST(ExtractReport, ReadingAndWriting) {
  const std::string least =
      R"({"audio_index":1,"source_rate":48000,"channels":2,"decoded_samples":-1,"analysis_samples":160000})";
  auto r = ok<ExtractReport>(least);
  EXPECT_EQ(r, (ExtractReport{1, 48000, 2, -1, std::nullopt, 160000, std::nullopt}));
  EXPECT_EQ(
      ok<ExtractReport>(with(least, "}", R"(,"declared_samples":null,"priming_samples":null})")),
      r);
  EXPECT_EQ(
      ok<ExtractReport>(with(least, "}", R"(,"priming_samples":-1,"note":[{}]})")).priming_samples,
      -1);
  EXPECT_EQ(ok<ExtractReport>("[1,48000,2,480000,null,160000,1024]").priming_samples, 1024);
  EXPECT_EQ(compact(r),
            R"({"audio_index":1,"source_rate":48000,"channels":2,"decoded_samples":-1,)"
            R"("declared_samples":null,"analysis_samples":160000,"priming_samples":null})");
  Case cases[] = {
      {with(least, R"("channels":2,)", ""), "missing field `channels` at line 1 column 84"},
      {with(least, "160000", "-1"),
       "invalid value: integer `-1`, expected u64 at line 1 column 92"},
      {with(least, R"("audio_index":1)", R"("audio_index":-1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 17"},
      {"[1,48000,2,480000,null,160000]",
       "invalid length 6, expected struct ExtractReport with 7 elements at line 1 column 30"},
      {with(least, "48000", R"("48000")"),
       "invalid type: string \"48000\", expected u32 at line 1 column 38"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<ExtractReport>(c.text), c.want) << c.text;
}

TEST_F(StageFiles, TitleFile) {
  EXPECT_FALSE(title::load_title(dir_));
  const title::TitleFile f{std::string(64, 'd'), "How I plan a week",
                           std::string(title::kFromFilename), std::string(title::kNoAiNote)};
  ASSERT_TRUE(title::save_title(dir_, f));
  EXPECT_EQ(read(dir_ / "title" / "title.json"), golden("title.json"));
  EXPECT_EQ(title::load_title(dir_), f);

  const char* least = R"({"hash":"h","title":"T","from":"claude"})";
  EXPECT_EQ(ok<title::TitleFile>(least), (title::TitleFile{"h", "T", "claude", std::nullopt}));
  EXPECT_EQ(ok<title::TitleFile>(with(least, "}", R"(,"note":null,"extra":1})")),
            ok<title::TitleFile>(least));
  EXPECT_EQ(ok<title::TitleFile>(R"(["h","T","claude"])"), ok<title::TitleFile>(least));
  EXPECT_EQ(compact(ok<title::TitleFile>(least)),
            R"({"hash":"h","title":"T","from":"claude","note":null})");
  EXPECT_EQ(err<title::TitleFile>(R"({"hash":"h","title":"T"})"),
            "missing field `from` at line 1 column 24");
  EXPECT_EQ(err<title::TitleFile>(R"(["h","T"])"),
            "invalid length 2, expected struct TitleFile with 4 elements at line 1 column 9");

  using namespace std::string_view_literals;
  EXPECT_EQ(title::title_key("Hi there", std::nullopt), b3sum("Hi there\0title-v2\0filename\0"sv));
  EXPECT_EQ(title::title_key("Hi there", "relay"), b3sum("Hi there\0title-v2\0relay\0"sv));
  EXPECT_NE(title::title_key("Hi there.", std::nullopt),
            title::title_key("Hi there", std::nullopt));
}

}  // namespace stage_files_test
