// A project's parts: their windows, which words and ranges fall in them, how
// their answers' times move onto the project, and the newest readable answer
// in a real "transcribe" folder.

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_pipeline/project.hpp"

namespace project_test {

using vx_core::json::Value;
using vx_core::schema::transcript::Word;
using vx_jobs::project::PartWindow;
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Seconds 1 to 2 of a 48 kHz project, taken from 0.5 s on in a 16 kHz part:
// part samples [8000, 24000), an offset of half a second.
vx_jobs::combine::Part part_a() {
  vx_jobs::combine::Part p;
  p.source = "a";
  p.at = {48000, 96000};
  p.src_at = 8000;
  p.src_rate = 16000;
  return p;
}

Word word(std::int64_t start, std::int64_t end, std::uint32_t i) {
  Word w;
  w.i = i;
  w.start = vx_core::time::SampleTime{start};
  w.end = vx_core::time::SampleTime{end};
  return w;
}

std::vector<std::uint32_t> numbers(const std::vector<vx_jobs::project::WordRef>& words) {
  std::vector<std::uint32_t> out;
  for (const auto& w : words) out.push_back(w.get().i);
  return out;
}

TEST(ProjectParts, Windows) {
  const auto w = vx_jobs::project::window_of(part_a(), 48000);
  EXPECT_EQ(w.len, 16000);
  EXPECT_EQ(w.lo, 0.5);
  EXPECT_EQ(w.hi, 1.5);
  EXPECT_EQ(w.from, 1.0);
  EXPECT_EQ(w.to, 2.0);
  EXPECT_EQ(w.offset, 0.5);

  // A project rate of 0 acts as 1; a part rate of 0 leaves nothing to take.
  const auto one = vx_jobs::project::window_of(part_a(), 0);
  EXPECT_EQ(one.len, 48000 * 16000);
  EXPECT_EQ(one.to, 96000.0);
  auto silent = part_a();
  silent.src_rate = 0;
  const auto none = vx_jobs::project::window_of(silent, 48000);
  EXPECT_EQ(none.len, 0);
  EXPECT_EQ(none.lo, 8000.0);
  const Ranges all = {{0, 1'000'000}};
  EXPECT_TRUE(vx_jobs::project::clip_ranges(all, none).empty());
  const std::vector<Word> words = {word(7000, 9000, 0)};
  EXPECT_TRUE(vx_jobs::project::part_words_in_window(words, none).empty());
}

TEST(ProjectParts, AnswerWordsMoveOntoTheProject) {
  const auto w = vx_jobs::project::window_of(part_a(), 48000);
  const Value answer = recs::tree(R"({"words": [
      {"word": "lo", "start": 0.5, "end": 0.5, "confidence": 0.9},
      {"word": "hi", "start": 1.25, "end": 1.75},
      {"word": "late", "start": 1.25, "end": 1.625},
      {"word": "early", "start": 0.25, "end": 0.75},
      {"word": "no end", "start": 0.75},
      {"word": "text start", "start": "0.75", "end": 1},
      {"word": "backwards", "start": 1, "end": 0}]})");
  const auto got = vx_jobs::project::words_in_window(
      vx_jobs::project::answer_words(answer, vx_jobs::project::Recogniser::Local), w);
  const Value want = recs::tree(R"([
      {"word": "lo", "start": 1.0, "end": 1.0, "confidence": 0.9},
      {"word": "late", "start": 1.75, "end": 2.0},
      {"word": "early", "start": 1.0, "end": 1.25},
      {"word": "backwards", "start": 1.5, "end": 1.0}])");
  EXPECT_EQ(Value(vx_core::json::Array(got.begin(), got.end())), want);
}

TEST(ProjectParts, AnswerWordLists) {
  struct Case {
    const char* text;
    vx_jobs::project::Recogniser who;
    std::size_t words;
  } cases[] = {
      {R"({"results": {"channels": [{"alternatives": [{"words": [{}, {}]}]}]}})",
       vx_jobs::project::Recogniser::Cloud, 2},
      {R"({"results": {"channels": []}})", vx_jobs::project::Recogniser::Cloud, 0},
      {R"({"words": [{}, {}, {}]})", vx_jobs::project::Recogniser::Cloud, 0},
      {R"({"words": [{}, {}, {}]})", vx_jobs::project::Recogniser::Local, 3},
      {R"({"segments": []})", vx_jobs::project::Recogniser::Local, 0},
      {R"([1])", vx_jobs::project::Recogniser::Local, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vx_jobs::project::answer_words(recs::tree(c.text), c.who).size(), c.words) << c.text;
}

TEST(ProjectParts, WordsAndRangesInsideAPart) {
  const auto w = vx_jobs::project::window_of(part_a(), 48000);
  const std::vector<Word> project = {word(47000, 49000, 0), word(95000, 97000, 1),
                                     word(60000, 50000, 2), word(40000, 47000, 3)};
  EXPECT_EQ(numbers(vx_jobs::project::project_words_in_span(project, w)),
            (std::vector<std::uint32_t>{0, 2}));
  const std::vector<Word> own = {word(7000, 9000, 0), word(23000, 25000, 1), word(9000, 9000, 2)};
  EXPECT_EQ(numbers(vx_jobs::project::part_words_in_window(own, w)),
            (std::vector<std::uint32_t>{0, 2}));

  const Ranges ranges = {{0, 8000}, {0, 9000}, {10000, 12000}, {23000, 30000}, {24000, 25000}};
  EXPECT_EQ(vx_jobs::project::clip_ranges(ranges, w),
            (Ranges{{8000, 9000}, {10000, 12000}, {23000, 24000}}));
}

TEST(ProjectParts, NewestReadableAnswer) {
  recs::TempDir dir;
  const auto t = dir.path() / "transcribe";
  recs::write_file(t / "deepgram-10.json", R"({"n": 10})");
  recs::write_file(t / "deepgram-2.json", R"({"n": 2})");
  recs::write_file(t / "deepgram-3.json", R"({"n": )");  // damaged: passed over
  recs::write_file(t / "deepgram-9.json.bak", R"({"n": 9})");
  recs::write_file(t / "whisperx-1.json", R"({"n": 1})");

  auto files = vx_jobs::project::answer_files(t, "deepgram");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{
                       t / "deepgram-10.json", t / "deepgram-2.json", t / "deepgram-3.json"}));
  EXPECT_EQ(vx_jobs::project::newest_answer(t, "deepgram"), recs::tree(R"({"n": 2})"));
  EXPECT_EQ(vx_jobs::project::newest_answer(t, "whisperx"), recs::tree(R"({"n": 1})"));
  EXPECT_EQ(vx_jobs::project::newest_answer(t, "other"), std::nullopt);
  EXPECT_EQ(vx_jobs::project::newest_answer(dir.path() / "missing", "deepgram"), std::nullopt);
}

TEST(ProjectParts, PartFolders) {
  EXPECT_EQ(vx_jobs::project::part_folder("/cache/jobs/proj", std::string(64, 'a')),
            std::filesystem::path("/cache/jobs") / std::string(64, 'a'));
  EXPECT_EQ(vx_jobs::project::part_folder("proj", std::string(64, 'a')), std::nullopt);
}

}  // namespace project_test
