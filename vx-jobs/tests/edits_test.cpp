// The user's plan edits and their undo history: stored form, files, the
// planning cache's hash, and the history's rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/plan_json.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_jobs/edits_json.hpp"

namespace edits_test {

using namespace vx_core;
using namespace vx_jobs::edits;
using namespace job_files;
namespace sp = vx_core::schema::plan;

UserCut cut(std::int64_t a_in, std::int64_t a_out) {
  UserCut u;
  u.a_in = SampleTime{a_in};
  u.a_out = SampleTime{a_out};
  return u;
}

PlanEdits sample_edits() {
  PlanEdits e;
  UserCut off = cut(48000, 52800);
  off.label = CutLabel::Retake;
  off.origin = CutOrigin::Llm;
  off.word_range = WordRange{12, 15};
  e.disabled = {off};
  UserCut added = cut(96000, 99000);
  added.pin = {false, true};
  added.gap = true;
  added.forced = true;
  e.added = {added};
  e.gaps = {{SampleTime{144000}, 12}};
  e.exact = {99000};
  e.order = {150000, 10};
  return e;
}

// Edits that say which step they stand for.
PlanEdits marked(std::int64_t n) {
  PlanEdits e;
  e.order = {n};
  return e;
}

std::string b3sum(const std::string& text) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(
      ::popen(("printf '%s' '" + text + "' | b3sum --no-names").c_str(), "r"), ::pclose);
  char buf[128] = {};
  if (!p || !std::fgets(buf, sizeof buf, p.get())) return "b3sum failed";
  std::string out(buf);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(PlanEditsJson, ReadingRules) {
  const std::string cut_keys =
      "expected one of `a_in`, `a_out`, `label`, `origin`, `word_range`, `pin`, `gap`, `forced`";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"disabled":[]})", "ok"},
      {R"({"disabled":null})", "invalid type: null, expected a sequence at line 1 column 16"},
      {R"({"redo":[]})",
       "unknown field `redo`, expected one of `disabled`, `added`, `gaps`, `exact`, `order` at "
       "line "
       "1 column 7"},
      {R"({"added":[{"a_in":0,"a_out":1,"origin":"user"}]})",
       "missing field `label` at line 1 column 46"},
      {R"({"added":[{"a_in":0,"a_out":1,"label":"manual","origin":"user","word_range":null}]})",
       "ok"},
      {R"({"added":[[0,1,"manual","user",[3]]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 34"},
      {R"({"added":[[0,1,"manual","user",null,[true]]]})",
       "invalid length 1, expected an array of length 2 at line 1 column 42"},
      {R"({"added":[[0,1,"manual","user"]]})", "ok"},
      {R"({"added":[[0,1,"manual"]]})",
       "invalid length 3, expected struct UserCut with 8 elements at line 1 column 24"},
      {R"({"added":[{"a_in":0,"a_out":1,"label":"manual","origin":"User"}]})",
       "unknown variant `User`, expected one of `llm`, `rules`, `pause`, `user` at line 1 column "
       "62"},
      {R"({"added":[{"a_in":0,"a_out":1,"label":"manual","origin":"user","note":""}]})",
       "unknown field `note`, " + cut_keys + " at line 1 column 69"},
      {R"({"gaps":[{"at":0,"frames":1,"x":0}]})",
       "unknown field `x`, expected `at` or `frames` at line 1 column 31"},
      {R"({"gaps":[{"at":0}]})", "missing field `frames` at line 1 column 17"},
      {R"({"gaps":[[0,-1]]})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {R"({"gaps":[[0,4294967296]]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {R"({"exact":[1.5]})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<PlanEdits>(c.text), c.want) << c.text;
}

TEST(PlanEditsJson, HistoryReadingRules) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"undo":[{"edits":{},"extra":[1]}],"redo":[],"later":{"x":1}})", "ok"},
      {R"({"undo":[[{}]]})", "ok"},
      {R"({"undo":null})", "invalid type: null, expected a sequence at line 1 column 12"},
      {R"({"undo":[{"correction":"a"}]})", "missing field `edits` at line 1 column 27"},
      {R"({"undo":[[]]})",
       "invalid length 0, expected struct Step with 3 elements at line 1 column 11"},
      {R"({"undo":[{"edits":null}]})",
       "invalid type: null, expected struct PlanEdits at line 1 column 22"},
      {R"({"undo":[{"edits":{"x":1}}]})",
       "unknown field `x`, expected one of `disabled`, `added`, `gaps`, `exact`, `order` at line 1 "
       "column 22"},
      {R"({"undo":[{"edits":{},"correction":5}]})",
       "invalid type: integer `5`, expected a string at line 1 column 35"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<History>(c.text), c.want) << c.text;

  auto h = json::parse_json_bytes<History>(
      R"({"undo":[{"edits":{},"layers":null},{"edits":{},"layers":7},{"edits":{},"layers":{"b":[1],"a":"x"}}]})");
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->undo[0].layers);
  EXPECT_EQ(h->undo[1].layers, json::Value(7));
  // Written back exactly as read (an object's keys in byte order).
  EXPECT_EQ(compact(*h),
            R"({"undo":[{"edits":{"disabled":[],"added":[]},"correction":null},)"
            R"({"edits":{"disabled":[],"added":[]},"correction":null,"layers":7},)"
            R"({"edits":{"disabled":[],"added":[]},"correction":null,"layers":{"a":"x","b":[1]}}],)"
            R"("redo":[]})");
}

