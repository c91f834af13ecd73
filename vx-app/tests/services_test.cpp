// The application's service records: recorded answers, the hear-about
// answer, the recogniser download list and installer state, the account
// pointers and the orphaned job folders.

#include <gtest/gtest.h>

#include <chrono>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/accounts/pointer_json.hpp"
#include "vx_app/fixtures_json.hpp"
#include "vx_app/settings/hear_about_json.hpp"
#include "vx_app/orphans.hpp"
#include "vx_app/recogniser/whisperx_get_json.hpp"

namespace services_test {

using recs::TempDir;
namespace json = vx_core::json;

TEST(Fixtures, RecordedAnswers) {
  using namespace vx_app::fixtures;
  auto read = [](std::string_view text) {
    auto r = json::parse_json_bytes<Saved>(text);
    return r ? std::optional<Saved>(*r) : std::nullopt;
  };
  EXPECT_EQ(read(R"({"status":200,"body":"{}"})"), (Saved{200, "{}", std::nullopt}));
  EXPECT_EQ(read(R"({"status":200,"body":"x","latency_ms":null})"),
            (Saved{200, "x", std::nullopt}));
  EXPECT_FALSE(read(R"({"status":70000,"body":"x"})"));
  EXPECT_FALSE(read(R"({"body":"x"})"));
  EXPECT_FALSE(read(R"({"status":200,"body":"x"} [])"));

  // The key is BLAKE3 over URL, a zero byte and the body.
  auto key = request_key("https://api.example/v1", "{\"a\":1}");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key, request_key("https://api.example/v1", "{\"a\":1}"));
  EXPECT_NE(key, request_key("https://api.example/v2", "{\"a\":1}"));
  EXPECT_NE(key, request_key("https://api.example/v1", "{\"a\":2}"));
  EXPECT_NE(request_key("ab", "c"), request_key("a", "bc"));
  EXPECT_EQ(request_key("", ""), "2d3adedff11b61f14c886e35afa03673");  // b3sum of one zero byte

  TempDir dir;
  EXPECT_FALSE(store(dir.path(), kClaude, key, {500, "busy", 3}));
  EXPECT_FALSE(load(dir.path(), kClaude, key));
  Saved answer = recorded(200, "caf\xC3\xA9 \xFF", std::nullopt);
  EXPECT_EQ(answer.body, "caf\xC3\xA9 \xEF\xBF\xBD");
  ASSERT_TRUE(store(dir.path(), kClaude, key, answer));
  EXPECT_EQ(recs::read_file(dir.path() / "claude" / (key + ".json")),
            "{\n  \"status\": 200,\n  \"body\": \"caf\xC3\xA9 \xEF\xBF\xBD\"\n}");
  EXPECT_EQ(load(dir.path(), kClaude, key), answer);
  ASSERT_TRUE(store(dir.path(), kDeepgram, "k", {200, "{}", 1234}));
  EXPECT_EQ(recs::read_file(dir.path() / "deepgram" / "k.json"),
            recs::read_file(recs::golden("fixture.json")));
  recs::write_file(dir.path() / "claude" / "bad.json", "{");
  EXPECT_FALSE(load(dir.path(), kClaude, "bad"));
}

