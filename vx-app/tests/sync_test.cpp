// Settings sync: the rows, the stored records, the rules of a tick and the
// checks on pulled values.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/accounts/sync_json.hpp"
#include "vx_core/log.hpp"

namespace sync_test {

using namespace vx_app::sync;
using recs::tree;
using vx_app::settings::Settings;

Value keys_of(const Rows& rows) {
  vx_core::json::Array out;
  for (const auto& [key, v] : rows) out.emplace_back(key);
  return Value(std::move(out));
}

TEST(Sync, StoredRecords) {
  EXPECT_EQ(read_state(std::nullopt), State{});
  EXPECT_TRUE(read_state("{}").enabled);
  EXPECT_EQ(read_state("not json"), State{});
  EXPECT_EQ(read_state(R"({"enabled":"yes"})"), State{});
  EXPECT_EQ(read_state(R"([false,true,5])").since, 5);
  EXPECT_EQ(read_mine(R"({"sent":{"s.music":3}})").sent.at("s.music"), 3);
  EXPECT_EQ(recs::err<State>("7"), "invalid type: integer `7`, expected struct State");
  EXPECT_EQ(recs::err<Mine>("[]"), "ok");
  EXPECT_EQ(recs::err<Mine>("null"), "invalid type: null, expected struct Mine");

  State s;
  s.started = true;
  s.since = 1700000000123;
  s.shadow["s.music"] = {Value(true), 1700000000000};
  s.pending["fav.sound_favorites.boom"] = {Value(), -4};
  EXPECT_EQ(text_of(s) + "\n", recs::read_file(recs::golden("sync_state.json")));
  EXPECT_EQ(read_state(text_of(s)), s);
  EXPECT_EQ(text_of(Mine{}), R"({"sent":{},"other_mac":false})");

  auto local = read_local(R"({"s.music":[true,1],"s.music":[false,2]})");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->at("s.music"), (Row{Value(false), 2}));
  EXPECT_FALSE(read_local(R"({"s.music":[true]})"));
  EXPECT_FALSE(read_local(std::nullopt));
}

TEST(Sync, RowsOfTheSettings) {
  Value s = tree(R"({"captions":true,"local_only":true,"caption_line_height":null,
      "caption_saved":[{"id":"saved-1","name":"A"},{"name":"no id"},{"id":"saved-1","name":"B"}],
      "text_styles":[{"id":7}],"sound_favorites":["boom",3,"hit"],"caption_favorites":"x"})");
  Rows rows = rows_of(s);
  EXPECT_EQ(keys_of(rows), tree(R"(["caption_saved.saved-1","fav.sound_favorites.boom",
      "fav.sound_favorites.hit","s.caption_line_height","s.captions"])"));
  EXPECT_EQ(rows.at("caption_saved.saved-1"), tree(R"({"id":"saved-1","name":"B"})"));
  EXPECT_TRUE(rows.at("s.caption_line_height").is_null());

  Rows local = local_rows(Settings{}, vx_app::settings::VideoOptions{});
  EXPECT_EQ(local.at("v.start_style"), Value("none"));
  EXPECT_EQ(local.at("s.pacing"), tree(R"({"preset":"tight","custom_ms":220})"));
  EXPECT_EQ(local.at("fav.caption_favorites.highlight"), Value(true));
  EXPECT_FALSE(local.count("s.local_only"));
  EXPECT_EQ(local.size(), 52u + 2 + 1);
}

TEST(Sync, ApplyingOneRow) {
  const std::string favs = R"({"sound_favorites":["a","b","a"]})";
  const std::string styles = R"({"text_styles":[{"id":"t"}]})";
  struct Case {
    std::string start, key, value, want;
  } cases[] = {
      {"{}", "s.local_only", "true", "{}"},
      {"{}", "s.music", "false", R"({"music":false})"},
      {favs, "fav.sound_favorites.a", "true", R"({"sound_favorites":["b","a"]})"},
      {favs, "fav.sound_favorites.a", "false", R"({"sound_favorites":["b"]})"},
      {favs, "fav.broll_favorites.a", "true", favs},
      {R"({"sound_favorites":"a"})", "fav.sound_favorites.a", "true", R"({"sound_favorites":"a"})"},
      {styles, "text_styles.t", "null", R"({"text_styles":[]})"},
      {styles, "text_styles.t", R"({"id":"t","name":"N"})",
       R"({"text_styles":[{"id":"t","name":"N"}]})"},
      {styles, "text_styles.u", R"({"id":"u"})", R"({"text_styles":[{"id":"t"},{"id":"u"}]})"},
      {styles, "text_styles.u", "null", styles},
      {"{}", "v.start_style", R"("reel")", "{}"},
  };
  for (const auto& c : cases) {
    Value s = tree(c.start);
    apply(s, c.key, tree(c.value));
    EXPECT_EQ(s, tree(c.want)) << c.key << " " << c.value;
  }
}

