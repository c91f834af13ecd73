// Records that cross the command boundary: the account state and flows,
// native menus, skipped scan paths, the install state and the small
// argument records of animation and export.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/accounts/accounts_json.hpp"
#include "vx_app/edits/animate_json.hpp"
#include "vx_app/install_json.hpp"
#include "vx_app/menu_json.hpp"
#include "vx_app/media/scan_json.hpp"
#include "vx_export/export.hpp"

namespace command_records_test {

using recs::compact;
using recs::err;
using recs::ok;

TEST(Accounts, WrittenShapes) {
  using namespace vx_app::accounts;
  AccountState out{true, false, false, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt};
  EXPECT_EQ(compact(out),
            R"({"available":true,"signedIn":false,"offline":false,"userId":null,"email":null,)"
            R"("providers":[],"notice":null,"lastMethod":null})");
  AccountState in{true,
                  true,
                  true,
                  "0f8fad5b-d9cb-469f-a165-70867728950e",
                  "ana@example.com",
                  {"email", "google"},
                  "Please sign in again.",
                  "google"};
  EXPECT_EQ(ok<AccountState>(compact(in)), in);

  EXPECT_EQ(compact(AccountOutcome{out, std::nullopt}),
            R"({"state":)" + compact(out) + R"(,"next":null})");
  EXPECT_EQ(compact(AccountOutcome{out, NextStep{EnterCode{"signup", "ana@example.com"}}}),
            R"({"state":)" + compact(out) +
                R"(,"next":{"step":"enterCode","kind":"signup","email":"ana@example.com"}})");
  EXPECT_EQ(compact(NextStep{EnterEmailChangeCodes{"a@x.io", "b@x.io"}}),
            R"({"step":"enterEmailChangeCodes","currentEmail":"a@x.io","newEmail":"b@x.io"})");
  EXPECT_EQ(compact(NextStep{NewPassword{}}), R"({"step":"newPassword"})");
  EXPECT_EQ(compact(std::vector<SignInMethod>{{"email", true, "a@x.io"}, {"apple", false, {}}}),
            R"([{"provider":"email","linked":true,"email":"a@x.io"},)"
            R"({"provider":"apple","linked":false,"email":null}])");
  EXPECT_EQ(compact(consent::Consent{true, "2024-05", "2024-05-01T10:00:00Z"}),
            R"({"granted":true,"version":"2024-05","at":"2024-05-01T10:00:00Z"})");
}

TEST(Menu, CommandsAndPopupItems) {
  using namespace vx_app::menu;
  auto plain = ok<Command>(R"({"id":"file.open","label":"Open","menu":"file",
                               "accelerator":"CmdOrCtrl+O","keys":[1]})");
  EXPECT_EQ(plain,
            (Command{"file.open", "Open", "file", "CmdOrCtrl+O", true, std::nullopt, false}));
  EXPECT_EQ(ok<Command>(R"({"id":"timeline.magnet","label":"Main Track Magnet",
                            "menu":"timeline","checked":false})")
                .checked,
            false);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"label":"X","menu":"file"})", "missing field `id`"},
      {R"({"id":"x","menu":"file"})", "missing field `label`"},
      {R"({"id":"x","label":"X","menu":"file","enabled":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"(["x","X"])", "invalid length 2, expected struct Command with 7 elements"},
      {R"(["x","X","file",null,true,null,false,1])",
       "invalid length 8, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct Command"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Command>(c.text), c.want) << c.text;
  EXPECT_EQ(err<std::vector<Command>>(R"({"id":"x"})"), "invalid type: map, expected a sequence");

  EXPECT_EQ(ok<PopupItem>("{}"), PopupItem{});
  auto nested = ok<PopupItem>(R"({"label":"More","items":[{"label":"Deeper",
                                   "items":[{"id":"ctx.0","separator":true}]}]})");
  ASSERT_TRUE(nested.items);
  EXPECT_EQ((*(*nested.items)[0].items)[0].id, "ctx.0");
  EXPECT_TRUE((*(*nested.items)[0].items)[0].separator);
  EXPECT_EQ(err<PopupItem>(R"({"items":{}})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(err<PopupItem>(R"({"items":[{"checked":"no"}]})"),
            "invalid type: string \"no\", expected a boolean");
  EXPECT_EQ(err<PopupItem>("[]"), "ok");
}

