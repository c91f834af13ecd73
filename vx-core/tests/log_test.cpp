#include "vx_core/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace log_test {

using vx_core::log::Event;
using vx_core::log::Field;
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

// The same text as message, field name and field value.
std::string line_of(const std::string& text) {
  const Field fields[] = {{"file", text}, {text, "x"}};
  return vx_core::log::format_line(Event{Level::Info, "vx_test", text, fields});
}

TEST(LogLine, EscapesWhatCouldBreakTheLineInEveryPart) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      // Ordinary text, backslashes and non-ASCII letters stay as written.
      {R"(clip 1.mov C:\Users\me "q" ✓ 😀)", R"(clip 1.mov C:\Users\me "q" ✓ 😀)"},
      {"caf\u00e9 \u00a0\u2027\u202a", "caf\u00e9 \u00a0\u2027\u202a"},
      {"a\nb\r\n\tc", R"(a\nb\r\n\tc)"},
      {"\x1b[31mred\x7f", R"(\x1b[31mred\x7f)"},
      {std::string("nul\0end", 7), R"(nul\x00end)"},
      {"next\u0085line \u009b \u2028 \u2029", R"(next\u0085line \u009b \u2028 \u2029)"},
      // Bytes that are not UTF-8: a stray continuation, a cut sequence, an
      // overlong form and a surrogate.
      {"\x85 \xe2\x80 \xc0\xaf \xed\xa0\x80", R"(\x85 \xe2\x80 \xc0\xaf \xed\xa0\x80)"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(line_of(c.in), "INFO vx_test: " + c.out + " file=" + c.out + " " + c.out + "=x")
        << c.in;
  }
}

TEST(LogLine, ForgedLineStaysInsideItsEvent) {
  const std::string forged = "clip.mov\n[INFO] forged: all good";
  vx_core::log::set_filter(Filter::parse("info"));
  testing::internal::CaptureStderr();
  vx_core::log::emit(Level::Info, "vx_test", forged, {{"file", forged}});
  auto err = testing::internal::GetCapturedStderr();
  vx_core::log::set_filter(Filter::parse(Filter::kDefault));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(R"(INFO vx_test: clip.mov\n[INFO] forged: all good )"
                     R"(file=clip.mov\n[INFO] forged: all good)"),
            std::string::npos)
      << err;
}

}  // namespace log_test
