// A project's stages built from its parts' stored results: the composed
// speech track, recogniser answers and retake decisions, the cuts at the
// parts' ends and the caption lines by part, on real job folders.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_pipeline/project_compose.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_jobs/retake_json.hpp"
#include "vx_jobs/transcribe.hpp"

namespace project_compose_test {

namespace fs = std::filesystem;
namespace project = vx_jobs::project;
using vx_core::schema::speech::Region;
using vx_core::schema::speech::SpeechTrack;
using vx_core::schema::transcript::Word;
using vx_core::time::SampleTime;
using vx_retake::Label;

const std::string kA(64, 'a');
const std::string kB(64, 'b');

Region region(std::int64_t s, std::int64_t e) {
  return {SampleTime{s}, SampleTime{e}};
}

vx_core::schema::transcript::Transcript said(std::vector<Word> words) {
  vx_core::schema::transcript::Transcript t;
  t.words = std::move(words);
  return t;
}

Word word(std::uint32_t i, std::string text, std::int64_t s, std::int64_t e) {
  Word w;
  w.i = i;
  w.text = std::move(text);
  w.start = SampleTime{s};
  w.end = SampleTime{e};
  return w;
}

// Part A shows its own second 1..2 at project second 0..1; part B, recorded
// at 16 kHz, shows its first second at project second 1..2.
class Project : public support::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    video_ = dir_ / "project.mp4";
    job_ = vx_jobs::analyze::Analysis{{}, {}, vx_jobs::cache::JobDir(dir_ / "cache", "p"), {}, {}};
    job_.media.path = video_;
    job_.track.source_rate = *vx_core::time::SampleRate::make(48000);
    vx_jobs::combine::Manifest m;
    m.canvas = vx_jobs::combine::Canvas{1920, 1080, {30, 1}, 48000, 1};
    m.parts = {{kA, {0, 48000}, 48000, 48000, std::nullopt},
               {kB, {48000, 96000}, 0, 16000, std::nullopt}};
    set_parts(m.parts);
  }
  void set_parts(std::vector<vx_jobs::combine::Part> parts) {
    vx_jobs::combine::Manifest m;
    m.canvas = vx_jobs::combine::Canvas{1920, 1080, {30, 1}, 48000, 1};
    m.parts = std::move(parts);
    ASSERT_TRUE(vx_jobs::combine::save(video_, m));
  }
  fs::path part(const std::string& key) const { return dir_ / "cache" / "jobs" / key; }
  void track(const fs::path& folder, double floor, std::vector<Region> regions) {
    SpeechTrack t;
    t.source_rate = *vx_core::time::SampleRate::make(48000);
    t.noise_floor_db = floor;
    t.regions = std::move(regions);
    fs::create_directories(folder / "acoustic");
    ASSERT_TRUE(vx_core::files::save_json(folder / "acoustic" / "speech_track.json", t));
  }
  void transcript(const fs::path& folder, std::vector<Word> words) {
    vx_jobs::transcribe::TranscriptFile f;
    f.transcript.words = std::move(words);
    fs::create_directories(folder / "transcribe");
    ASSERT_TRUE(vx_jobs::transcribe::save_transcript(folder, f));
  }
  void decisions(const fs::path& folder, vx_retake::RetakeResult r) {
    fs::create_directories(folder / "retake");
    ASSERT_TRUE(vx_core::files::save_json(vx_jobs::retake::result_path(folder),
                                          vx_jobs::retake::RetakeFile{"h", std::move(r), "v"}));
  }
  std::vector<Word> project_words() const {
    return {word(0, "hello", 1000, 3000), word(1, "there", 10000, 14000),
            word(2, "again", 50000, 52000), word(3, "friend", 60000, 62000)};
  }
  void own_transcripts() {
    transcript(part(kA), {word(0, "um", 1000, 2000), word(1, "hello", 49000, 51000),
                          word(2, "there", 58000, 62000)});
    transcript(part(kB), {word(0, "again", 600, 1300), word(1, "friend", 4000, 4700)});
  }

  fs::path video_;
  vx_jobs::analyze::Analysis job_{{}, {}, vx_jobs::cache::JobDir::at("/"), {}, {}};
};

