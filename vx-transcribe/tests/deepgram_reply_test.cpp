// Reading listen replies into words with exact sample times.

#include <gtest/gtest.h>

#include "vx_transcribe/deepgram.hpp"

namespace deepgram_reply_test {

namespace deepgram = vx_transcribe::deepgram;

std::string reply_with(const std::string& words, const std::string& meta = "") {
  return (meta.empty() ? std::string("{") : "{\"metadata\":" + meta + ",") +
         R"("results":{"channels":[{"alternatives":[{"transcript":"x","confidence":1,"words":[)" +
         words + "]}]}]}}";
}

std::string why(const std::expected<deepgram::ParsedReply, vx_transcribe::TranscribeError>& r) {
  if (r) return "";
  return r.error().get_if<vx_transcribe::TranscribeError::Reply>()->why;
}

TEST(DeepgramReply, WordsTakeTextFromThePunctuatedFormAndFillersFromTheWord) {
  auto r = deepgram::parse_response(
      reply_with(
          R"({"word":"hello","punctuated_word":"Hello,","start":1.234,"end":1.5,"confidence":0.9,"speaker":1},
                    {"word":"um","punctuated_word":"Hmm.","start":1.5,"end":1.2,"confidence":0.5,"speaker":null},
                    {"word":"uh-huh","start":2,"end":3,"confidence":0.7})",
          R"({"request_id":"abc","duration":12.5})"),
      16000);
  ASSERT_TRUE(r) << why(r);
  ASSERT_EQ(r->words.size(), 3u);
  EXPECT_EQ(r->words[0].text, "Hello");
  EXPECT_EQ(r->words[0].punct, ",");
  EXPECT_EQ(r->words[0].start, 19744);
  EXPECT_EQ(r->words[0].speaker, 1u);
  EXPECT_FALSE(r->words[0].is_filler);
  EXPECT_EQ(r->words[1].text, "Hmm");
  EXPECT_TRUE(r->words[1].is_filler);
  EXPECT_EQ(r->words[1].end, r->words[1].start);  // an end before the start is raised
  EXPECT_FALSE(r->words[1].speaker);
  EXPECT_EQ(r->words[2].text, "uh-huh");
  EXPECT_EQ(r->words[2].punct, "");
  EXPECT_TRUE(r->words[2].is_filler);
  EXPECT_EQ(r->duration, 200000);
  EXPECT_EQ(r->request_id, "abc");
}

TEST(DeepgramReply, EmptyAndBrokenReplies) {
  auto empty = deepgram::parse_response(
      R"({"results":{"channels":[{"alternatives":[{"words":[]}]}]}})", 16000);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->words.empty());
  EXPECT_FALSE(empty->duration);
  EXPECT_FALSE(empty->request_id);

  const std::pair<const char*, const char*> cases[] = {
      {R"({"results":{"channels":[]}})", "no channel/alternative in the response"},
      {R"({"results":{"channels":[{"alternatives":[]}]}})",
       "no channel/alternative in the response"},
      {R"({"metadata":{}})", "missing field `results`"},
      {R"({"results":{"channels":[{"alternatives":[{"words":[{"word":"a","start":0,"end":1,"confidence":1,"speaker":-1}]}]}]}})",
       "invalid"},
      {R"({"results":{"channels":[{"alternatives":[{"words":[{"word":"a","start":0,"end":1}]}]}]}})",
       "missing field `confidence`"},
      {R"({"results":{"channels":[]}} x)", "trailing characters"},
      {"", "EOF"},
  };
  for (auto [body, want] : cases) {
    auto r = deepgram::parse_response(body, 16000);
    ASSERT_FALSE(r) << body;
    EXPECT_NE(why(r).find(want), std::string::npos) << body << " gave " << why(r);
    EXPECT_TRUE(
        r.error().message().starts_with("[transcribing] the transcription service's reply: "));
  }
}

TEST(DeepgramReply, TimesConvertExactlyWithHalvesToEven) {
  struct Case {
    const char* text;
    std::uint32_t rate;
    std::int64_t want;
  };
  const Case cases[] = {
      {"1.234", 16000, 19744},  {"0.1", 16000, 1600}, {"0.00003125", 16000, 0},
      {"0.00009375", 16000, 2}, {"1e-7", 16000, 0},   {"12.5", 48000, 600000},
      {"-0.5", 1000, -500},     {"3", 44100, 132300}, {"2.5e1", 10, 250},
  };
  for (const auto& c : cases) EXPECT_EQ(deepgram::time_ticks(c.text, c.rate), c.want) << c.text;
  const std::pair<const char*, const char*> bad[] = {
      {"1e39", "bad time 1e39"},
      {"1e30", "time 1e30 out of range"},
      {"1e36", "time 1e36 out of range"},
      {"1e-39", "bad time 1e-39"},
      {"abc", "bad time abc"},
      {"1.", "bad time 1."},
      {"9223372036854775807", "time 9223372036854775807 out of range"},
  };
  for (auto [text, want] : bad) {
    auto r = deepgram::time_ticks(text, 48000);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().get_if<vx_transcribe::TranscribeError::Reply>()->why, want);
  }
}

}  // namespace deepgram_reply_test
