// The history log: its file, the rules by which edits move steps, and what
// the interface is sent.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/edits/history_json.hpp"

namespace history_test {

using namespace vx_app::history;

Mark mark(std::size_t length, std::string last = "x") {
  return {length, length ? std::optional<std::string>(std::move(last)) : std::nullopt};
}

Log log_of(std::vector<Entry> undo, std::vector<Entry> redo = {}, std::uint64_t next = 10) {
  return {next, std::move(undo), std::move(redo)};
}

std::vector<std::uint64_t> ids(const std::vector<Entry>& list) {
  std::vector<std::uint64_t> out;
  for (const auto& e : list) out.push_back(e.id);
  return out;
}

TEST(History, ReadsAndWritesTheLog) {
  EXPECT_EQ(recs::ok<Log>("{}"), Log{});
  EXPECT_EQ(recs::ok<Log>("[3]").next, 3u);
  EXPECT_EQ(recs::err<Log>(R"({"undo":[{"id":1,"label":"Move clip","store":"plan"}]})"),
            "missing field `at`");
  EXPECT_EQ(recs::err<Log>(R"({"next":-1})"), "invalid value: integer `-1`, expected u64");

  recs::TempDir dir;
  EXPECT_EQ(load(dir.path() / "missing"), Log{});
  recs::write_file(dir.path() / kFile, "");
  EXPECT_EQ(load(dir.path()), Log{});
  recs::write_file(dir.path() / kFile, "{} {}");
  EXPECT_EQ(load(dir.path()), Log{});

  Log log = log_of({{1, "Move clip", "plan", 1700000000000}, {3, "Delete track", "layers", 5}},
                   {{2, "Volume", "music", 4}}, 3);
  save(dir.path(), log);
  auto text = recs::read_file(dir.path() / kFile);
  EXPECT_EQ(text + "\n", recs::read_file(recs::golden("undo_history.json")));
  EXPECT_EQ(load(dir.path()), log);
  EXPECT_EQ(vx_core::json::write(listing(log), vx_core::record::Layout::Compact),
            R"({"redo":[{"at":4,"id":2,"label":"Volume","store":"music"}],"undo":[)"
            R"({"at":5,"id":3,"label":"Delete track","store":"layers"},)"
            R"({"at":1700000000000,"id":1,"label":"Move clip","store":"plan"}]})");
}

TEST(History, StepsMoveByTheRules) {
  Entry m1{1, "Volume", "music", 1}, l2{2, "Move", "layers", 2}, m3{3, "Trim", "music", 3},
      l4{4, "Hide", "layers", 4};

  // A labelled edit that grows the list records a step and clears the
  // store's redo entries only.
  Log log = log_of({m1}, {l2, m3}, 4);
  EXPECT_TRUE(update(log, "layers", Action::Step, "Add track", mark(3), mark(4), 99));
  EXPECT_EQ(log.undo.back(), (Entry{5, "Add track", "layers", 99}));
  EXPECT_EQ(ids(log.redo), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(log.next, 5u);

  // An undo moves the store's newest entry, even below newer ones of others.
  log = log_of({m1, l2, m3, l4});
  EXPECT_TRUE(update(log, "music", Action::Undo, "", mark(4), mark(3), 0));
  EXPECT_EQ(ids(log.undo), (std::vector<std::uint64_t>{1, 2, 4}));
  EXPECT_EQ(ids(log.redo), (std::vector<std::uint64_t>{3}));
  EXPECT_TRUE(update(log, "music", Action::Redo, "", mark(3), mark(4), 0));
  EXPECT_EQ(ids(log.undo), (std::vector<std::uint64_t>{1, 2, 4, 3}));
  EXPECT_FALSE(update(log, "music", Action::Redo, "", mark(3), mark(4), 0));
  EXPECT_FALSE(update(log, "sounds", Action::Undo, "", mark(3), mark(2), 0));

  struct Case {
    Action action;
    Mark before, after;
    bool changes;
  } cases[] = {
      {Action::Step, mark(2, "a"), mark(2, "b"), true},
      {Action::Step, mark(2, "a"), mark(2, "a"), false},
      {Action::Step, mark(0), mark(0), false},
      {Action::Undo, mark(3), mark(4), false},
      {Action::Undo, mark(2, "a"), mark(2, "b"), false},
      {Action::Step, mark(3), mark(2), false},
      {Action::Redo, mark(3), mark(2), false},
  };
  for (const auto& c : cases) {
    Log l = log_of({m1}, {m3});
    EXPECT_EQ(update(l, "music", c.action, "Edit", c.before, c.after, 7), c.changes);
  }

  // The 1001st step removes the oldest; `next` keeps counting.
  Log full;
  for (std::size_t i = 0; i < kMaxUndo + 1; ++i)
    update(full, "plan", Action::Step, "Cut", mark(i), mark(i + 1), i);
  EXPECT_EQ(full.undo.size(), kMaxUndo);
  EXPECT_EQ(full.undo.front().id, 2u);
  EXPECT_EQ(full.next, kMaxUndo + 1);
}

TEST(History, GoingToAStepAndMarks) {
  Log log = log_of({{1, "a", "plan", 0}, {2, "b", "music", 0}}, {{3, "c", "plan", 0}});
  EXPECT_EQ(side_of(log, 1), Side::Undo);
  EXPECT_EQ(side_of(log, 3), Side::Redo);
  EXPECT_FALSE(side_of(log, 9));
  EXPECT_TRUE(drop(log, 2));
  EXPECT_FALSE(drop(log, 2));
  EXPECT_EQ(ids(log.undo), (std::vector<std::uint64_t>{1}));

  EXPECT_EQ(store_file("strength"), "strength.json");
  EXPECT_EQ(store_file("voiceover"), "");
  EXPECT_FALSE(store_file("colour"));
  EXPECT_EQ(action_of("undo"), Action::Undo);
  EXPECT_EQ(action_of("set"), Action::Step);

  auto m = mark_of(recs::tree(R"({"undo":[{"op":"a"},{"op": "b", "n": 1}]})"));
  EXPECT_EQ(m.length, 2u);
  EXPECT_EQ(m.last, R"({"n":1,"op":"b"})");
  EXPECT_EQ(mark_of(std::nullopt).length, 0u);
  EXPECT_FALSE(mark_of(recs::tree(R"({"undo":[]})")).last);
  EXPECT_EQ(mark_of(recs::tree(R"({"undo":7})")).length, 0u);
}

}  // namespace history_test