TEST(PlanEditsJson, WritesOnlyWhatIsSet) {
  UserCut bare = cut(5, 9);
  EXPECT_EQ(compact(bare), R"({"a_in":5,"a_out":9,"label":"manual","origin":"user"})");
  UserCut end_pinned = bare;
  end_pinned.pin = {false, true};
  EXPECT_EQ(compact(end_pinned),
            R"({"a_in":5,"a_out":9,"label":"manual","origin":"user","pin":[false,true]})");
  EXPECT_EQ(json::parse_json_bytes<UserCut>(compact(end_pinned)), end_pinned);

  PlanEdits only_disabled;
  only_disabled.disabled = {bare};
  EXPECT_EQ(compact(only_disabled),
            R"({"disabled":[{"a_in":5,"a_out":9,"label":"manual","origin":"user"}],"added":[]})");

  // The planning cache's key is the BLAKE3 of exactly that compact text.
  PlanEdits one_added;
  one_added.added = {bare};
  const std::string text = compact(one_added);
  EXPECT_EQ(text,
            R"({"disabled":[],"added":[{"a_in":5,"a_out":9,"label":"manual","origin":"user"}]})");
  EXPECT_EQ(one_added.hash(), b3sum(text));
  EXPECT_EQ(sample_edits().hash(), b3sum(compact(sample_edits())));
  EXPECT_EQ(PlanEdits{}.hash(), "");
}

TEST(PlanEditsJson, MovedCutKeepsItsWordsAndPinsTightCuts) {
  sp::Cut planned{SampleTime{100},
                  SampleTime{200},
                  CutLabel::Pause,
                  CutOrigin::Pause,
                  true,
                  WordRange{3, 4},
                  std::nullopt,
                  sp::Category::R1,
                  std::nullopt,
                  {"user: tight cut through speech"}};
  UserCut u = UserCut::moved(planned, SampleTime{90}, SampleTime{210});
  UserCut want = cut(90, 210);
  want.label = CutLabel::Manual;
  want.word_range = WordRange{3, 4};
  want.pin = {true, true};
  EXPECT_EQ(u, want);
  planned.label = CutLabel::Filler;
  planned.signals = {"user: edited in review"};
  u = UserCut::moved(planned, SampleTime{90}, SampleTime{210});
  EXPECT_EQ(u.label, CutLabel::Filler);
  EXPECT_EQ(u.origin, CutOrigin::User);
  EXPECT_EQ(u.pin, (std::array<bool, 2>{false, false}));
}

TEST(PlanEditsJson, ExactTrimsSnapToKeepEdgesAndFindTheirWord) {
  sp::EditPlan plan;
  plan.keeps = {{SampleTime{100}, SampleTime{200}, 0, 0}, {SampleTime{300}, SampleTime{400}, 0, 0}};
  for (auto [to, want] : {std::pair<std::int64_t, std::int64_t>{240, 200},
                          {250, 200},
                          {251, 300},
                          {90, 100},
                          {1000, 400},
                          {-5, 100}})
    EXPECT_EQ(nearest_keep_edge(plan, to), want) << to;
  EXPECT_EQ(nearest_keep_edge(sp::EditPlan{}, 77), 77);

  schema::transcript::Transcript t;
  t.words.resize(3);
  t.words[0].start = SampleTime{0}, t.words[0].end = SampleTime{100};
  t.words[1].start = SampleTime{100}, t.words[1].end = SampleTime{200};
  t.words[1].aligned_start = SampleTime{120}, t.words[1].aligned_end = SampleTime{180};
  t.words[2].start = SampleTime{300}, t.words[2].end = SampleTime{400};
  t.words[2].aligned_start = SampleTime{390}, t.words[2].aligned_end = SampleTime{310};
  for (auto [at, want] : {std::pair<std::int64_t, std::optional<std::size_t>>{50, 0},
                          {100, std::nullopt},
                          {110, std::nullopt},
                          {150, 1},
                          {350, 2},
                          {400, std::nullopt}})
    EXPECT_EQ(word_around(t, at), want) << at;
}