TEST_F(Project, SpeechTrackFromTheParts) {
  track(part(kA), -55.0, {region(40000, 60000), region(100000, 120000)});
  track(part(kB), -40.0, {region(8000, 20000)});
  auto got = project::compose_track(job_.dir.path(), video_);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->noise_floor_db, -55.0);
  EXPECT_EQ(got->regions, (std::vector<Region>{region(0, 12000), region(72000, 96000)}));

  fs::remove(part(kB) / "acoustic" / "speech_track.json");
  EXPECT_EQ(project::compose_track(job_.dir.path(), video_), std::nullopt);
  EXPECT_EQ(project::compose_track(job_.dir.path(), dir_ / "single.mp4"), std::nullopt);
}

TEST_F(Project, APartSourceThatIsNotAJobKeyReachesNothingOutsideTheCache) {
  // The manifest is a file beside the video that anyone can edit.
  track(dir_ / "cache" / "elsewhere", -50.0, {region(0, 100)});
  track(dir_ / "cache" / "jobs" / "plain", -50.0, {region(0, 100)});
  for (const std::string& source :
       std::vector<std::string>{"../elsewhere", "plain", std::string(64, 'A'), "/tmp"}) {
    set_parts({{source, {0, 48000}, 0, 48000, std::nullopt}});
    EXPECT_EQ(project::compose_track(job_.dir.path(), video_), std::nullopt) << source;
    EXPECT_EQ(project::source_dir(job_, source), std::nullopt) << source;
    auto words = project::part_words(job_, said({}));
    ASSERT_FALSE(words) << source;
    EXPECT_EQ(words.error().message(),
              "[adding] " + video_.string() + ": no transcript for part " + source);
  }
}

TEST_F(Project, NewestReadableAnswerByTime) {
  const fs::path t = dir_ / "t";
  support::write(t / "deepgram_old.json", R"({"n": 1})");
  support::write(t / "deepgram_new.json", R"({"n": 2})");
  support::write(t / "deepgram_x.txt", R"({"n": 3})");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(t / "deepgram_old.json", now - std::chrono::hours(2));
  fs::last_write_time(t / "deepgram_new.json", now - std::chrono::hours(1));
  EXPECT_EQ(project::cached_answer(t, "deepgram_"), *vx_core::json::parse(R"({"n": 2})"));
  support::write(t / "deepgram_new.json", "not json");
  EXPECT_EQ(project::cached_answer(t, "deepgram_"), *vx_core::json::parse(R"({"n": 1})"));
  EXPECT_EQ(project::cached_answer(dir_ / "missing", "deepgram_"), std::nullopt);
}

TEST_F(Project, RecogniserAnswersComposedOntoTheProject) {
  support::write(part(kA) / "transcribe" / "deepgram_1.json",
                 R"({"results":{"channels":[{"alternatives":[{"words":[
                     {"word":"early","start":0.5,"end":0.6},
                     {"word":"hello","start":1.2,"end":1.4,"confidence":0.9}]}]}]}})");
  support::write(part(kB) / "transcribe" / "deepgram_1.json",
                 R"({"results":{"channels":[{"alternatives":[{"words":[
                     {"word":"again","start":0.5,"end":1.25}]}]}]}})");
  support::write(part(kB) / "transcribe" / "whisperx_1.json",
                 R"({"language":"en","unaligned":4,"timing_s":{"asr":1},
                     "words":[{"word":"again","start":0.5,"end":0.7}]})");
  ASSERT_TRUE(
      project::compose_transcribers(job_, 48000, 96000, "deepgram_p.json", "whisperx_p.json"));
  const auto cloud = project::read_json_value(job_.dir.path() / "transcribe" / "deepgram_p.json");
  ASSERT_TRUE(cloud);
  EXPECT_EQ(*cloud, *vx_core::json::parse(R"({"metadata":{"request_id":"composed","duration":2.0},
      "results":{"channels":[{"alternatives":[{"transcript":"","confidence":1.0,"words":[
        {"word":"hello","start":0.19999999999999996,"end":0.3999999999999999,"confidence":0.9},
        {"word":"again","start":1.5,"end":2.0}]}]}]}})"));
  const auto local = project::read_json_value(job_.dir.path() / "transcribe" / "whisperx_p.json");
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, *vx_core::json::parse(R"({"language":"en","unaligned":0,"timing_s":{},
      "words":[{"word":"again","start":1.5,"end":1.7}]})"));

  fs::remove(part(kA) / "transcribe" / "deepgram_1.json");
  auto missing = project::compose_transcribers(job_, 48000, 96000, "d.json", "w.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "[adding] " + video_.string() + ": no transcript for part " + kA);
  EXPECT_FALSE(fs::exists(job_.dir.path() / "transcribe" / "d.json"));
}

