// The user's review files and recorded AI answers carried into a project's
// new job after a recording was added: times past the insertion point move by
// the inserted length, word numbers past the first inserted word by the
// inserted words.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/project_remap.hpp"

namespace project_remap_test {

namespace fs = std::filesystem;
namespace project = vx_jobs::project;
using vx_core::json::Value;

Value json_of(std::string_view text) {
  auto v = vx_core::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

const project::Remap kRemap{200, 50, 15, 5};

TEST(ProjectRemap, KeysAndSpans) {
  const project::Remap r{0, 0, 10, 3};
  const std::pair<const char*, const char*> keys[] = {{"pop:12", "pop:15"},
                                                      {"pop:7", "pop:7"},
                                                      {"zoom:12", "zoom:12"},
                                                      {"pop:x", "pop:x"},
                                                      {"pop:", "pop:"},
                                                      {"swoosh:+10", "swoosh:13"},
                                                      {"ching:++10", "ching:++10"},
                                                      {"slow:4294967296", "slow:4294967296"},
                                                      {"punch", "punch"}};
  for (auto [from, to] : keys) EXPECT_EQ(r.key(from), to) << from;

  using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_EQ(kRemap.span(100, 300), (Spans{{100, 200}, {250, 350}}));
  EXPECT_EQ(kRemap.span(100, 200), (Spans{{100, 200}}));
  EXPECT_EQ(kRemap.span(200, 300), (Spans{{250, 350}}));
  EXPECT_EQ(kRemap.word(0xffffffffu), 4u);  // wraps
}

TEST(ProjectRemap, EditsSplitAtTheInsertion) {
  Value edits = json_of(R"({
    "disabled": [{"a_in": 100, "a_out": 300, "word_range": [10, 20], "why": "x"},
                 {"a_in": 10, "a_out": 200, "word_range": [1, 2]},
                 {"a_in": "odd", "a_out": 5}],
    "added": [{"a_in": 200, "a_out": 260, "word_range": [16, -3]}],
    "exact": [300, 200, 100, 250],
    "gaps": [{"at": 199}, {"at": 200}],
    "order": [5, 205, "x"],
    "other": {"a_in": 900}})");
  project::remap_edits(edits, kRemap);
  EXPECT_EQ(edits, json_of(R"({
    "disabled": [{"a_in": 100, "a_out": 200, "word_range": [10, 14], "why": "x"},
                 {"a_in": 250, "a_out": 350, "word_range": [20, 25], "why": "x"},
                 {"a_in": 10, "a_out": 200, "word_range": [1, 2]},
                 {"a_in": "odd", "a_out": 5}],
    "added": [{"a_in": 250, "a_out": 310, "word_range": [21, 0]}],
    "exact": [100, 200, 250, 300, 350],
    "gaps": [{"at": 199}, {"at": 250}],
    "order": [5, 255, "x"],
    "other": {"a_in": 900}})"));
}

TEST(ProjectRemap, WordKeysAndPositionLists) {
  auto object = json_of(R"({"12": 1, "9": 2, "+10": 3, "x5": 4, "4294967296": 5})");
  std::vector<std::pair<std::string, Value>> keys;
  for (auto& [k, v] : project::remap_keys(object.as_object(), 10, 3)) keys.emplace_back(k, v);
  const std::vector<std::pair<std::string, Value>> want = {{"13", Value(std::uint64_t{3})},
                                                           {"15", Value(std::uint64_t{1})},
                                                           {"4294967296", Value(std::uint64_t{5})},
                                                           {"9", Value(std::uint64_t{2})},
                                                           {"x5", Value(std::uint64_t{4})}};
  EXPECT_EQ(keys, want);

  // What is not an integer no longer stops the whole list from moving.
  auto positions = json_of(R"([9, 10, 11, 2.5, "7", -4])");
  EXPECT_EQ(project::remap_positions(positions.as_array(), 10, 3),
            (std::vector<std::int64_t>{9, 10, 13, 14, -4}));
  Value edits = json_of(R"({"exact": [300, "x", 200]})");
  project::remap_edits(edits, kRemap);
  EXPECT_EQ(edits, json_of(R"({"exact": [200, 250, 350]})"));
}

TEST(ProjectRemap, SoundsMotionCaptionsAndSlides) {
  const project::Remap r{1000, 500, 10, 3};
  Value sounds = json_of(R"({"changed": {"pop:12": {"word": 12}, "pop:3": {"word": 3}},
                             "added": [{"word": 11, "key": "ching:11"}], "kept": [{"word": 2}]})");
  project::remap_sounds(sounds, r);
  EXPECT_EQ(sounds, json_of(R"({"changed": {"pop:15": {"word": 15}, "pop:3": {"word": 3}},
                               "added": [{"word": 14, "key": "ching:14"}], "kept": [{"word": 2}]})"));