TEST(HearAbout, AnswerRecord) {
  using namespace vx_app::hear_about;
  auto a = recs::ok<Answer>(R"({"source":"x","app_version":"1.0.4","answered_at":5})");
  EXPECT_EQ(a, (Answer{"x", std::nullopt, "1.0.4", 5, false, std::nullopt, false}));
  EXPECT_EQ(recs::err<Answer>(R"({"app_version":"1","answered_at":5})"), "missing field `source`");
  EXPECT_EQ(recs::err<Answer>(R"(["x"])"),
            "invalid length 1, expected struct Answer with 7 elements");
  EXPECT_EQ(recs::err<Answer>(R"(["x","1.0.4",5])"),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(recs::ok<Answer>(R"(["x",null,"1.0.4",5])"), a);

  EXPECT_EQ(stored_text(a) + "\n", recs::read_file(recs::golden("hear_about.json")));
  EXPECT_EQ(read_stored(stored_text(a)), a);
  EXPECT_FALSE(read_stored("not json"));
  EXPECT_FALSE(read_stored(std::nullopt));

  EXPECT_TRUE(check_source("youtube"));
  EXPECT_EQ(check_source("YouTube").error(), "not a choice: YouTube");
  EXPECT_EQ(check_source("").error(), "not a choice: ");

  EXPECT_EQ(clean_detail("other", "  a friend\n\tat work  "), "a friend at work");
  EXPECT_EQ(clean_detail("other", std::string(250, 'z'))->size(), 200u);
  EXPECT_FALSE(clean_detail("other", "   "));
  EXPECT_FALSE(clean_detail("google", "search"));
  EXPECT_FALSE(clean_detail("other", std::nullopt));

  Answer local = answer("reddit", std::nullopt, "1.0.4", 9, true);
  EXPECT_EQ(condition(local), Condition::Local);
  EXPECT_EQ(json::write(summary(local), vx_core::record::Layout::Compact),
            R"({"asked":true,"local":true,"sent":false,"source":"reddit","waiting":false})");
  EXPECT_EQ(summary(std::nullopt), recs::tree(R"({"asked":false})"));

  Answer waiting = answer("other", "blog", "1.0.4", 9, false);
  EXPECT_EQ(send_body(waiting),
            recs::tree(R"({"source":"other","detail":"blog","app_version":"1.0.4"})"));
  for (auto later : {std::optional<int>{}, std::optional<int>{401}, std::optional<int>{408},
                     std::optional<int>{429}, std::optional<int>{503}}) {
    Answer w = waiting;
    EXPECT_FALSE(record_attempt(w, later, 50));
    EXPECT_EQ(condition(w), Condition::Waiting);
  }
  Answer sent = waiting;
  EXPECT_TRUE(record_attempt(sent, 201, 50));
  EXPECT_EQ(sent.sent_at, 50);
  Answer refused = waiting;
  EXPECT_TRUE(record_attempt(refused, 403, 50));
  EXPECT_EQ(condition(refused), Condition::Refused);
}

TEST(Recogniser, DownloadListAndState) {
  using namespace vx_app::whisperx_get;
  List list = builtin_list();
  EXPECT_EQ(list.version, "3.8.6-1");
  EXPECT_TRUE(list.base_url.ends_with("/releases/whisperx/3.8.6-1/"));
  ASSERT_EQ(list.files.size(), 7u);
  EXPECT_EQ(list.files[0],
            (Entry{"runtime-arm64.zip", 385310909, list.files[0].sha256, "runtime", 1260423621}));
  EXPECT_EQ(list.files[2].size, 1617884929u);
  EXPECT_FALSE(list.files[6].unzip);
  for (const auto& f : list.files) EXPECT_EQ(f.sha256.size(), 64u);

  EXPECT_EQ(recs::ok<Entry>(R"(["a",1,"ff"])"), (Entry{"a", 1, "ff", std::nullopt, 0}));
  EXPECT_EQ(recs::err<Entry>(R"({"path":"a","size":1})"), "missing field `sha256`");
  EXPECT_EQ(recs::err<Entry>(R"(["a",1])"),
            "invalid length 2, expected struct Entry with 5 elements");
  EXPECT_EQ(recs::err<List>(R"(["3"])"), "invalid length 1, expected struct List with 3 elements");

  auto text = [](const State& s) {
    return json::write(status_json(s), vx_core::record::Layout::Compact);
  };
  EXPECT_EQ(text(Waiting{}), R"({"state":"waiting"})");
  EXPECT_EQ(text(Downloading{600, 1000}), R"({"done":600,"state":"downloading","total":1000})");
  EXPECT_EQ(text(Failed{"No space left.", true}),
            R"({"message":"No space left.","retrying":true,"state":"failed"})");
  EXPECT_DOUBLE_EQ(fraction(Downloading{600, 1000}), 0.582);
  EXPECT_DOUBLE_EQ(fraction(Downloading{1200, 1000}), 0.97);
  EXPECT_EQ(fraction(Downloading{5, 0}), 0.0);
  EXPECT_EQ(fraction(Unpacking{}), 0.98);
  EXPECT_EQ(fraction(Failed{}), 0.0);
  EXPECT_EQ(json::write(setup_state(std::nullopt), vx_core::record::Layout::Compact),
            R"({"fraction":1.0,"state":"ready"})");
  EXPECT_EQ(setup_state(State{Waiting{}}).find("fraction")->as_float(), 0.0);
}

TEST(AccountPointer, TheTwoReaders) {
  namespace store = vx_app::accounts::store;
  namespace signed_in = vx_app::account_folders::signed_in;
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  for (auto good : {id, std::string("0F8FAD5B-D9CB-469F-A165-70867728950E")})
    EXPECT_TRUE(store::is_account_id(good)) << good;
  for (auto bad : {std::string("0f8fad5bd-9cb-469f-a165-70867728950e"), id.substr(1), id + "0",
                   std::string("0f8fad5b-d9cb-469f-a165-70867728950g")})
    EXPECT_FALSE(store::is_account_id(bad)) << bad;

  TempDir dir;
  EXPECT_EQ(store::read_pointer(dir.path()), std::nullopt);
  ASSERT_TRUE(store::write_pointer(dir.path(), id));
  EXPECT_EQ(recs::read_file(dir.path() / "account.json"), "{\"user_id\":\"" + id + "\"}");
  EXPECT_EQ(store::read_pointer(dir.path()), id);
  EXPECT_EQ(signed_in::account(dir.path()), id);

  struct Case {
    std::string text;
    std::optional<std::string> folder;
    std::string load;  // "none", "not an account id", or the id
  } cases[] = {
      {R"({"user_id":")" + id + R"(","extra":1})", id, id},
      {R"({"user_id":""})", std::nullopt, "none"},
      {R"({"user_id":"0f8fad5b"})", std::nullopt, "not an account id"},
      {"{}", std::nullopt, "none"},
      {"garbage", std::nullopt, "none"},
  };
  for (const auto& c : cases) {
    recs::write_file(dir.path() / "account.json", c.text);
    EXPECT_EQ(signed_in::account(dir.path()), c.folder) << c.text;
    auto loaded = store::read_pointer(dir.path());
    std::string got = !loaded ? loaded.error() : *loaded ? **loaded : "none";
    EXPECT_EQ(got, c.load) << c.text;
  }
  EXPECT_EQ(recs::err<signed_in::Pointer>("{}"), "missing field `user_id`");
  EXPECT_EQ(recs::err<store::Pointer>("[]"),
            "invalid length 0, expected struct Pointer with 1 element");
  ASSERT_TRUE(store::remove_pointer(dir.path()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "account.json"));
  EXPECT_TRUE(store::remove_pointer(dir.path()));
  EXPECT_EQ(store::read_pointer(dir.path()), std::nullopt);
}

TEST(Orphans, SelectsOldFoldersNoJobOwns) {
  using namespace vx_app::orphans;
  using namespace std::chrono_literals;
  auto now = std::filesystem::file_time_type::clock::now();
  auto folder = [&](std::string name, std::filesystem::file_time_type at) {
    return Folder{name, "/cache/jobs/" + name, at, 10};
  };
  std::vector<Folder> folders = {
      folder("owned", now - 48h),
      folder("exactly", now - 24h),
      folder("just-over", now - 24h - 1ns),
      folder("future", now + 1h),
      folder("old", now - 72h),
  };
  auto picked = select(folders, {"owned"}, now);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0].name, "just-over");
  EXPECT_EQ(picked[1].name, "old");
  EXPECT_EQ(select(folders, {}, now + 1000h).size(), folders.size());
  EXPECT_EQ(folders.size(), 5u);
}

}  // namespace services_test