TEST(Scan, SkippedPaths) {
  using namespace vx_app::scan;
  auto cloud = skipped("/Users/ana/Movies/clip.mov", std::string(kCloudPlaceholder));
  EXPECT_TRUE(cloud.cloud);
  auto empty = skipped("/Users/ana/empty.mov", "empty file");
  EXPECT_FALSE(empty.cloud);
  EXPECT_FALSE(skipped("a", std::string(kCloudPlaceholder) + " now").cloud);
  EXPECT_EQ(skipped(std::filesystem::path("/tmp/bad\xFF.mov"), "x").path,
            "/tmp/bad\xEF\xBF\xBD.mov");
  EXPECT_EQ(recs::tree_text(empty), R"({"path":"/Users/ana/empty.mov","reason":"empty file"})");
  EXPECT_TRUE(recs::tree_text(cloud).starts_with(R"({"cloud":true,"path":)"));
}

TEST(Install, StateWrittenDirectly) {
  using namespace vx_app::install;
  EXPECT_EQ(compact(InstallState{true, "/Users/ana/Downloads/Morvane.app", std::nullopt}),
            R"({"needsMove":true,"from":"/Users/ana/Downloads/Morvane.app","existing":null})");
  EXPECT_EQ(
      compact(InstallState{false, "/Applications/Morvane.app", InstalledCopy{"1.0.4"}}),
      R"({"needsMove":false,"from":"/Applications/Morvane.app","existing":{"version":"1.0.4"}})");
}

TEST(CommandArguments, TargetsWithoutAndValues) {
  using vx_app::animate::Targets;
  EXPECT_EQ(ok<Targets>("{}"), Targets{});
  EXPECT_EQ(ok<Targets>("[]"), Targets{});
  EXPECT_EQ(ok<Targets>(R"({"items":[3,9]})").items, (std::vector<std::uint64_t>{3, 9}));
  EXPECT_EQ(ok<Targets>(R"({"clips":[[5,2],{"kIn":1,"kOut":4,"x":0}]})").clips,
            (std::vector<vx_jobs::color::ClipRange>{{5, 2}, {1, 4}}));
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"items":[-3]})", "invalid value: integer `-3`, expected u64"},
      {R"({"items":[3.0]})", "invalid type: floating point `3.0`, expected u64"},
      {R"({"items":3})", "invalid type: integer `3`, expected a sequence"},
      {R"([[],[],1])", "invalid length 3, expected fewer elements in array"},
      {R"({"clips":[{"kOut":1}]})", "missing field `kIn`"},
      {R"({"clips":[[1]]})", "invalid length 1, expected struct ClipRange with 2 elements"},
      {R"({"clips":[{"kIn":1.5,"kOut":2}]})", "invalid type: floating point `1.5`, expected i64"},
      {R"("all")", "invalid type: string \"all\", expected struct Targets"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Targets>(c.text), c.want) << c.text;

  using vx_jobs::export_::Without;
  EXPECT_EQ(ok<Without>(R"({"12":["reel"]})"), (Without{{12, {"reel"}}}));
  EXPECT_EQ(err<Without>(R"({"ab":["reel"]})"),
            "invalid value: expected key to be a number in quotes");
  EXPECT_EQ(err<Without>(R"({"12a":["reel"]})"),
            "invalid value: expected key to be a number in quotes");
  EXPECT_EQ(err<Without>(R"({"12":"reel"})"), "invalid type: string \"reel\", expected a sequence");
  EXPECT_EQ(err<Without>("[]"), "invalid type: sequence, expected a map");
  EXPECT_TRUE(vx_jobs::export_::check_without({{12, {"reel", "music"}}, {3, {}}}));
  EXPECT_EQ(
      vx_jobs::export_::check_without({{12, {"reel", "captions"}}}).error(),
      R"(an export can't be made without "captions" (only ["explainer", "reel", "motion", "music"]))");
  // A name from outside is escaped and cut short in the refusal, so it cannot
  // end the quoted name early or flood the message.
  EXPECT_EQ(
      vx_jobs::export_::check_without({{12, {"reel", "a\"b\n\x01"}}}).error(),
      R"(an export can't be made without "a\"b\n\u{1}" (only ["explainer", "reel", "motion", "music"]))");
  EXPECT_EQ(vx_jobs::export_::check_without({{12, {std::string(300, 'x')}}}).error(),
            "an export can't be made without \"" + std::string(200, 'x') +
                "\xE2\x80\xA6\" (only [\"explainer\", \"reel\", \"motion\", \"music\"])");

  using Values = std::map<std::string, double>;
  EXPECT_EQ(ok<Values>(R"({"x":0.25,"scale":1})"), (Values{{"scale", 1.0}, {"x", 0.25}}));
  EXPECT_EQ(err<Values>(R"({"x":null})"), "invalid type: null, expected f64");
}

}  // namespace command_records_test
