#include <gtest/gtest.h>
#include <stdlib.h>

#include "vx_core/log.hpp"

namespace log_env_test {

using vx_core::log::enabled;
using vx_core::log::Level;

TEST(LogInit, FilterComesFromVantrelLogOrTheDefault) {
  struct Case {
    const char* value;  // nullptr: unset
    Level level;
    const char* target;
    bool passes;
  } cases[] = {
      {nullptr, Level::Info, "timing", true},
      {nullptr, Level::Info, "ort", false},
      {nullptr, Level::Debug, "vx_media", false},
      {"warn,timing=debug", Level::Debug, "timing", true},
      {"warn,timing=debug", Level::Info, "vx_media", false},
      {"info,timing=off", Level::Info, "timing", false},
      {"", Level::Info, "timing", true},  // empty: the default
      {"", Level::Info, "ort", false},
      {"\xff"
       "debug",
       Level::Info, "timing", true},  // not UTF-8: the default
      {"\xff"
       "debug",
       Level::Debug, "timing", false},
  };
  for (auto& c : cases) {
    if (c.value) {
      ::setenv("VANTREL_LOG", c.value, 1);
    } else {
      ::unsetenv("VANTREL_LOG");
    }
    vx_core::log::init_from_env();
    EXPECT_EQ(enabled(c.level, c.target), c.passes)
        << (c.value ? c.value : "(unset)") << " " << c.target;
  }
  ::unsetenv("VANTREL_LOG");
  vx_core::log::init_from_env();
}

}  // namespace log_env_test
