// The job's transcript file: its reading rules, the pretty file the stage
// writes and the compact rewrite of a reused transcript.

#include "vx_jobs/transcribe.hpp"
#include "support.hpp"
#include "vx_jobs/transcribe_json.hpp"

namespace transcribe_test {

using namespace support;
using namespace vx_jobs::transcribe;
using vx_core::schema::transcript::TranscriberId;
using vx_core::schema::transcript::Word;

TranscriptFile sample() {
  Word hi{0,     "Hi", ",", {100}, {4800}, {120}, {4790}, 0.98, 0, {TranscriberId::DeepgramNova3},
          false, 0,    250, false, {},     {}};
  Word there = hi;
  there.i = 1;
  there.text = "there";
  there.punct = "";
  there.speaker.reset();
  there.heard_by = {TranscriberId::DeepgramNova3, TranscriberId::Whisperx};
  there.aligned_start = vx_core::time::SampleTime{16800};
  there.aligned_end = vx_core::time::SampleTime{24000};
  return TranscriptFile{std::string(64, '0'),
                        {{TranscriberId::DeepgramNova3, TranscriberId::Whisperx}, {hi, there}},
                        {"whisperx: 1 word unaligned"},
                        std::string(kBuilderVersion)};
}

const char* kLeast = R"({"hash":"h","transcript":{"sources":[],"words":[]},"warnings":[]})";

TEST(TranscriptFile, ReadingRules) {
  EXPECT_EQ(ok<TranscriptFile>(kLeast), (TranscriptFile{"h", {}, {}, ""}));
  EXPECT_EQ(ok<TranscriptFile>(R"(["h",{"sources":[],"words":[]},[]])"),
            ok<TranscriptFile>(kLeast));
  auto extra = ok<TranscriptFile>(with(kLeast, R"("warnings")", R"("old":{"x":[1]},"warnings")"));
  EXPECT_EQ(compact(extra),
            R"({"hash":"h","transcript":{"sources":[],"words":[]},"warnings":[],"version":""})");
  Case cases[] = {
      {with(kLeast, R"(,"warnings":[])", ""), "missing field `warnings` at line 1 column 51"},
      {with(kLeast, R"("warnings":[])", R"("warnings":[],"version":null)"),
       "invalid type: null, expected a string at line 1 column 79"},
      {with(kLeast, R"("hash":"h")", R"("hash":"h","hash":"h")"),
       "duplicate field `hash` at line 1 column 18"},
      {R"(["h",{"sources":[],"words":[]}])",
       "invalid length 2, expected struct TranscriptFile with 4 elements at line 1 column 31"},
      {with(kLeast, R"("words":[])", R"("words":[],"x":1)"),
       "unknown field `x`, expected `sources` or `words` at line 1 column 53"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<TranscriptFile>(c.text), c.want) << c.text;
}

using TranscriptDisk = TempDir;

TEST_F(TranscriptDisk, PrettyFileAndCompactRewrite) {
  EXPECT_FALSE(load_transcript_in(dir_));
  const auto file = sample();
  ASSERT_TRUE(save_transcript(dir_, file));
  EXPECT_EQ(read(dir_ / "transcribe" / "transcript.json"), golden("transcript.json"));
  EXPECT_EQ(load_transcript_in(dir_), file);

  ASSERT_TRUE(save_transcript(dir_, file, vx_core::json::Layout::Compact));
  EXPECT_EQ(read(transcript_path(dir_)), compact(file));
  EXPECT_EQ(load_transcript_in(dir_), file);

  write(transcript_path(dir_), "{\"hash\":");
  EXPECT_FALSE(load_transcript_in(dir_));
}

}  // namespace transcribe_test
