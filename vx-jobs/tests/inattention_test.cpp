// The cuts proposed where the speaker looks away and says nothing on topic.

#include <gtest/gtest.h>

#include "vx_jobs/inattention.hpp"

namespace inattention_test {

using vx_core::schema::transcript::Word;
using vx_core::schema::visual::VisualEvent;
using vx_core::schema::visual::VisualKind;
using vx_core::time::SampleTime;
using vx_retake::Label;
using vx_retake::Range;
using Spans = std::vector<vx_jobs::visual::SpeechSpan>;

Word word(std::uint32_t i, std::string text, std::int64_t start, std::int64_t end) {
  Word w;
  w.i = i;
  w.text = std::move(text);
  w.start = SampleTime{start};
  w.end = SampleTime{end};
  return w;
}

VisualEvent event(VisualKind kind, std::int64_t start, std::int64_t end) {
  VisualEvent e;
  e.kind = kind;
  e.start = SampleTime{start};
  e.end = SampleTime{end};
  return e;
}

// Words 0, 1 and 3 lie in kept ranges, word 2 in a retake; word 1 is only a
// reaction.
const std::vector<Word> kWords = {word(0, "Budget", 2000, 2400), word(1, "Oops!", 3500, 3600),
                                  word(2, "plans", 4000, 4200), word(3, "next", 6000, 7000)};
const std::vector<Range> kRanges = {
    {0, 1, Label::Content, ""}, {2, 2, Label::Retake, ""}, {3, 3, Label::Content, ""}};

TEST(Inattention, OnTopicSpeech) {
  EXPECT_EQ(vx_jobs::visual::on_topic_spans(kWords, kRanges), (Spans{{2000, 2400}, {6000, 7000}}));
  const Spans spans = {{100, 200}, {200, 300}, {299, 400}, {400, 500}};
  // Touching the stretch's start or end does not count.
  EXPECT_EQ(vx_jobs::visual::speech_in(spans, 200, 400, 10), (Spans{{190, 310}, {289, 410}}));
}

TEST(Inattention, RequestsForSilentLookingAway) {
  vx_core::schema::visual::VisualTrack track;
  track.available = true;
  track.events = {event(VisualKind::FaceAway, 3000, 5000), event(VisualKind::ExtraPerson, 0, 9000),
                  event(VisualKind::FaceMissing, 1000, 3000),
                  event(VisualKind::FaceAway, 7000, 7600),
                  event(VisualKind::FaceMissing, 9000, 9499)};
  vx_core::profile::VisionParams vision;
  vision.inattention_pad_ms = 100;
  vision.inattention_min_ms = 500;

  const auto got = vx_jobs::visual::inattention_requests(kWords, kRanges, track, vision, 1000);
  struct Want {
    std::int64_t a_in, a_out;
    const char* vision;
    const char* transcript;
  } const want[] = {
      {1000, 1900, "vision: noface, away", "#transcript: no on-topic speech for 0.9s"},
      {2500, 5000, "vision: noface, away", "#transcript: no on-topic speech for 2.5s"},
      {7000, 7600, "vision: away", "#transcript: no on-topic speech for 0.6s"},
  };
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].a_in, want[k].a_in) << k;
    EXPECT_EQ(got[k].a_out, want[k].a_out) << k;
    EXPECT_EQ(got[k].label, vx_core::schema::plan::CutLabel::Visual);
    EXPECT_EQ(got[k].signals,
              (std::vector<std::string>{"R7/R6: not addressing the camera, no on-topic speech",
                                        want[k].vision, want[k].transcript}))
        << k;
  }

  track.available = false;
  EXPECT_TRUE(vx_jobs::visual::inattention_requests(kWords, kRanges, track, vision, 1000).empty());
}

}  // namespace inattention_test