TEST(Sync, PullRepliesAndPushBodies) {
  auto reply = read_pull_reply(tree(R"({"items":[
      {"key":"s.music","value":false,"changed_at":5},
      {"key":"s.sounds","changed_at":-1},
      {"key":"s.a","value":1,"changed_at":1.5},
      {"key":"s.b","value":1,"changed_at":9223372036854775808},
      {"value":1,"changed_at":3},
      {"key":7,"value":1,"changed_at":3}, 5]})"));
  ASSERT_EQ(reply.items.size(), 2u);
  EXPECT_EQ(reply.items[0], (Pulled{"s.music", Value(false), 5}));
  EXPECT_EQ(reply.items[1], (Pulled{"s.sounds", Value(), -1}));
  EXPECT_EQ(reply.now, 0);
  EXPECT_EQ(read_pull_reply(tree(R"({"now":42})")).now, 42);
  EXPECT_EQ(read_pull_reply(tree(R"({"now":4.2})")).now, 0);
  EXPECT_EQ(push_body({{"s.music", Value(), 3}}),
            tree(R"({"items":[{"key":"s.music","value":null,"changed_at":3}]})"));
  EXPECT_EQ(pull_body(12), tree(R"({"since":12})"));
}

TEST(Sync, LocalSnapshotAndPending) {
  Rows rows{{"s.music", Value(true)}, {"fav.sound_favorites.boom", Value(true)}};
  std::optional<RowMap> local;
  EXPECT_TRUE(follow_local(local, rows, 500));
  EXPECT_EQ(local->at("s.music"), (Row{Value(true), 0}));  // first snapshot: stamp 0
  EXPECT_FALSE(follow_local(local, rows, 600));
  rows.erase("fav.sound_favorites.boom");  // the favourite was removed
  EXPECT_TRUE(follow_local(local, rows, 700));
  EXPECT_EQ(local->at("fav.sound_favorites.boom"), (Row{Value(), 700}));

  State state;
  state.shadow["s.music"] = {Value(true), 10};
  state.shadow["fav.sound_favorites.boom"] = {Value(true), 10};
  state.shadow["s.sounds"] = {Value(), 10};
  note_pending(state, rows, 800);
  EXPECT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending.at("fav.sound_favorites.boom"), (Row{Value(), 800}));
  note_pending(state, rows, 900);  // nothing changed since
  EXPECT_EQ(state.pending.at("fav.sound_favorites.boom").second, 800);
}