TEST(History, ChangesUndoAndRedo) {
  History h;
  for (std::int64_t n = 0; n <= 200; ++n) h.record(marked(n), "c" + std::to_string(n));
  ASSERT_EQ(h.undo.size(), kUndoLimit);
  EXPECT_EQ(h.undo.front().edits, marked(1));  // the oldest step went

  int asked = 0;
  auto layers_now = [&asked]() -> std::optional<json::Value> {
    ++asked;
    return json::Value("now");
  };
  auto taken = h.step_back(marked(999), layers_now);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->edits, marked(200));
  EXPECT_EQ(asked, 0);  // the step held no layers, so none were asked for
  ASSERT_EQ(h.redo.size(), 1u);
  EXPECT_EQ(h.redo.back(), (Step{marked(999), "c200", std::nullopt}));

  auto back = h.step_forward(marked(200), layers_now);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->edits, marked(999));
  EXPECT_EQ(h.undo.size(), kUndoLimit);
  EXPECT_EQ(h.undo.back(), (Step{marked(200), "c200", std::nullopt}));
  EXPECT_TRUE(h.redo.empty());

  // A step with layers hands the current document to its counterpart.
  h.attach_layers(json::Value("before"));
  taken = h.step_back(marked(5), layers_now);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->layers, json::Value("before"));
  EXPECT_EQ(h.redo.back().layers, json::Value("now"));
  EXPECT_EQ(asked, 1);

  h.record(marked(6), std::nullopt);
  EXPECT_TRUE(h.redo.empty());

  History empty;
  EXPECT_EQ(empty.step_back({}, layers_now).error(), "Nothing to undo.");
  EXPECT_EQ(empty.step_forward({}, layers_now).error(), "Nothing to redo.");
  empty.attach_layers(json::Value(1));
  EXPECT_EQ(empty, History{});
}

TEST(History, SquashKeepsTheOldestOfTheLastSteps) {
  History h;
  for (std::int64_t n = 0; n < 4; ++n) h.record(marked(n), "c" + std::to_string(n));
  h.attach_layers(std::nullopt);  // a document that could not be turned into a value
  EXPECT_EQ(h.undo.back().layers, json::Value(nullptr));
  const History before = h;
  for (std::size_t n : {0, 1, 5}) {
    h.squash_last(n);
    EXPECT_EQ(h, before) << n;
  }
  h.undo[1].layers = json::Value(3);
  h.squash_last(3);
  ASSERT_EQ(h.undo.size(), 2u);
  EXPECT_EQ(h.undo[1], (Step{marked(1), std::nullopt, std::nullopt}));
  EXPECT_EQ(h.undo[0], before.undo[0]);
}

class EditFiles : public TempDir {};

TEST_F(EditFiles, EditsAndHistoryMatchTheirGoldenFiles) {
  const fs::path review = dir_ / "job" / "review";
  ASSERT_TRUE(save_edits(review, sample_edits()));
  EXPECT_EQ(get(edits_path(review)), golden("edits.json"));
  EXPECT_EQ(load_edits(review), sample_edits());

  History h;
  h.record(PlanEdits{}, "18c2e0f1a3b-0");
  h.record(sample_edits(), std::nullopt);
  h.attach_layers(json::parse(R"({"layers":[{"id":1,"items":[]}],"v":2.5})").value());
  h.redo.push_back(Step{marked(3), "18c2e0f1a3b-1", std::nullopt});
  ASSERT_TRUE(save_history(review, h));
  EXPECT_EQ(get(history_path(review)), golden("history.json"));
  EXPECT_EQ(load_history(review), h);

  // Empty edits are never written; the empty history is.
  ASSERT_TRUE(save_edits(review, PlanEdits{}));
  EXPECT_FALSE(fs::exists(edits_path(review)));
  EXPECT_EQ(load_edits(review), PlanEdits{});
  ASSERT_TRUE(save_edits(dir_ / "never" / "review", PlanEdits{}));
  ASSERT_TRUE(save_history(review, History{}));
  EXPECT_EQ(get(history_path(review)), R"({"undo":[],"redo":[]})");
}

TEST_F(EditFiles, DamagedFilesAreSetAsideAndReadAsEmpty) {
  const fs::path review = dir_ / "review";
  fs::create_directories(review);
  put(edits_path(review), R"({"added":[{"a_in":0}]})");
  put(history_path(review), "{");
  EXPECT_EQ(load_edits(review), PlanEdits{});
  EXPECT_EQ(load_history(review), History{});
  int kept = 0;
  for (const auto& e : fs::directory_iterator(review)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.starts_with("edits.json.corrupt-") ||
                name.starts_with("history.json.corrupt-"))
        << name;
    ++kept;
  }
  EXPECT_EQ(kept, 2);

  put(dir_ / "job", "a file where the job folder should be");
  auto refused = save_edits(dir_ / "job" / "review", sample_edits());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating review dir");
  EXPECT_EQ(refused.error().path, dir_ / "job" / "review");
  refused = save_history(dir_ / "job" / "review", History{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, "creating review dir");
}

}  // namespace edits_test
