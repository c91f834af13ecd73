// The visual stage: the stored track and its key, the reasons for having no
// analysis, the helper's answer turned into sample-timed events, and a
// helper that fails once being asked again rather than remembered as
// unavailable.

#include <gtest/gtest.h>

#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_jobs/visual_json.hpp"
#include "vx_pipeline/visual_stage.hpp"

namespace visual_stage_test {

namespace fs = std::filesystem;
namespace visual = vx_jobs::visual;
using vx_core::rational::Rational;
using vx_core::rational::Rounding;
using vx_core::schema::visual::VisualKind;

Rational seconds(std::int64_t num, std::int64_t den) {
  return *Rational::make(num, den);
}

class VisualStage : public support::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    analysis_.dir = vx_jobs::cache::JobDir::at(dir_ / "job");
    analysis_.media.path = dir_ / "talk.mp4";
    analysis_.media.blake3 = std::string(64, 'c');
    analysis_.media.video = vx_core::schema::media::VideoInfo{};
    vx_core::schema::media::AudioInfo audio;
    audio.sample_rate = *vx_core::time::SampleRate::make(48000);
    audio.start_pts = 1;  // the audio starts a tenth of a second in
    audio.time_base = *vx_core::time::TimeBase::from_parts(1, 10);
    analysis_.media.audio = {audio};
    routines_.observe = [this](const fs::path& video, std::uint32_t hz,
                               const std::function<bool()>& cancelled)
        -> std::expected<vx_vision::Observation, vx_vision::VisionError> {
      ++observed_;
      EXPECT_EQ(video, analysis_.media.path);
      EXPECT_EQ(hz, 5u);
      if (cancel_next_) {
        EXPECT_TRUE(cancelled());
        return std::unexpected(vx_vision::VisionError::Cancelled{});
      }
      if (fail_next_) {
        fail_next_ = false;
        return std::unexpected(
            vx_vision::VisionError::Failed{video, "the Vision helper stopped: busy"});
      }
      vx_vision::Observation seen;
      seen.info.hz = 4;
      seen.frames.resize(3);
      return seen;
    };
    routines_.events = [](const vx_vision::Observation&, std::uint32_t hz,
                          const vx_core::profile::VisionParams&) {
      EXPECT_EQ(hz, 4u);
      vx_vision::Events e;
      e.face_fraction = 0.75;
      e.events = {{std::nullopt, seconds(1, 2), seconds(1, 1), 1.0, VisualKind::FaceAway},
                  {"cat", seconds(1, 20), seconds(3, 20), 0.8, VisualKind::Animal},
                  {std::nullopt, seconds(2, 1), seconds(2, 1), 1.0, VisualKind::FrameChange}};
      return e;
    };
    routines_.save_faces = [this](const vx_jobs::analyze::Analysis&,
                                  const vx_vision::Observation&) { ++faces_saved_; };
    on_.vision.enabled = true;
  }

  std::expected<vx_core::schema::visual::VisualTrack, vx_jobs::analyze::JobError> run(
      const vx_core::profile::Profile& profile) {
    return visual::visual_stage(
        analysis_, profile, [this] { return !cancel_next_; }, routines_);
  }
  fs::path track_file() const { return visual::track_path(dir_ / "job"); }

  vx_jobs::analyze::Analysis analysis_{{}, {}, vx_jobs::cache::JobDir::at("/"), {}, {}};
  visual::VisionRoutines routines_;
  vx_core::profile::Profile off_ = vx_core::profile::Profile::default_profile();
  vx_core::profile::Profile on_ = vx_core::profile::Profile::default_profile();
  int observed_ = 0;
  int faces_saved_ = 0;
  bool fail_next_ = false;
  bool cancel_next_ = false;
};

TEST_F(VisualStage, SwitchedOffByDefaultAndReadBackWithoutWriting) {
  ASSERT_FALSE(off_.vision.enabled);
  auto track = run(off_);
  ASSERT_TRUE(track) << track.error().message();
  EXPECT_EQ(*track, visual::not_analysed("Visual analysis is switched off."));
  EXPECT_EQ(track->model, "none");
  const auto stored = visual::load_visual(dir_ / "job");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->hash, visual::analysis_key(analysis_.media.blake3, off_.vision));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(track_file(), old);
  EXPECT_EQ(run(off_).value(), *track);
  EXPECT_EQ(fs::last_write_time(track_file()), old);
  EXPECT_EQ(observed_, 0);
}