TEST_F(Project, PartWordsMustLineUp) {
  own_transcripts();
  auto pairs = project::part_words(job_, said(project_words()));
  ASSERT_TRUE(pairs) << pairs.error().message();
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[0].first, part(kA));
  EXPECT_EQ((*pairs)[0].second, (project::WordPairs{{0, 1}, {1, 2}}));
  EXPECT_EQ((*pairs)[1].second, (project::WordPairs{{2, 0}, {3, 1}}));

  auto words = project_words();
  words[3].text = "friends";
  auto differ = project::part_words(job_, said(words));
  ASSERT_FALSE(differ);
  EXPECT_EQ(differ.error().message(),
            "[adding] " + video_.string() +
                ": the words of an added part don't line up with its own transcript (2 vs 2 "
                "words)");
  words.pop_back();
  EXPECT_EQ(project::part_words(job_, said(words)).error().message(),
            "[adding] " + video_.string() +
                ": the words of an added part don't line up with its own transcript (1 vs 2 "
                "words)");
}

TEST_F(Project, RetakeDecisionsComposedFromTheParts) {
  own_transcripts();
  vx_retake::RetakeResult a;
  a.source = vx_retake::Source::Llm;
  a.llm_model = "model-a";
  a.ranges = {
      {0, 0, Label::Filler, "um"}, {1, 1, Label::Retake, "said again"}, {2, 2, Label::Content, ""}};
  a.rules_ranges = a.ranges;
  a.warnings = {"shared", "only a"};
  a.suggest_spans = {{0, 1, "outside"}, {1, 2, "inside"}};
  a.visual_words = {{0, {vx_core::schema::visual::VisualKind::Animal}},
                    {2, {vx_core::schema::visual::VisualKind::FaceAway}}};
  vx_retake::RetakeResult b;
  b.source = vx_retake::Source::Rules;
  b.ranges = {{0, 1, Label::Content, ""}};
  b.warnings = {"shared"};
  b.takes = {{"again friend", false, {{0, 1, "complete"}, {5, 6, "stray"}}}};
  decisions(part(kA), a);
  decisions(part(kB), b);

  auto got = project::compose_retake(job_, said(project_words()));
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_TRUE(*got);
  const auto& r = **got;
  EXPECT_EQ(r.source, vx_retake::Source::Llm);
  EXPECT_EQ(r.llm_model, "model-a");
  EXPECT_EQ(r.ranges, (std::vector<vx_retake::Range>{{0, 0, Label::Retake, "said again"},
                                                     {1, 3, Label::Content, ""}}));
  EXPECT_EQ(r.rules_ranges, r.ranges);
  EXPECT_TRUE(r.llm_ranges.empty());
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"shared", "only a"}));
  // Part B, decided by the rules alone, is named as theirs.
  EXPECT_EQ(r.suggest_spans,
            (std::vector<vx_retake::Flagged>{{0, 1, "inside"},
                                             {2, 3, std::string(vx_retake::kRulesDecided)}}));
  EXPECT_EQ(vx_retake::decided_by(r, 0), vx_retake::Source::Llm);
  EXPECT_EQ(vx_retake::decided_by(r, 3), vx_retake::Source::Rules);
  EXPECT_EQ(r.takes,
            (std::vector<vx_retake::TakeLine>{{"again friend", false, {{2, 3, "complete"}}}}));
  EXPECT_EQ(r.visual_words.size(), 1u);
  EXPECT_EQ(r.visual_words.at(1), std::vector<vx_core::schema::visual::VisualKind>{
                                      vx_core::schema::visual::VisualKind::FaceAway});

  fs::remove(vx_jobs::retake::result_path(part(kB)));
  auto missing = project::compose_retake(job_, said(project_words()));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "[adding] " + video_.string() + ": a part has no retake decisions");

  set_parts({});
  auto single = project::compose_retake(job_, said(project_words()));
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, std::nullopt);
}

