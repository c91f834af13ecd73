#include "vx_core/log.hpp"

#include <gtest/gtest.h>

namespace log_test {

using vx_core::log::Filter;
using vx_core::log::Level;

TEST(LogFilter, DirectivesByTargetAndLevel) {
  struct Case {
    const char* text;
    Level level;
    const char* target;
    bool passes;
  } cases[] = {
      {"info,ort=warn", Level::Info, "timing", true},
      {"info,ort=warn", Level::Debug, "timing", false},
      {"info,ort=warn", Level::Info, "ort", false},
      {"info,ort=warn", Level::Warn, "ort::session", true},
      {"info,ort=warn", Level::Info, "ortx", true},  // not below "ort"
      {"debug", Level::Debug, "vx_media::runner", true},
      {"warn,vx_media=trace", Level::Trace, "vx_media::runner", true},
      {"info,timing=off", Level::Info, "timing", false},
      {"", Level::Warn, "x", false},
      {"", Level::Error, "x", true},
      {"bogus=loud,info", Level::Info, "bogus", true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Filter::parse(c.text).enabled(c.level, c.target), c.passes)
        << c.text << " " << c.target;
  }
}

TEST(LogCapture, RecordsEventsWithFieldsAndRestoresFilter) {
  {
    vx_core::log::Capture cap("info");
    vx_core::log::emit(Level::Info, "timing", "step", {{"job", "job17"}, {"ms", "3"}});
    vx_core::log::emit(Level::Debug, "timing", "hidden");
    auto recs = cap.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].target, "timing");
    ASSERT_NE(recs[0].field("job"), nullptr);
    EXPECT_EQ(*recs[0].field("job"), "job17");
    EXPECT_EQ(recs[0].field("nope"), nullptr);
  }
  EXPECT_FALSE(vx_core::log::enabled(Level::Debug, "timing"));
}

}  // namespace log_test
