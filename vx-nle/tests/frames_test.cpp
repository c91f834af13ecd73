#include <gtest/gtest.h>

#include "nle_support.hpp"
#include "vx_nle/frames.hpp"

namespace frames_test {

using nle_support::input_for;
using nle_support::plan_over;
using nle_support::rat;
using nle_support::source;
using vx_nle::NleError;
using vx_nle::frames::timeline_for;

TEST(FrameRate, SnapsToStandardRatesOnlyWhenClose) {
  struct Case {
    vx_nle::Rational stream;
    bool vfr;
    vx_nle::Rational rate;
  } cases[] = {
      {rat(30000, 1001), false, rat(30000, 1001)},
      {rat(59, 2), true, rat(30000, 1001)},  // measured 29.5: within 3 %
      {rat(15, 1), false, rat(15, 1)},       // far from every standard rate
      {rat(49, 2), false, rat(24, 1)},       // halfway between 24 and 25: the earlier wins
      {rat(25, 1), true, rat(25, 1)},
      {rat(2997, 100), false, rat(30000, 1001)},
  };
  for (const auto& c : cases) {
    auto m = source(c.stream, 100);
    m.video->is_vfr = c.vfr;
    auto plan = plan_over(source(rat(25, 1), 100), {{0, 10}});
    EXPECT_EQ(vx_nle::frames::frame_rate(*m.video, plan).get(), c.rate) << c.stream.to_string();
  }
  auto none = source(rat(25, 1), 100);
  none.video->avg_frame_rate.reset();
  none.video->r_frame_rate.reset();
  auto plan = plan_over(source(rat(24, 1), 100), {{0, 10}});
  EXPECT_EQ(vx_nle::frames::frame_rate(*none.video, plan).get(), rat(24, 1));
}

TEST(FrameTimeline, PlacesKeepsGapsAndTheTrailingGap) {
  auto m = source(rat(30000, 1001), 300);
  // A retake cut between frames 40 and 55, a 12-frame gap before the second
  // keep and a 5-frame gap after the last.
  auto plan = plan_over(m, {{10, 40}, {55, 70}}, {{1, 12}, {2, 5}});
  auto tl = timeline_for(plan, m, input_for(m));
  ASSERT_TRUE(tl) << tl.error().message();
  ASSERT_EQ(tl->clips.size(), 2u);
  EXPECT_EQ(
      (std::vector<std::int64_t>{tl->clips[0].src_in, tl->clips[0].src_out, tl->clips[0].rec_in}),
      (std::vector<std::int64_t>{10, 40, 0}));
  EXPECT_EQ(
      (std::vector<std::int64_t>{tl->clips[1].src_in, tl->clips[1].src_out, tl->clips[1].rec_in}),
      (std::vector<std::int64_t>{55, 70, 42}));
  EXPECT_EQ(tl->frames, 62);
  EXPECT_EQ(tl->source_frames, 300);
  EXPECT_EQ(tl->frame_duration, rat(1001, 30000));
  EXPECT_TRUE(tl->notes.empty());
  EXPECT_EQ(tl->sources[0].media_url, "/media/Talk take.mov");
}

TEST(FrameTimeline, NotesConformingAndRounding) {
  auto m = source(rat(59, 2), 300, 2, 2);
  m.video->is_vfr = true;
  auto plan = plan_over(m, {{0, 10}});
  auto tl = timeline_for(plan, m, input_for(m));
  ASSERT_TRUE(tl);
  ASSERT_EQ(tl->notes.size(), 2u);  // the conforming, then the out edge that fell between frames
  EXPECT_EQ(
      tl->notes[0],
      "the source's frame rate 59/2 isn't a standard timeline rate (variable or measured); the "
      "timeline is conformed to 30000/1001 fps");

  auto exact = source(rat(25, 1), 300, 2, 4);
  auto off = plan_over(exact, {{0, 10}, {20, 30}, {40, 50}});
  for (auto& k : off.keeps) {
    k.v_in_pts += 1;
    k.v_out_pts += 1;
  }
  off.fps = *vx_core::time::FrameRate::make(rat(24, 1));
  auto rounded = timeline_for(off, exact, input_for(exact));
  ASSERT_TRUE(rounded);
  ASSERT_EQ(rounded->notes.size(), 2u);
  EXPECT_EQ(rounded->notes[0],
            "plan fps 24/1 differs from the stream's frame rate 25/1; frames are counted at 25/1");
  EXPECT_EQ(rounded->notes[1],
            "6 keep edge(s) were not on an exact frame boundary at 25/1 fps (VFR or unaligned PTS) "
            "and were rounded to the nearest frame: keep 0 in (pts 1 \u2192 frame 0); keep 0 out "
            "(pts 41 \u2192 frame 10); keep 1 in (pts 81 \u2192 frame 20); \u2026");
}

TEST(FrameTimeline, RefusesKeepsThatCannotBeCut) {
  auto m = source(rat(25, 1), 300, 2, 4);
  auto shifted = m;
  shifted.video->start_pts = 40;
  struct Case {
    vx_nle::MediaInfo media;
    vx_core::schema::plan::EditPlan plan;
    std::string message;
  } cases[] = {
      {shifted, plan_over(m, {{0, 10}}),
       "[export/nle] /media/Talk take.mov: keep 0 cannot be exported: it starts at pts 0 before "
       "the "
       "first video frame (pts 40). Re-run planning (keeps must be sorted, non-overlapping, "
       "frame-aligned and inside the video)"},
      {m,
       [&] {
         auto p = plan_over(m, {{0, 10}, {20, 20}});
         p.keeps[1].v_out_pts += 1;  // rounds back to frame 20
         return p;
       }(),
       "[export/nle] /media/Talk take.mov: keep 1 cannot be exported: it is empty in frames (pts "
       "80..81 \u2192 frames 20..20). Re-run planning (keeps must be sorted, non-overlapping, "
       "frame-aligned and inside the video)"},
      {m, plan_over(m, {{0, 10}, {9, 20}}),
       "[export/nle] /media/Talk take.mov: keep 1 cannot be exported: it starts at frame 9, before "
       "the previous keep ends (frame 10). Re-run planning (keeps must be sorted, non-overlapping, "
       "frame-aligned and inside the video)"},
      {m, plan_over(m, {}),
       "[export/nle] /media/Talk take.mov: the edit plan has no keeps, so there is nothing to put "
       "on a timeline"},
      {m,
       [&] {
         auto p = plan_over(m, {{0, 10}});
         p.media_blake3 = "b3-other";
         return p;
       }(),
       "[export/nle] /media/Talk take.mov: the edit plan was made for media b3-other but this file "
       "hashes to b3-source; re-run planning for this file before exporting"},
  };
  for (const auto& c : cases) {
    auto tl = timeline_for(c.plan, c.media, input_for(c.media));
    ASSERT_FALSE(tl) << c.message;
    EXPECT_EQ(tl.error().message(), c.message);
  }
  auto audio_only = m;
  audio_only.video.reset();
  auto tl = timeline_for(plan_over(m, {{0, 10}}), audio_only, input_for(m));
  ASSERT_FALSE(tl);
  EXPECT_EQ(tl.error().kind(), NleError::Kind::NoVideo);
}

TEST(FrameTimeline, JoinsSeveralSourcesWithoutHashCheck) {
  auto a = source(rat(25, 1), 100, 2, 4, "/media/a.mov");
  auto b = source(rat(30, 1), 80, 2, 4, "/media/b.mov");
  b.video->duration_ts.reset();
  b.video->nb_frames = 80;
  auto unused = source(rat(25, 1), 50, 2, 4, "/media/c.mov");
  unused.video->duration_ts.reset();
  auto plan = plan_over(a, {{0, 10}, {5, 15}});
  plan.media_blake3 = "b3-of-the-merge";
  auto in = input_for(a);
  in.sources = {{a, "/media/a.mov"}, {b, "/media/b.mov"}, {unused, "/media/c.mov"}};
  in.keep_sources = {0, 1};  // the same frames of another file may overlap
  auto tl = timeline_for(plan, a, in);
  ASSERT_TRUE(tl) << tl.error().message();
  EXPECT_EQ(tl->clips[1].source, 1u);
  EXPECT_EQ(tl->clips[1].rec_in, 10);
  EXPECT_EQ((std::vector<std::int64_t>{tl->sources[0].frames, tl->sources[1].frames,
                                       tl->sources[2].frames}),
            (std::vector<std::int64_t>{100, 80, 0}));
  EXPECT_EQ(tl->notes.front(),
            "the clips have different frame rates; the timeline runs at 25/1 fps and the editor "
            "conforms the others");

  in.keep_sources = {0, 3};
  auto bad = timeline_for(plan, a, in);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().detail(), "the keeps and their source clips don't match");
}