TEST_F(Project, CutsTrimEachPartToItsOwnEdit) {
  for (const auto& key : {kA, kB}) {
    track(part(key), -50.0, {});
    ASSERT_TRUE(vx_core::files::save_json(part(key) / "probe" / "media.json",
                                          vx_core::schema::media::MediaInfo{}));
  }
  // A keeps part seconds 1.25..1.5 of its window 1..2; B keeps nothing in
  // its window.
  auto plan_part = [&](const vx_jobs::analyze::Analysis& own)
      -> std::expected<vx_core::schema::plan::EditPlan, vx_jobs::analyze::JobError> {
    vx_core::schema::plan::EditPlan p;
    if (own.dir.path() == part(kA))
      p.keeps = {{SampleTime{0}, SampleTime{10000}, 0, 0},
                 {SampleTime{60000}, SampleTime{72000}, 0, 0}};
    else
      p.keeps = {{SampleTime{20000}, SampleTime{30000}, 0, 0}};
    return p;
  };
  auto cuts = project::join_cuts(job_, plan_part);
  ASSERT_TRUE(cuts) << cuts.error().message();
  std::vector<std::array<std::int64_t, 2>> spans;
  for (const auto& c : *cuts) {
    spans.push_back({c.a_in, c.a_out});
    EXPECT_EQ(c.signals, std::vector<std::string>{"joined part: its own edit at its ends"});
    EXPECT_EQ(c.pin, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(c.label, vx_core::schema::plan::CutLabel::Pause);
    EXPECT_EQ(c.tier, std::nullopt);
  }
  EXPECT_EQ(spans,
            (std::vector<std::array<std::int64_t, 2>>{{0, 12000}, {24000, 48000}, {48000, 96000}}));

  set_parts({});
  EXPECT_TRUE(project::join_cuts(job_, plan_part)->empty());
}

TEST_F(Project, CaptionLinesByPart) {
  // Word k's midpoint lies in part A below sample 48000, in B above.
  std::vector<Word> words;
  for (std::uint32_t k = 0; k < 40; ++k) {
    const std::int64_t at = k < 20 ? 1000 * k : 48000 + 1000 * k;
    words.push_back(word(k, "w", at, at + 10));
  }
  const auto in_a = [](std::size_t k) { return k; };
  const auto in_b = [](std::size_t k) { return 20 + k; };
  std::vector<std::size_t> cues{in_a(0), in_b(0), in_a(1), 500};
  EXPECT_EQ(project::cue_groups(job_, words, cues),
            (std::vector<std::vector<std::size_t>>{{0, 2, 3}, {1}}));

  const auto runs_of = [&](std::vector<int> layout) {
    std::vector<std::size_t> c;
    std::size_t a = 0, b = 0;
    for (int count : layout)
      for (int n = 0; n < std::abs(count); ++n) c.push_back(count > 0 ? in_a(a++) : in_b(b++));
    return project::cue_runs(job_, words, c);
  };
  const auto sizes = [](const std::vector<std::vector<std::size_t>>& runs) {
    std::vector<std::size_t> out;
    for (const auto& r : runs) out.push_back(r.size());
    return out;
  };
  // Positive counts are cues in A, negative in B.
  EXPECT_EQ(sizes(runs_of({8, -7, 8})), (std::vector<std::size_t>{15, 8}));
  EXPECT_EQ(sizes(runs_of({7, -8})), (std::vector<std::size_t>{15}));
  EXPECT_EQ(runs_of({7, -8}).front().front(), 0u);
  EXPECT_EQ(sizes(runs_of({8, -8})), (std::vector<std::size_t>{8, 8}));

  set_parts({});
  EXPECT_EQ(project::cue_groups(job_, words, cues),
            (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3}}));
  EXPECT_EQ(project::cue_runs(job_, words, cues),
            (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3}}));
}

}  // namespace project_compose_test