TEST(Sync, FirstMergeAndPulls) {
  Rows rows{{"s.music", Value(true)}, {"s.sounds", Value(true)}, {"s.handle", Value("me")}};
  RowMap local{{"s.music", {Value(true), 0}}, {"s.sounds", {Value(true), 2000}}};
  State state;
  state.pending["junk"] = {Value(1), 1};
  Mine mine;
  mine.sent["s.music"] = 100;
  auto to_apply = first_merge(state, mine,
                              {{"s.music", Value(false), 100},
                               {"s.sounds", Value(false), 1000},
                               {"s.captions", Value(true), 50}},
                              rows, local, 5000);
  // The server's older value loses to a newer local change; a server value
  // that differs from a row stamped 0 wins; rows the server lacks go pending.
  ASSERT_EQ(to_apply.size(), 2u);
  EXPECT_EQ(to_apply[0].first, "s.music");
  EXPECT_EQ(to_apply[1].first, "s.captions");
  EXPECT_EQ(state.pending.at("s.sounds"), (Row{Value(true), 2000}));
  EXPECT_EQ(state.pending.at("s.handle"), (Row{Value("me"), 5000}));
  EXPECT_FALSE(state.pending.count("junk"));
  EXPECT_EQ(state.shadow.at("s.sounds"), (Row{Value(false), 1000}));
  EXPECT_TRUE(mine.other_mac);  // s.sounds was never pushed from here
  merged(state, 6000);
  EXPECT_TRUE(state.started);
  EXPECT_EQ(state.since, 6000);

  // A later pull: a pending change stamped after the server's is kept.
  state.pending = {{"s.music", {Value(false), 1000}}};
  auto later = merge_pull(state, mine,
                          {{"s.music", Value(true), 999}, {"s.handle", Value("me"), 7000}}, rows);
  EXPECT_TRUE(later.empty());  // the handle equals this machine's
  EXPECT_TRUE(state.pending.count("s.music"));
  EXPECT_EQ(state.shadow.at("s.handle"), (Row{Value("me"), 7000}));
  later = merge_pull(state, mine, {{"s.music", Value(true), 1000}}, rows);
  EXPECT_FALSE(state.pending.count("s.music"));
  EXPECT_TRUE(later.empty());  // this machine already has true

  Mine quiet;
  quiet.sent["s.music"] = 5;
  note_other_mac(quiet, {"s.music", Value(true), 5});
  note_other_mac(quiet, {"s.other", Value(), 9});
  EXPECT_FALSE(quiet.other_mac);
  note_other_mac(quiet, {"s.music", Value(false), 6});
  EXPECT_TRUE(quiet.other_mac);
}

TEST(Sync, PushesInBatches) {
  State state;
  for (int i = 0; i < 1200; ++i) state.pending["k" + std::to_string(10000 + i)] = {Value(i), i};
  auto batches = push_batches(state);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 500u);
  EXPECT_EQ(batches[2].size(), 200u);
  EXPECT_EQ(batches[0].front().key, "k10000");
  EXPECT_EQ(batches[2].back().changed_at, 1199);
  Mine mine;
  pushed(state, mine);
  EXPECT_TRUE(state.pending.empty());
  EXPECT_EQ(state.shadow.size(), 1200u);
  EXPECT_EQ(mine.sent.at("k10005"), 5);

  EXPECT_EQ(reset(false), (State{false, false, 0, {}, {}, std::nullopt}));
  State done;
  done.last_synced_at = 77;
  done.pending["x"] = {Value(), 1};
  EXPECT_EQ(summary(true, done, false, mine),
            tree(R"({"available":true,"enabled":true,"local_only":false,"other_mac":false,
                     "last_synced_at":77,"waiting":1})"));
}

TEST(Sync, PulledValuesPassTheChecksOfALocalChange) {
  vx_app::settings::EditChecks checks{[](std::string_view id) { return id == "tolvy"; }, {}};
  Settings current;
  current.theme = tree(R"("dark")");
  vx_core::log::Capture capture;
  auto applied = apply_rows(current,
                            {{"s.music", Value(false)},
                             {"s.name_template", Value("../{title}")},
                             {"s.name_template", Value("{titel}")},
                             {"s.aspect", Value("16:9")},
                             {"s.pacing", tree(R"({"preset":"custom","custom_ms":5})")},
                             {"s.caption_box_color", Value("url(evil)")},
                             {"s.explainer_accent", Value("#12345G")},
                             {"s.caption_accents", tree(R"({"tolvy":"1;drop"})")},
                             {"s.name_template", Value("{name} {date}")},
                             {"s.local_only", Value(true)}},
                            checks);
  EXPECT_FALSE(applied.settings.music);
  EXPECT_EQ(applied.settings.name_template, "{name} {date}");
  EXPECT_EQ(applied.settings.aspect, vx_app::settings::Aspect::Portrait9x16);
  EXPECT_EQ(applied.settings.pacing, current.pacing);
  EXPECT_EQ(applied.settings.caption_box_color, "#6B10DC");
  EXPECT_EQ(applied.settings.explainer_accent, "#2BFF6E");
  EXPECT_TRUE(applied.settings.caption_accents.empty());
  EXPECT_FALSE(applied.settings.local_only);
  EXPECT_EQ(applied.settings.theme, current.theme);
  EXPECT_EQ(applied.dropped, (std::vector<std::string>{"s.name_template", "s.name_template",
                                                       "s.aspect", "s.pacing"}));
}

}  // namespace sync_test
