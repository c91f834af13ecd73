// Word keys, punctuation, fillers, upload media types and error texts.

#include <gtest/gtest.h>

#include "vx_transcribe/audio.hpp"
#include "vx_transcribe/error.hpp"
#include "vx_transcribe/words.hpp"

namespace words_test {

using namespace vx_transcribe;

TEST(Words, NormalizeKeepsLettersNumbersAndInnerApostrophes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Don’t", "don't"},
      {"'Cause", "cause"},
      {"U.S.", "us"},
      {"mm-mm", "mmmm"},
      {"3.5", "35"},
      {"Straße", "straße"},
      {"—", ""},
      {"", ""},
      {"...", ""},
      {"''", ""},
      {"rock’n’roll", "rock'n'roll"},
      {"'em'", "em"},
      {"ÉCOLE", "école"},
      {"İ", "i\u0307"},
      {"Ⅻ½", "ⅻ½"},
      {"ΣΑΣ", "σασ"},
      {"日本語", "日本語"},
      {"a\xff"
       "b",
       "ab"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(words::normalize(in), want) << in;
}

TEST(Words, SplitPunctTakesTrailingAsciiPunctuation) {
  struct Case {
    const char *in, *head, *tail;
  };
  const Case cases[] = {
      {"Hello,", "Hello", ","}, {"What?!", "What", "?!"},     {" okay. ", "okay", "."},
      {"U.S.", "U.S", "."},     {"50%", "50%", ""},           {"rock'n'roll'", "rock'n'roll'", ""},
      {"...", "", "..."},       {"word…", "word…", ""},       {"", "", ""},
      {"!?", "", "!?"},         {"\u00a0hi\u3000", "hi", ""},
  };
  for (const auto& c : cases) {
    auto [head, tail] = words::split_punct(c.in);
    EXPECT_EQ(head, c.head) << c.in;
    EXPECT_EQ(tail, c.tail) << c.in;
  }
}

TEST(Words, FillersMatchInNormalisedForm) {
  for (const char* f : {"uh", "Um,", "mmmm", "Uh-huh", "uhhuh", "ERM", "ah"})
    EXPECT_TRUE(words::is_filler_word(f)) << f;
  for (const char* w : {"a", "umm", "hm", "okay", ""}) EXPECT_FALSE(words::is_filler_word(w)) << w;
  EXPECT_EQ(words::FILLER_WORDS.size(), 12u);
}

TEST(Audio, ContentTypeFromTheAdtsSyncWord) {
  using namespace std::string_literals;
  const std::pair<std::string, const char*> cases[] = {
      {"\xFF\xF1\x50\x80\x00\x1F"s, "audio/flac"},  // too short
      {"\xFF\xF1\x50\x80\x00\x1F\xFC"s, "audio/aac"},
      {"fLaC\0\0\0\x22"s, "audio/flac"},
      {"\xFF\xF9\x50\x80\x00\x1F\xFC"s, "audio/aac"},
      {"\xFF\xF3\x50\x80\x00\x1F\xFC"s, "audio/flac"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(audio::content_type(bytes), want);
}

TEST(TranscribeError, Messages) {
  EXPECT_EQ(TranscribeError(TranscribeError::Service{"busy", 503, true}).message(),
            "[transcribing] busy");
  EXPECT_EQ(
      TranscribeError(TranscribeError::Reply{"no channel/alternative in the response"}).message(),
      "[transcribing] the transcription service's reply: no channel/alternative in the response");
  EXPECT_EQ(
      TranscribeError(TranscribeError::Cancelled{"transcription request cancelled"}).message(),
      "[transcribing] transcription request cancelled");
  auto time = vx_core::error::TimeError::overflow("Rational::mul");
  EXPECT_EQ(TranscribeError(TranscribeError::Time{time}).message(),
            "[transcribing] time arithmetic: " + time.message());
}

}  // namespace words_test
