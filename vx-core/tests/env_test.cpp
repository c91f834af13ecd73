#include "vx_core/env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace env_test {

namespace env = vx_core::env;
using Kind = env::VarError::Kind;

// Sets or clears a variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Env, LogFilterPassesTheGate) {
  ScopedEnv set("VANTREL_LOG", "debug");
  EXPECT_EQ(env::var("VANTREL_LOG"), "debug");
  EXPECT_EQ(env::var_os("VANTREL_LOG"), "debug");
}

TEST(Env, UnsetLogFilterReadsAsNotSet) {
  ScopedEnv unset("VANTREL_LOG", nullptr);
  auto v = env::var("VANTREL_LOG");
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, Kind::NotSet);
  EXPECT_EQ(env::var_os("VANTREL_LOG"), std::nullopt);
}

TEST(Env, OtherNamesAreNeverLookedUp) {
  // Every name here is set in the environment, yet reads as unset.
  const char* names[] = {"VANTREL_CACHE_DIR", "vantrel_log",     "VANTREL_LOG ",
                         "VANTREL_LOGS",      "MORVANE_API_KEY", "PATH"};
  ScopedEnv cache("VANTREL_CACHE_DIR", "/tmp/cache");
  ScopedEnv lower("vantrel_log", "debug");
  ScopedEnv spaced("VANTREL_LOG ", "debug");
  ScopedEnv longer("VANTREL_LOGS", "debug");
  ScopedEnv key("MORVANE_API_KEY", "secret");
  ScopedEnv log("VANTREL_LOG", "info");
  for (const char* name : names) {
    ASSERT_NE(std::getenv(name), nullptr) << name;
    auto v = env::var(name);
    ASSERT_FALSE(v) << name;
    EXPECT_EQ(v.error().kind, Kind::NotSet) << name;
    EXPECT_EQ(env::var_os(name), std::nullopt) << name;
  }
}

TEST(Env, InvalidUtf8IsReportedWithItsBytes) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"\xff\xfe", false},          // never valid
      {"info\xc3", false},          // cut short
      {"\xc0\xaf", false},          // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"caf\xc3\xa9,ort=warn", true},
      {"\xf0\x9f\x8e\xac", true},
  };
  for (auto& c : cases) {
    ScopedEnv set("VANTREL_LOG", c.bytes);
    EXPECT_EQ(env::var_os("VANTREL_LOG"), c.bytes);
    auto v = env::var("VANTREL_LOG");
    if (c.valid) {
      EXPECT_EQ(v, c.bytes);
    } else {
      ASSERT_FALSE(v) << c.bytes;
      EXPECT_EQ(v.error().kind, Kind::NotUnicode);
      EXPECT_EQ(v.error().raw, c.bytes);
    }
  }
}

}  // namespace env_test