TEST(FrameTimeline, SourceLengthRoundsUpAndCoversTheClips) {
  auto m = source(rat(25, 1), 100, 2, 4);
  m.video->duration_ts = 401;  // a quarter frame past frame 100
  auto tl = timeline_for(plan_over(m, {{0, 10}}), m, input_for(m));
  ASSERT_TRUE(tl);
  EXPECT_EQ(tl->source_frames, 101);
  m.video->duration_ts = 20;  // shorter than the keep: the keep wins
  tl = timeline_for(plan_over(m, {{0, 10}}), m, input_for(m));
  ASSERT_TRUE(tl);
  EXPECT_EQ(tl->source_frames, 10);
}

TEST(SoundFrames, PlacesOnFramesAndLanes) {
  std::vector<vx_nle::SoundClip> sounds{
      {"/s/late.wav", rat(3, 1), rat(1, 1), 0, false},
      {"/s/first.wav", rat(0, 1), rat(2, 1), 0, false},
      {"/s/over.wav", rat(1, 1), rat(1, 100), 0, false},  // shorter than half a frame
      {"/s/early.wav", rat(-1, 1), rat(1, 2), 0, false},
  };
  auto placed = vx_nle::sound_frames(sounds, rat(1, 25));
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->size(), 4u);
  struct Row {
    std::string path;
    std::uint32_t lane;
    std::int64_t start, length;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto& p : *placed) rows.push_back({p.sound->path, p.lane, p.start, p.length});
  EXPECT_EQ(rows, (std::vector<Row>{{"/s/early.wav", 0, 0, 12},
                                    {"/s/first.wav", 1, 0, 50},
                                    {"/s/over.wav", 0, 25, 1},
                                    {"/s/late.wav", 0, 75, 25}}));
}

TEST(ShortDecimal, PrintsMotionValues) {
  std::pair<double, std::string> cases[] = {{1.25, "1.25"},      {2.0, "2"},       {-0.00001, "0"},
                                            {0.33333, "0.3333"}, {-12.5, "-12.5"}, {100.0, "100"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(vx_nle::short_decimal(v), text) << v;
}

}  // namespace frames_test
