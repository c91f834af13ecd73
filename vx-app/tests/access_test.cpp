// The doors to the paid services a job is given: local-only mode, the relay
// of the signed-in account, or the user's own keys.

#include <gtest/gtest.h>

#include "core_support.hpp"
#include "vx_app/accounts/access.hpp"
#include "vx_app/accounts/secrets.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_store.hpp"

namespace access_test {

using namespace vx_app::access;
namespace testing = vx_app::testing;
using vx_app::AppCore;
using vx_app::AppError;
using vx_app::SecretStore;
namespace settings = vx_app::settings;

class Keys final : public SecretStore {
 public:
  std::map<std::string, std::string, std::less<>> saved;
  bool broken = false;
  int reads = 0;
  std::expected<std::optional<std::string>, AppError> get(std::string_view name) override {
    ++reads;
    if (broken) return std::unexpected(AppError::message("no secret service"));
    auto it = saved.find(name);
    if (it == saved.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
};

TEST(Access, TheDoorIsChosenInOrder) {
  const std::string keychain =
      "the keychain couldn't be read (if Morvane was rebuilt or updated while open, quit and "
      "reopen it)";
  const std::string no_relay = "The AI service isn't set up in this version of Morvane.";
  struct Case {
    const char* what;
    bool local_only;
    Relay relay;
    bool has_key;
    bool broken;
    Door door;
    std::string key;
    std::optional<std::string> message;
    bool store_read;
  } cases[] = {
      {"local only", true, Relay::Attached, true, false, Door::Off, "", "local-only mode", false},
      {"relay", false, Relay::Attached, true, false, Door::Relay, "via-worker", std::nullopt,
       false},
      {"no relay here", false, Relay::Missing, true, false, Door::Unavailable, "", no_relay, false},
      {"own key", false, Relay::Unset, true, false, Door::OwnKey, "sk-user", std::nullopt, true},
      {"no key", false, Relay::Unset, false, false, Door::Unavailable, "",
       "the AI edit isn't set up on this computer", true},
      {"store unreadable", false, Relay::Unset, true, true, Door::Unavailable, "", keychain, true},
  };
  for (const auto& c : cases) {
    Keys keys;
    if (c.has_key) keys.saved.emplace("anthropic", "sk-user");
    keys.broken = c.broken;
    auto a = decide(c.local_only, c.relay, &keys, kAi);
    EXPECT_EQ(a.door, c.door) << c.what;
    EXPECT_EQ(a.key, c.key) << c.what;
    EXPECT_EQ(a.message, c.message) << c.what;
    EXPECT_EQ(keys.reads > 0, c.store_read) << c.what;
  }
  // Without a secret store nothing was saved.
  EXPECT_EQ(decide(false, Relay::Unset, nullptr, kTranscription).message,
            std::optional<std::string>("the transcription service isn't set up on this computer"));
}

TEST(Access, AJobsAccessFollowsItsSettingsAndTheRelay) {
  testing::TempDir dir;
  auto keys = std::make_shared<Keys>();
  keys->saved.emplace("deepgram", "dg-user");
  keys->saved.emplace("anthropic", "sk-user");
  auto core = AppCore::create(testing::config_in(dir / "vantrel.sqlite", dir / "cache"),
                              std::make_shared<testing::RecordingEmitter>(), keys);
  ASSERT_TRUE(core);
  settings::Settings s;
  s.keyterms = {"Morvane"};
  s.llm_model = "claude-test";
  s.trim_opening_okay = true;
  ASSERT_TRUE(settings::save((*core)->db(), s));

  auto own = (*core)->job_access();
  EXPECT_EQ(own.transcription.key, "dg-user");
  EXPECT_EQ(own.ai.key, "sk-user");
  EXPECT_EQ(own.keyterms, std::vector<std::string>{"Morvane"});
  EXPECT_EQ(own.llm_model, "claude-test");
  EXPECT_TRUE(own.trim_opening_okay);

  s.local_only = true;
  ASSERT_TRUE(settings::save((*core)->db(), s));
  const int reads = keys->reads;
  auto local = (*core)->job_access();
  EXPECT_EQ(local.transcription.door, Door::Off);
  EXPECT_EQ(local.ai.door, Door::Off);
  EXPECT_EQ(keys->reads, reads);

  s.local_only = false;
  ASSERT_TRUE(settings::save((*core)->db(), s));
  (*core)->use_worker(nullptr);
  auto none = (*core)->job_access();
  EXPECT_EQ(none.ai.message,
            std::optional<std::string>("The AI service isn't set up in this version of Morvane."));
  EXPECT_EQ(none.transcription.door, Door::Unavailable);
}

}  // namespace access_test
