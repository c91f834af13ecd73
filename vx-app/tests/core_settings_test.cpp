#include <gtest/gtest.h>

#include <fstream>

#include "core_support.hpp"
#include "vx_app/accounts/accounts_link.hpp"
#include "vx_app/settings/hear_about.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_app/accounts/sync.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace core_settings_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
using settings::MotionStrength;
using settings::VideoOptions;

// The accounts service as far as the core asks it, scripted per test.
class StandInAccounts final : public AccountsLink {
 public:
  std::atomic<bool> signed_in_now{true};
  std::atomic<int> status{200};
  std::atomic<int> sends{0};
  std::atomic<int> asked{0};  // how often signed_in was asked
  sync::PullReply pull;
  std::optional<AppError> pull_error;

  bool signed_in() override {
    ++asked;
    return signed_in_now;
  }
  std::optional<int> hear_about_send(std::string_view source, std::optional<std::string_view>,
                                     std::string_view version) override {
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(version, "1.0.4");
    ++sends;
    return status.load();
  }
  std::expected<sync::PullReply, AppError> settings_pull(std::int64_t since) override {
    EXPECT_EQ(since, 0);
    if (pull_error) return std::unexpected(*pull_error);
    return pull;
  }
};

class StandInRelay final : public vx_jobs::retake::RemoteAi {
 public:
  std::expected<vx_retake::RetakeResult, std::string> cut(std::span<const vx_retake::WordView>,
                                                          bool) override {
    return std::unexpected("unused");
  }
};

class CoreSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
    config.is_look = [](std::string_view name) { return name == "neon"; };
    auto made = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(made) << made.error().text();
    core_ = *made;
  }
  void set_local_only(bool on) {
    auto s = settings::load(core_->db());
    s->local_only = on;
    ASSERT_TRUE(settings::save(core_->db(), *s));
  }
  std::optional<std::string> setting(std::string_view key) { return *core_->db().setting(key); }
  VideoOptions stored_defaults() {
    return *vx_core::json::parse_json_text<VideoOptions>(*setting("new_video_defaults"));
  }

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
};

TEST_F(CoreSettings, SavedDefaultsAreNormalised) {
  struct Case {
    std::optional<MotionStrength> strength;
    std::uint32_t amount;
    std::uint32_t saved;
  };
  // The defaults start at normal, 130.
  const Case cases[] = {
      {MotionStrength::Punchy, 130, 140},  // only the strength changed
      {MotionStrength::Subtle, 150, 150},  // both changed: the given amount
      {std::nullopt, 150, 130},            // from subtle to none, amount kept
  };
  for (const auto& c : cases) {
    auto given = *core_->new_video_defaults();
    given.motion_strength = c.strength;
    given.motion_amount_pct = c.amount;
    given.sounds_by_hand = true;
    given.music_level_v3 = false;
    given.motion_amount_v = 7;
    auto r = core_->set_new_video_defaults(given);
    ASSERT_TRUE(r) << r.error().text();
    auto saved = stored_defaults();
    EXPECT_EQ(saved.motion_amount_pct, c.saved);
    EXPECT_FALSE(saved.sounds_by_hand);
    EXPECT_TRUE(saved.music_level_v2 && saved.music_level_v3);
    EXPECT_EQ(saved.motion_amount_v, 1u);
  }
  EXPECT_EQ(emitter_->named("settings://defaults").size(), 3u);

  struct Colour {
    std::string given, saved;
  };
  const std::string fallback = settings::default_caption_box_color();
  const Colour colours[] = {{"  #a1b2c3 ", "#A1B2C3"},
                            {"#a1b2c", fallback},
                            {"a1b2c3f", fallback},
                            {"#a1b2cg", fallback}};
  for (const auto& c : colours) {
    auto given = *core_->new_video_defaults();
    given.caption_box_color = c.given;
    ASSERT_TRUE(core_->set_new_video_defaults(given));
    EXPECT_EQ(stored_defaults().caption_box_color, c.saved) << c.given;
  }

  for (const char* style : {"corner", "neon"}) {
    auto given = *core_->new_video_defaults();
    given.start_style = style;
    ASSERT_TRUE(core_->set_new_video_defaults(given));
    EXPECT_EQ(stored_defaults().start_style, style);
  }
  auto before = setting("new_video_defaults");
  auto given = *core_->new_video_defaults();
  given.start_style = "sparkles";
  EXPECT_EQ(core_->set_new_video_defaults(given).error().text(), "unknown style sparkles");
  EXPECT_EQ(setting("new_video_defaults"), before);
}

