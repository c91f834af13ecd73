// A short clip's job folder beside its long video: its key, the links to the
// long video's analysis, its record and its retake result; and clearing a
// clip's cache never reaching through the links.

#include <gtest/gtest.h>

#include <fmt/core.h>
#include "record_support.hpp"

#include "vx_core/digest.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_looks/clips_job.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_retake/retake.hpp"

namespace clip_jobs_test {

namespace fs = std::filesystem;
namespace job = vx_jobs::clips::job;
using vx_retake::Label;
using vx_retake::Range;

const std::string kLong(64, 'a');

// A long video's analysis folders, each with one file.
void make_long(const fs::path& cache, bool visual) {
  for (std::string_view stage : {"probe", "extract", "acoustic", "transcribe", "visual"}) {
    if (stage == "visual" && !visual) continue;
    fs::create_directories(cache / "jobs" / kLong / stage);
    recs::write_file(cache / "jobs" / kLong / stage / "data.bin", "long");
  }
}

TEST(ClipJobs, KeysInTheJobKeyShapeOnly) {
  EXPECT_EQ(job::clip_key("abc", 2), "abc-clip2");
  EXPECT_EQ(job::parse_clip_key(kLong + "-clip12"), (job::ClipKey{kLong, 12}));
  for (const std::string& bad :
       {kLong, kLong + "-clip", kLong + "-clip-1", kLong + "-clip01", kLong + "-clip+1",
        kLong + "-clip1/..", "../" + kLong + "-clip1", std::string(64, 'A') + "-clip1",
        std::string(63, 'a') + "-clip1", kLong + "-clip1 ", kLong + "-clip99999999999999999999"})
    EXPECT_FALSE(job::parse_clip_key(bad)) << bad;
}

TEST(ClipJobs, FolderLinksTheLongVideosStages) {
  recs::TempDir cache;
  make_long(cache.path(), false);
  const std::string key = job::clip_key(kLong, 2);
  auto folder = job::prepare_dir(cache.path(), kLong, key);
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, cache.path() / "jobs" / key);
  for (std::string_view stage : {"probe", "extract", "acoustic", "transcribe"}) {
    EXPECT_TRUE(fs::is_symlink(*folder / stage)) << stage;
    EXPECT_EQ(fs::read_symlink(*folder / stage), cache.path() / "jobs" / kLong / stage);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(*folder / "visual")));

  // A link's place already taken is left as it is; later stages link.
  fs::remove(*folder / "probe");
  fs::create_directory(*folder / "probe");
  make_long(cache.path(), true);
  ASSERT_TRUE(job::prepare_dir(cache.path(), kLong, key));
  EXPECT_FALSE(fs::is_symlink(*folder / "probe"));
  EXPECT_TRUE(fs::is_symlink(*folder / "visual"));

  // Keys not of this video's clip shape never name a folder.
  for (const auto& [lk, ck] : std::vector<std::pair<std::string, std::string>>{
           {kLong, "../escape"}, {kLong, std::string(64, 'b') + "-clip1"}, {"x", "x-clip1"}}) {
    auto refused = job::prepare_dir(cache.path(), lk, ck);
    ASSERT_FALSE(refused) << ck;
    EXPECT_NE(refused.error().message().find("that isn't a clip of this video"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(cache.path() / "escape"));
}

TEST(ClipJobs, ClearingAClipKeepsTheLongVideosAnalysis) {
  for (bool with_record : {false, true}) {
    recs::TempDir cache;
    make_long(cache.path(), true);
    auto folder = job::prepare_dir(cache.path(), kLong, job::clip_key(kLong, 1));
    ASSERT_TRUE(folder);
    fs::create_directories(*folder / "retake");
    recs::write_file(*folder / "retake" / "result.json", "{}");
    if (with_record) {
      vx_jobs::clips::job::ClipRecord record;
      record.project = 3;
      ASSERT_TRUE(job::save_record(*folder, record));
    }
    ASSERT_TRUE(vx_jobs::cache::remove_rebuildable(*folder)) << with_record;
    for (std::string_view stage : {"probe", "extract", "acoustic", "transcribe", "visual"})
      EXPECT_EQ(recs::read_file(cache.path() / "jobs" / kLong / stage / "data.bin"), "long")
          << stage << " " << with_record;
    EXPECT_FALSE(fs::exists(*folder / "retake"));
    EXPECT_EQ(job::load_record(*folder).has_value(), with_record);
  }
}

TEST(ClipJobs, RecordReadsBackAndDamageReadsAsNone) {
  recs::TempDir dir;
  EXPECT_FALSE(job::load_record(dir.path()));
  vx_jobs::clips::job::ClipRecord record;
  record.project = 9;
  record.index = 4;
  record.length = {10, 20, 15};
  record.tightened_by = "code";
  record.flags = {"kept_longer"};
  record.length_s = 21.5;
  ASSERT_TRUE(job::save_record(dir.path(), record));
  EXPECT_EQ(job::record_path(dir.path()), dir.path() / "clip" / "clip.json");
  EXPECT_EQ(job::load_record(dir.path()), record);
  EXPECT_NE(recs::read_file(job::record_path(dir.path())).find("\n  \"project\": 9"),
            std::string::npos);
  recs::write_file(job::record_path(dir.path()), "{\"project\":");
  EXPECT_FALSE(job::load_record(dir.path()));
}

TEST(ClipJobs, ComposedOverTheWholeVideo) {
  const Range all_retake{0, 9, Label::Retake, "again"};
  const std::size_t tightened[] = {6};
  auto got = job::compose(10, 3, 6, std::span(&all_retake, 1), tightened);
  const std::vector<Range> want = {{0, 2, Label::OutsideClip, "outside the clip"},
                                   {3, 6, Label::Retake, "again"},
                                   {7, 9, Label::OutsideClip, "outside the clip"}};
  EXPECT_EQ(got, want);

  const std::vector<Range> ranges = {{3, 4, Label::Content, ""}, {5, 40, Label::Filler, "um"}};
  const std::size_t away[] = {4, 5, 99};
  EXPECT_EQ(job::compose(8, 3, 6, ranges, away),
            (std::vector<Range>{{0, 2, Label::OutsideClip, "outside the clip"},
                                {3, 3, Label::Content, ""},
                                {4, 4, Label::Tighten, "tightened to the clip's length"},
                                {5, 6, Label::Filler, "um"},
                                {7, 7, Label::OutsideClip, "outside the clip"}}));
  EXPECT_TRUE(job::compose(0, 0, 0, ranges, away).empty());
}

TEST(ClipJobs, ResultIsKeyedByItsRanges) {
  recs::TempDir dir;
  vx_retake::RetakeResult result;
  result.rules_ranges = {{0, 1, Label::Content, ""}};
  const std::vector<Range> ranges = job::compose(4, 1, 2, result.rules_ranges, {});
  vx_core::profile::RetakeParams params;
  params.policy = true;
  ASSERT_TRUE(job::write_result(dir.path(), params, result, ranges, 4, 1, 2));
  auto stored = vx_jobs::retake::load_retake_in(dir.path());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->result.ranges, ranges);
  EXPECT_EQ(stored->result.rules_ranges, ranges);
  EXPECT_TRUE(stored->result.llm_ranges.empty());
  EXPECT_EQ(stored->hash, job::ranges_hash(ranges));
  EXPECT_TRUE(stored->versions.ends_with("|policy-v4")) << stored->versions;

  std::string compact;
  for (const auto& r : ranges)
    compact += fmt::format(R"({}{{"first":{},"last":{},"label":"{}","note":"{}"}})",
                           compact.empty() ? "" : ",", r.first, r.last,
                           vx_retake::label_name(r.label), r.note);
  EXPECT_EQ(stored->hash, vx_core::digest::blake3_hex({"clips-v1", "[" + compact + "]"}));

  auto changed = ranges;
  changed[0].note = "other";
  EXPECT_NE(job::ranges_hash(changed), stored->hash);
  changed = ranges;
  changed[1].label = Label::Filler;
  EXPECT_NE(job::ranges_hash(changed), stored->hash);
}