  Value motion = json_of(R"({"changed": {"punch:10": {"word": 10, "end_src": 1000,
                                                      "keys": [{"src": 1000}, {"src": 999}]}},
                             "added": [{"word": 9, "end_src": 1001}]})");
  project::remap_motion(motion, r);
  EXPECT_EQ(motion, json_of(R"({"changed": {"punch:13": {"word": 13, "end_src": 1000,
                                                        "keys": [{"src": 1500}, {"src": 999}]}},
                               "added": [{"word": 9, "end_src": 1501}]})"));

  Value captions = json_of(R"({"fixes": {"12": "a", "line-3": "b", "+9": "c"},
                               "sections": [{"words": [9, 10, "x"]}]})");
  project::remap_caption_fixes(captions, r);
  EXPECT_EQ(captions, json_of(R"({"fixes": {"15": "a", "line-3": "b", "9": "c"},
                                 "sections": [{"words": [9, 13, "x"]}]})"));

  // A listed word number beyond 32 bits is word 0.
  Value slides = json_of(R"({"grow": 10, "deleted": [1, 11, 4294967296],
      "slides": [{"from": 12, "slide": {"word": 12, "elements": [{"word": 13, "item_words": [9, 10, 4294967296]}]},
                  "claude": {"word": 4}}]})");
  project::remap_slides(slides, r);
  EXPECT_EQ(slides, json_of(R"({"grow": 13, "deleted": [1, 14, 0],
      "slides": [{"from": 15, "slide": {"word": 15, "elements": [{"word": 16, "item_words": [9, 13, 0]}]},
                  "claude": {"word": 4}}]})"));
}

TEST(ProjectRemap, LayersMoveAnchorsAndClipSpans) {
  const project::Remap r{1000, 500, 10, 3};
  vx_jobs::layers::Layers doc;
  vx_jobs::layers::Item early, late, loose;
  early.anchor_src = 999;
  late.anchor_src = 1000;
  late.at = 77;
  doc.layers.push_back({});
  doc.layers[0].items = {early, late, loose};
  doc.clip_volumes = {{900, 1000, -3.0, false}, {1000, 1200, 0.0, true}};
  vx_jobs::layers::Compound merged;
  merged.clips = {{900, 1100}};
  merged.sounds = {"pop:12", "other"};
  merged.lines = {{9, 10}};
  doc.compounds = {merged};
  doc.undo.push_back({});
  doc.undo[0].clip_places = {{1000, 1200, {}}};
  project::remap_layers(doc, r);
  EXPECT_EQ(doc.layers[0].items[0].anchor_src, 999);
  EXPECT_EQ(doc.layers[0].items[1].anchor_src, 1500);
  EXPECT_EQ(doc.layers[0].items[1].at, 77);
  EXPECT_EQ(doc.layers[0].items[2].anchor_src, std::nullopt);
  EXPECT_EQ(doc.clip_volumes[0].a_in, 900);
  EXPECT_EQ(doc.clip_volumes[0].a_out, 1000);
  EXPECT_EQ(doc.clip_volumes[1].a_in, 1500);
  EXPECT_EQ(doc.clip_volumes[1].a_out, 1700);
  EXPECT_EQ(doc.compounds[0].clips[0], (std::array<std::int64_t, 2>{900, 1600}));
  EXPECT_EQ(doc.compounds[0].sounds, (std::vector<std::string>{"pop:15", "other"}));
  EXPECT_EQ(doc.compounds[0].lines[0], (std::array<std::uint32_t, 2>{9, 13}));
  EXPECT_EQ(doc.undo[0].clip_places[0].a_in, 1500);
}

class RemapFiles : public support::TempDir {
 protected:
  fs::path old_review() const { return dir_ / "old" / "review"; }
  fs::path new_review() const { return dir_ / "new" / "review"; }
  vx_jobs::cache::JobDir old_job() const { return vx_jobs::cache::JobDir::at(dir_ / "old"); }
  vx_jobs::cache::JobDir new_job() const { return vx_jobs::cache::JobDir::at(dir_ / "new"); }
  Value read(const fs::path& file) const { return json_of(support::read(file)); }
};