TEST_F(CoreSettings, DroppingTheDefaultsFollowsTheSettingsAgain) {
  auto s = settings::load(core_->db());
  s->caption_style_new = "bold";
  s->monthly_allowance_tokens = 5000;
  ASSERT_TRUE(settings::save(core_->db(), *s));
  auto given = *core_->new_video_defaults();
  given.start_style = "reel";
  ASSERT_TRUE(core_->set_new_video_defaults(given));
  auto r = core_->set_new_video_defaults(std::nullopt);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(setting("new_video_defaults"), "");
  EXPECT_EQ(r->start_style, "none");
  EXPECT_EQ(settings::load(core_->db())->caption_style_new, "");
  EXPECT_TRUE(core_->ledger().allowance(vx_jobs::costs::Local{}).has_value());
}

TEST_F(CoreSettings, DefaultsTakenFromAVideoKeepItsLook) {
  auto id = **core_->db().insert("/v/a.mov", "/v/a.mov", "a.mov", 1);
  ASSERT_TRUE(core_->db().finish(id, "key", Value()));
  fs::path job = dir_ / "cache" / "jobs" / "key";
  fs::create_directories(job / "probe");
  fs::create_directories(job / "acoustic");
  vx_core::schema::media::MediaInfo media;
  media.blake3 = "key";
  std::ofstream(job / "probe" / "media.json") << *vx_core::json::to_json(media);
  std::ofstream(job / "acoustic" / "speech_track.json")
      << *vx_core::json::to_json(vx_core::schema::speech::SpeechTrack{});
  struct Case {
    std::string style, start;
  };
  for (const Case& c : {Case{"neon", "neon"}, Case{"none", "none"}, Case{"sparkles", "none"}}) {
    vx_jobs::explainer::StyleChoice choice;
    choice.style = c.style;
    ASSERT_TRUE(vx_jobs::explainer::save_style(vx_jobs::cache::JobDir::at(job), choice));
    auto r = core_->new_video_defaults_from(id);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->start_style, c.start) << c.style;
    EXPECT_FALSE(r->start_keyframes);
  }
}

TEST_F(CoreSettings, TheFirstRelayClientStays) {
  auto first = std::make_shared<StandInRelay>();
  core_->use_worker(first);
  core_->use_worker(std::make_shared<StandInRelay>());
  EXPECT_EQ(core_->worker(), first);
  EXPECT_FALSE(core_->ledger().allowance(vx_jobs::costs::Local{}).has_value());
}

TEST_F(CoreSettings, HearAboutIsRecordedOnceAndSentOnce) {
  EXPECT_EQ(core_->hear_about_state(), *vx_core::json::parse(R"({"asked":false})"));
  EXPECT_EQ(core_->hear_about_set("Other", std::nullopt).error().text(), "not a choice: Other");
  auto accounts = std::make_shared<StandInAccounts>();
  accounts->signed_in_now = false;
  core_->use_accounts(accounts);

  auto state = core_->hear_about_set("google", "a search");
  ASSERT_TRUE(state) << state.error().text();
  EXPECT_EQ(*state->find("waiting"), Value(true));
  auto stored = hear_about::read_stored(*setting(hear_about::kKey));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->detail, std::nullopt);
  // The flush started by the answer found the user signed out; so does this.
  ASSERT_TRUE(eventually([&] { return accounts->asked >= 1; }));
  core_->hear_about_flush();
  EXPECT_EQ(accounts->sends, 0);

  EXPECT_EQ(core_->hear_about_set("reddit", std::nullopt)->find("source")->as_string(), "google");
  accounts->signed_in_now = true;
  accounts->status = 503;
  core_->hear_about_flush();
  EXPECT_EQ(*core_->hear_about_state().find("waiting"), Value(true));
  accounts->status = 400;
  core_->hear_about_flush();
  auto refused = core_->hear_about_state();
  EXPECT_EQ(*refused.find("waiting"), Value(false));
  EXPECT_EQ(*refused.find("sent"), Value(false));
  core_->hear_about_flush();
  EXPECT_EQ(accounts->sends, 2);
}

TEST_F(CoreSettings, AnAnswerIsSentRightAfterItIsGiven) {
  auto accounts = std::make_shared<StandInAccounts>();
  core_->use_accounts(accounts);
  ASSERT_TRUE(core_->hear_about_set("friend", std::nullopt));
  ASSERT_TRUE(eventually([&] { return *core_->hear_about_state().find("sent") == Value(true); }));
  EXPECT_EQ(accounts->sends, 1);
}