TEST(ClipJobs, WindowNumbersMoveBackToTheLongVideo) {
  vx_retake::RetakeResult r;
  r.ranges = {{3, 5, Label::Retake, "again"}};
  r.rules_ranges = {{0, 2, Label::Content, ""}};
  r.llm_ranges = {{1, 1, Label::Filler, "um"}};
  r.suggest_spans = {{4, 6, "unsure"}};
  r.takes = {{"line", false, {{2, 3, "complete"}}}};
  r.visual_words = {{7, {}}};
  const auto moved = job::shift(r, 100);
  EXPECT_EQ(moved.ranges, (std::vector<Range>{{103, 105, Label::Retake, "again"}}));
  EXPECT_EQ(moved.rules_ranges.front().last, 102u);
  EXPECT_EQ(moved.llm_ranges.front().first, 101u);
  EXPECT_EQ(moved.suggest_spans.front().first, 104u);
  EXPECT_EQ(moved.takes.front().attempts.front().last, 103u);
  EXPECT_TRUE(moved.visual_words.contains(107));
  EXPECT_EQ(job::shift(r, std::uint64_t{1} << 40).ranges, r.ranges);  // too far: unmoved
}

TEST(ClipJobs, DetectionSeesOnlyTheWindow) {
  recs::TempDir dir;
  vx_jobs::transcribe::TranscriptFile transcript;
  for (std::uint32_t k = 0; k < 150; ++k) {
    vx_core::schema::transcript::Word w;
    w.i = k;
    w.text = "word" + std::to_string(k);
    w.start = w.asr_start = vx_core::time::SampleTime{static_cast<std::int64_t>(k) * 16000};
    w.end = w.asr_end = vx_core::time::SampleTime{static_cast<std::int64_t>(k) * 16000 + 12000};
    w.confidence = 0.9;
    transcript.transcript.words.push_back(w);
  }
  vx_jobs::analyze::Analysis long_job{{}, {}, vx_jobs::cache::JobDir::at(dir.path()), {}, {}};
  long_job.track.source_rate = *vx_core::time::SampleRate::make(32000);
  std::size_t seen = 0;
  const job::SetLevels levels = [&](const vx_jobs::analyze::Analysis&,
                                    std::span<vx_retake::WordView> words) { seen = words.size(); };
  const auto result = job::cut_window(long_job, {}, transcript, 100, 140, nullptr,
                                      dir.path() / "clips" / "llm", levels);
  EXPECT_EQ(seen, 150u);  // levels are set over the whole video
  ASSERT_FALSE(result.ranges.empty());
  EXPECT_EQ(result.ranges.front().first, 100u);
  EXPECT_EQ(result.ranges.back().last, 140u);
  EXPECT_TRUE(fs::is_directory(dir.path() / "clips" / "llm"));

  const auto empty =
      job::cut_window(long_job, {}, transcript, 10, 160, nullptr, dir.path() / "clips" / "llm");
  EXPECT_TRUE(empty.ranges.empty());
}

}  // namespace clip_jobs_test