TEST_F(RemapFiles, ReviewFilesAreRewrittenIntoTheNewJob) {
  support::write(old_review() / "edits.json", R"({"exact": [200]})");
  support::write(old_review() / "history.json",
                 R"({"undo": [{"edits": {"exact": [300]}}], "redo": [], "at": 300})");
  support::write(old_review() / "sounds.json",
                 R"({"kept": [{"word": 15}], "undo": [{"kept": [{"word": 16}]}]})");
  support::write(old_review() / "slides.json",
                 R"({"grow": 15, "undo": [{"snap": {"grow": 16}, "grow": 1}]})");
  support::write(old_review() / "transitions.json", R"({"items": [{"a_out": 200, "b_in": 200}]})");
  support::write(old_review() / "music.json", R"({"end": 4800, "track": "calm"})");
  support::write(old_review() / "style.json", R"({"look": "warm", "at": 300})");
  support::write(old_review() / "captions.json", "not json");
  support::write(old_review() / "layers.json", R"({"not": "a layers document"})");
  // Left over in the new job from an earlier carry: gone once the old job
  // has no such file.
  support::write(new_review() / "motion.json", R"({"added": []})");
  support::write(new_review() / "captions.json", R"({"fixes": {}})");

  ASSERT_TRUE(project::remap_job_files(old_job(), new_job(), kRemap));
  EXPECT_EQ(read(new_review() / "edits.json"), json_of(R"({"exact": [200, 250]})"));
  EXPECT_EQ(read(new_review() / "history.json"),
            json_of(R"({"undo": [{"edits": {"exact": [350]}}], "redo": [], "at": 300})"));
  EXPECT_EQ(read(new_review() / "sounds.json"),
            json_of(R"({"kept": [{"word": 20}], "undo": [{"kept": [{"word": 21}]}]})"));
  EXPECT_EQ(read(new_review() / "slides.json"),
            json_of(R"({"grow": 20, "undo": [{"snap": {"grow": 21}, "grow": 1}]})"));
  EXPECT_EQ(read(new_review() / "transitions.json"),
            json_of(R"({"items": [{"a_out": 200, "b_in": 250}]})"));
  EXPECT_EQ(read(new_review() / "music.json"), json_of(R"({"end": null, "track": "calm"})"));
  EXPECT_EQ(read(new_review() / "style.json"), json_of(R"({"look": "warm", "at": 300})"));
  EXPECT_FALSE(fs::exists(new_review() / "motion.json"));
  // An unreadable file is not carried, but it is there: the target's stays.
  EXPECT_EQ(support::read(new_review() / "captions.json"), R"({"fixes": {}})");
  EXPECT_FALSE(fs::exists(new_review() / "layers.json"));
  // Written indented, keys in order.
  EXPECT_EQ(support::read(new_review() / "music.json"),
            "{\n  \"end\": null,\n  \"track\": \"calm\"\n}");

  // Carrying a job onto itself keeps its files.
  ASSERT_TRUE(project::remap_job_files(new_job(), new_job(), project::Remap{}));
  EXPECT_TRUE(fs::exists(new_review() / "edits.json"));
}

TEST_F(RemapFiles, AnEmptyReviewFolderEmptiesTheTarget) {
  fs::create_directories(old_review());
  for (const char* name : {"edits.json", "layers.json", "music.json", "notes.json"})
    support::write(new_review() / name, "{}");
  ASSERT_TRUE(project::remap_job_files(old_job(), new_job(), kRemap));
  EXPECT_FALSE(fs::exists(new_review() / "edits.json"));
  EXPECT_FALSE(fs::exists(new_review() / "layers.json"));
  EXPECT_FALSE(fs::exists(new_review() / "music.json"));
  EXPECT_TRUE(fs::exists(new_review() / "notes.json"));
}

TEST_F(RemapFiles, AWriteFailureIsReported) {
  support::write(old_review() / "edits.json", "{}");
  support::write(dir_ / "new", "a file where the job folder should be");
  auto failed = project::remap_job_files(old_job(), new_job(), kRemap);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("[adding] " + new_review().string() +
                                                   ": creating folder: "))
      << failed.error().message();
}

TEST_F(RemapFiles, RecordedAnswersAreCopiedWithTheHookWordMoved) {
  support::write(dir_ / "old" / "sounds" / "hook_a.json", R"({"hook_end_word": 16, "x": 1})");
  support::write(dir_ / "old" / "motion" / "punch_b.json", R"({"word": 16})");
  support::write(dir_ / "old" / "reel" / "vibe_c.json", R"([1, 2])");
  support::write(dir_ / "old" / "music" / "other_d.json", R"({})");
  support::write(dir_ / "old" / "explainer" / "plan_e.txt", R"({})");
  support::write(dir_ / "old" / "explainer" / "plan_f.json", "not json");
  ASSERT_TRUE(project::copy_cached_answers(old_job(), new_job(), kRemap));
  EXPECT_EQ(read(dir_ / "new" / "sounds" / "hook_a.json"),
            json_of(R"({"hook_end_word": 21, "x": 1})"));
  EXPECT_EQ(read(dir_ / "new" / "motion" / "punch_b.json"), json_of(R"({"word": 16})"));
  EXPECT_EQ(read(dir_ / "new" / "reel" / "vibe_c.json"), json_of("[1, 2]"));
  EXPECT_FALSE(fs::exists(dir_ / "new" / "music" / "other_d.json"));
  EXPECT_FALSE(fs::exists(dir_ / "new" / "explainer"));
}

}  // namespace project_remap_test