TEST_F(CoreSettings, ALocalOnlyAnswerIsNeverSent) {
  auto accounts = std::make_shared<StandInAccounts>();
  core_->use_accounts(accounts);
  set_local_only(true);
  auto state = core_->hear_about_set("other", "  a   podcast ");
  ASSERT_TRUE(state);
  EXPECT_EQ(*state->find("local"), Value(true));
  EXPECT_EQ(*state->find("waiting"), Value(false));
  EXPECT_EQ(hear_about::read_stored(*setting(hear_about::kKey))->detail, "a podcast");
  set_local_only(false);
  core_->hear_about_flush();
  EXPECT_EQ(accounts->sends, 0);
}

TEST_F(CoreSettings, SyncedRowsChangeTheSettingsAndTheDefaults) {
  ASSERT_TRUE(core_->apply_synced({}));
  EXPECT_TRUE(emitter_->named("settings://changed").empty());
  EXPECT_FALSE(setting("new_video_defaults"));

  auto mine = *core_->new_video_defaults();
  mine.logo = "/logos/me.png";
  mine.start_keyframes = false;
  ASSERT_TRUE(core_->set_new_video_defaults(mine));
  auto theme_before = settings::load(core_->db())->theme;

  vx_core::log::Capture logs("warn");
  std::vector<std::pair<std::string, Value>> rows{
      {"s.theme", Value("light")},        {"s.pacing", Value("fast")},
      {"s.caption_style", Value("bold")}, {"v.start_style", Value("sparkles")},
      {"v.start_style", Value("reel")},
  };
  ASSERT_TRUE(core_->apply_synced(rows));
  auto s = settings::load(core_->db());
  EXPECT_EQ(s->caption_style, "bold");
  EXPECT_EQ(s->theme, theme_before);
  auto defaults = stored_defaults();
  EXPECT_EQ(defaults.caption_style, "bold");
  EXPECT_EQ(defaults.start_style, "reel");
  EXPECT_EQ(defaults.logo, "/logos/me.png");
  EXPECT_FALSE(defaults.start_keyframes);
  auto changed = emitter_->named("settings://changed");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].payload, *vx_core::json::parse(R"({"job_id":null,"synced":true})"));
  bool style_warned = false;
  for (const auto& r : logs.records())
    style_warned |= r.message == "a synced start style this version can't read was left out";
  EXPECT_TRUE(style_warned);
}

TEST_F(CoreSettings, TheFirstPullMergesByStamps) {
  auto accounts = std::make_shared<StandInAccounts>();
  accounts->pull.now = 5000;
  accounts->pull.items = {
      {"s.captions", Value(true), 10},          // equal to the local value
      {"s.caption_style", Value("bold"), 300},  // stamps equal: the server wins
      {"s.music", Value(false), 100},           // older than the local change
  };
  core_->use_accounts(accounts);
  sync::State state;
  sync::Mine mine;
  sync::Rows rows{{"s.captions", Value(true)},
                  {"s.caption_style", Value("plain")},
                  {"s.music", Value(true)},
                  {"s.sounds", Value(true)},
                  {"s.handle", Value("@me")}};
  sync::RowMap local{{"s.caption_style", {Value("plain"), 300}},
                     {"s.music", {Value(true), 200}},
                     {"s.sounds", {Value(true), 50}}};
  auto r = core_->sync_first_pull(state, mine, rows, local);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(state.started);
  EXPECT_EQ(state.since, 5000);
  EXPECT_EQ(state.shadow.size(), 3u);
  EXPECT_FALSE(state.pending.contains("s.captions"));
  EXPECT_EQ(state.pending.at("s.music").second, 200);
  EXPECT_EQ(state.pending.at("s.sounds").second, 50);
  EXPECT_GT(state.pending.at("s.handle").second, 5000);  // no local stamp: now
  EXPECT_EQ(settings::load(core_->db())->caption_style, "bold");
  EXPECT_TRUE(mine.other_mac);

  accounts->pull_error = AppError::message("Signing in needs the internet.");
  sync::State fresh;
  EXPECT_FALSE(core_->sync_first_pull(fresh, mine, rows, local));
  EXPECT_FALSE(fresh.started);
}

TEST_F(CoreSettings, LocalOnlyFollowsTheSettings) {
  EXPECT_FALSE(core_->is_local_only());
  set_local_only(true);
  EXPECT_TRUE(core_->is_local_only());
}

}  // namespace core_settings_test