TEST_F(VisualStage, NoPictureNoAnalysis) {
  analysis_.media.video.reset();
  EXPECT_EQ(run(on_)->note, "Audio only: no visual analysis.");
  analysis_.media.video = vx_core::schema::media::VideoInfo{};
  fs::remove_all(dir_ / "job");
  support::write(fs::path(analysis_.media.path.string() + ".photo.json"), "{}");
  EXPECT_EQ(run(on_)->note, "A photo: no visual analysis.");
  EXPECT_EQ(observed_, 0);
}

TEST_F(VisualStage, TurningVisionOnAsksTheHelperAndKeepsItsAnswer) {
  ASSERT_TRUE(run(off_));
  auto track = run(on_);
  ASSERT_TRUE(track) << track.error().message();
  EXPECT_EQ(observed_, 1);
  EXPECT_EQ(faces_saved_, 1);
  EXPECT_TRUE(track->available);
  EXPECT_EQ(track->note, std::nullopt);
  EXPECT_EQ(track->model, "apple-vision");
  EXPECT_EQ(track->sample_hz, 4u);
  EXPECT_EQ(track->frames, 3u);
  EXPECT_EQ(track->face_fraction, 0.75);
  // Seconds of video become samples of the audio, which starts 0.1 s in; an
  // event that comes out empty is dropped.
  using vx_core::time::SampleTime;
  EXPECT_EQ(track->events,
            (std::vector<vx_core::schema::visual::VisualEvent>{
                {SampleTime{19200}, SampleTime{43200}, VisualKind::FaceAway, std::nullopt, 1.0},
                {SampleTime{0}, SampleTime{2400}, VisualKind::Animal, "cat", 0.8}}));
  EXPECT_EQ(run(on_).value(), *track);
  EXPECT_EQ(observed_, 1);
}

TEST_F(VisualStage, AHelperFailureIsNotRemembered) {
  fail_next_ = true;
  auto failed = run(on_);
  ASSERT_TRUE(failed) << failed.error().message();
  EXPECT_FALSE(failed->available);
  EXPECT_EQ(failed->note, "visual analysis of " + analysis_.media.path.string() +
                              " failed: the Vision helper stopped: busy");
  EXPECT_EQ(failed->model, "none");
  EXPECT_FALSE(fs::exists(track_file()));

  auto retried = run(on_);
  ASSERT_TRUE(retried);
  EXPECT_TRUE(retried->available);
  EXPECT_EQ(observed_, 2);

  // A failure stored under the current key by an older run is asked again.
  ASSERT_TRUE(vx_core::files::save_json(
      track_file(), visual::VisualFile{visual::analysis_key(analysis_.media.blake3, on_.vision),
                                       visual::not_analysed("visual analysis of x failed: gone")}));
  EXPECT_TRUE(run(on_)->available);
  EXPECT_EQ(observed_, 3);
}

TEST_F(VisualStage, CancelFailsTheStage) {
  cancel_next_ = true;
  auto cancelled = run(on_);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message(),
            "[visual] " + analysis_.media.path.string() + ": cancelled");
  EXPECT_FALSE(fs::exists(track_file()));
}

TEST_F(VisualStage, SampleAt) {
  const auto& media = analysis_.media;
  EXPECT_EQ(visual::sample_at(media, seconds(1, 20), Rounding::Floor), 0);
  EXPECT_EQ(visual::sample_at(media, seconds(1, 3), Rounding::Floor), 11200);
  EXPECT_EQ(visual::sample_at(media, seconds(1, 48000 * 3), Rounding::Ceil), 0);
  EXPECT_EQ(visual::sample_at(media, seconds(1, 7), Rounding::Ceil), 2058);
  EXPECT_EQ(visual::sample_at(media, seconds(1, 7), Rounding::Floor), 2057);
  EXPECT_EQ(visual::sample_at(media, seconds(std::numeric_limits<std::int64_t>::max(), 1),
                              Rounding::Floor),
            std::nullopt);
  vx_core::schema::media::MediaInfo silent;
  EXPECT_EQ(visual::sample_at(silent, seconds(1, 1), Rounding::Floor), std::nullopt);
}

}  // namespace visual_stage_test
