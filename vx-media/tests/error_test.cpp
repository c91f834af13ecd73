#include <gtest/gtest.h>

#include "text.hpp"
#include "vx_media/error.hpp"

namespace error_test {

using vx_media::MediaError;
using namespace std::chrono_literals;

TEST(MediaErrorMessage, EachVariantReadsAsTheSystemWritesIt) {
  const std::filesystem::path p = "/v/a.mov";
  const std::error_code enoent(ENOENT, std::system_category());
  struct Case {
    MediaError error;
    std::string message;
  } cases[] = {
      {MediaError::NotFound{"ffmpeg/ffprobe", {"/a/ffmpeg", "/b/ffmpeg"}},
       "ffmpeg/ffprobe not found. Run scripts/fetch_ffmpeg.sh (macOS) or "
       "scripts/fetch_ffmpeg.ps1 (Windows), or set VANTREL_FFMPEG_DIR. Searched: "
       "[\"/a/ffmpeg\", \"/b/ffmpeg\"]"},
      {MediaError::Refused{"probing", p, "-y", "never overwrite"},
       "[probing] /v/a.mov: refusing argument \"-y\": never overwrite"},
      {MediaError::Refused{"probing", p, "a\"b\\c\nd", "r"},
       "[probing] /v/a.mov: refusing argument \"a\\\"b\\\\c\\nd\": r"},
      {MediaError::Spawn{"probing", p, "ffprobe", enoent},
       "[probing] /v/a.mov: could not start ffprobe: No such file or directory (os error 2)"},
      {MediaError::TimedOut{"probing", p, "ffprobe", 60s, "late\n"},
       "[probing] /v/a.mov: ffprobe timed out after 60s and was killed. stderr:\nlate\n"},
      {MediaError::Cancelled{"extracting", p}, "[extracting] /v/a.mov: cancelled"},
      {MediaError::Failed{"probing", p, "ffmpeg", "exit status: 1", ""},
       "[probing] /v/a.mov: ffmpeg exited with exit status: 1. stderr:\n"},
      {MediaError::Parse{"probing", p, "streams", "no audio or video stream found"},
       "[probing] /v/a.mov: could not parse streams: no audio or video stream found"},
      {MediaError::Io{"probing", p, "reading input", enoent},
       "[probing] /v/a.mov: reading input: No such file or directory (os error 2)"},
      {MediaError::SampleCount{"extracting", p, 50049, 48000, 2048},
       "[extracting] /v/a.mov: decoded 50049 audio samples but the container declares 48000 "
       "(tolerance 2048, one codec frame). This means a clock mismatch (wrong sample rate or "
       "timestamps) and would cause A/V drift, so the job stops here. Re-export the file from "
       "its source app, or report it with this message."},
      {MediaError::Time{"extracting", p, vx_core::error::TimeError::parse("x")},
       "[extracting] /v/a.mov: time arithmetic: " +
           vx_core::error::TimeError::parse("x").message()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(MediaErrorMessage, DurationsShowOnlyTheDecimalsNeeded) {
  using vx_media::error::duration_text;
  EXPECT_EQ(duration_text(60s), "60s");
  EXPECT_EQ(duration_text(1500ms), "1.5s");
  EXPECT_EQ(duration_text(250ms), "250ms");
  EXPECT_EQ(duration_text(1250us), "1.25ms");
  EXPECT_EQ(duration_text(3us), "3\xC2\xB5s");
  EXPECT_EQ(duration_text(12ns), "12ns");
  EXPECT_EQ(duration_text(14400s), "14400s");
}

TEST(MediaErrorMessage, PathsWithInvalidUtf8ShowReplacementCharacters) {
  MediaError e = MediaError::Cancelled{"probing", std::filesystem::path("/v/\xFF\xC3.mov")};
  EXPECT_EQ(e.message(), "[probing] /v/\xEF\xBF\xBD\xEF\xBF\xBD.mov: cancelled");
  EXPECT_EQ(vx_media::error::lossy_utf8("a\xE2\x82"), "a\xEF\xBF\xBD");
  EXPECT_EQ(vx_media::error::lossy_utf8("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

TEST(Utf8Error, SaysWhereTheTextBreaks) {
  using vx_media::text::utf8_error;
  EXPECT_EQ(utf8_error("caf\xC3\xA9"), std::nullopt);
  EXPECT_EQ(utf8_error("ab\xFF"), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(utf8_error("a\xE2\x82x"), "invalid utf-8 sequence of 2 bytes from index 1");
  EXPECT_EQ(utf8_error("a\xE2\x82"), "incomplete utf-8 byte sequence from index 1");
}

}  // namespace error_test
