// A photo turned into a still by the real ffmpeg: which files are photos,
// the prepared picture by its kind of pixels, the thumbnail and the still
// video, made once and resumed where missing; and what planning takes from
// stills: the spans held on screen and the cuts of a still's lead and tail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "record_support.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_media/index.hpp"
#include "vx_media/probe.hpp"

namespace photos_still_test {

namespace fs = std::filesystem;
namespace photos = vx_jobs::photos;
namespace cb = vx_jobs::combine;
namespace fx = vx_acoustic::testing;

// A small canvas keeps the still's 603 frames quick to make.
const cb::Canvas kCanvas{96, 160, {30, 1}, 48000, 2};

void picture(const fs::path& out, std::string_view source, std::string_view pix_fmt) {
  fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", std::string(source),
                "-frames:v", "1", "-pix_fmt", std::string(pix_fmt), out.string()});
}

TEST(PhotoStill, WhichFilesArePhotos) {
  for (const char* yes : {"photo.JPG", "scan.TIFF", "x.HeIc", "a/b.webp", "c.jpeg"})
    EXPECT_TRUE(photos::is_photo(yes)) << yes;
  for (const char* no : {"clip.mov", "photo", "a.jpg.mov", ".jpg", "x.j\xffg"})
    EXPECT_FALSE(photos::is_photo(no)) << no;
}

TEST(PhotoStill, PreparedPictureKeepsTransparencyOnlyWhereThereIsSome) {
  fx::TempDir dir;
  struct Case {
    const char* name;
    const char* pix_fmt;
    bool alpha;
    const char* written;
  };
  const Case cases[] = {
      {"grey.png", "gray", false, "rgb24"},
      {"grey_alpha.png", "ya8", true, "rgba"},
      {"clear.png", "rgba", true, "rgba"},
      {"shot.jpg", "yuvj420p", false, "rgb24"},
  };
  for (const auto& c : cases) {
    const fs::path photo = dir / c.name;
    picture(photo, "testsrc=s=320x240", c.pix_fmt);
    const fs::path image = dir / (std::string(c.name) + ".d") / "photo.png";
    auto prepared = photos::prepare(support::media_tools(), photo, image);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(*prepared, (photos::Prepared{320, 240, c.alpha, 1, "", "ffmpeg"})) << c.name;
    auto probed = vx_media::probe::probe(support::media_tools(), image, nullptr);
    ASSERT_TRUE(probed && probed->video) << c.name;
    EXPECT_EQ(probed->video->pix_fmt, c.written) << c.name;
    EXPECT_FALSE(fs::exists(image.parent_path() / "photo.part.png"));
  }
  // No side beyond 4096, the shape kept.
  const fs::path wide = dir / "wide.png";
  picture(wide, "color=c=red:s=5000x1000", "rgb24");
  auto prepared = photos::prepare(support::media_tools(), wide, dir / "wide" / "photo.png");
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->width, 4096u);
  EXPECT_NEAR(prepared->height, 819.2, 1);
  auto missing = photos::prepare(support::media_tools(), dir / "gone.png", dir / "g" / "photo.png");
  EXPECT_FALSE(missing);
}

TEST(PhotoStill, EnsureMakesWhatIsMissingAndNothingMore) {
  fx::TempDir dir;
  const fs::path photo = dir / "holiday.png";
  picture(photo, "testsrc=s=400x300", "rgb24");
  const fs::path video = dir / "still" / "still.mov";
  auto still = photos::new_still(photo, video, kCanvas);
  ASSERT_TRUE(still);
  EXPECT_EQ(std::tuple(still->shown_frames, still->lead_frames, still->frames),
            std::tuple(90, 3, 603));
  ASSERT_TRUE(photos::save(video, *still));
  EXPECT_EQ(photos::make_still(support::media_tools(), video, *still).error(),
            "the photo isn't prepared");

  std::vector<float> steps;
  auto progress = [&](std::string_view stage, float f) {
    EXPECT_EQ(stage, "combining");
    steps.push_back(f);
  };
  auto made = photos::ensure(support::media_tools(), video, progress);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(steps, (std::vector<float>{0.0F, 0.3F, 0.5F, 1.0F}));
  auto record = photos::load(video);
  ASSERT_TRUE(record && record->prepared);
  EXPECT_EQ(record->prepared->by, "ffmpeg");
  EXPECT_EQ(std::tuple(record->prepared->width, record->prepared->height), std::tuple(400u, 300u));
  auto thumb = vx_media::probe::probe(support::media_tools(), record->thumb, nullptr);
  ASSERT_TRUE(thumb && thumb->video);
  EXPECT_EQ(std::tuple(thumb->video->width, thumb->video->height), std::tuple(320u, 240u));

  auto made_video = vx_media::probe::probe(support::media_tools(), video, nullptr);
  ASSERT_TRUE(made_video && made_video->video) << video;
  EXPECT_EQ(made_video->video->codec, "qtrle");
  EXPECT_EQ(std::tuple(made_video->video->width, made_video->video->height), std::tuple(96u, 160u));
  EXPECT_EQ(made_video->video->nb_frames, 603u);
  ASSERT_EQ(made_video->audio.size(), 1u);
  EXPECT_EQ(made_video->audio.front().codec, "pcm_s16le");
  EXPECT_EQ(made_video->audio.front().channels, 2u);
  // 603 frames at 30 fps hold 964800 samples at 48 kHz; ffmpeg ends the
  // sound with the last picture, within a few audio packets.
  ASSERT_TRUE(made_video->audio.front().duration_ts);
  EXPECT_NEAR(static_cast<double>(*made_video->audio.front().duration_ts), 964800, 2048);

  // Complete: nothing runs and nothing is reported.
  steps.clear();
  ASSERT_TRUE(photos::ensure(support::media_tools(), video, progress));
  EXPECT_TRUE(steps.empty());
  // A lost thumbnail alone is made again; the picture is left as it was.
  const auto image_time = fs::last_write_time(record->image);
  fs::remove(record->thumb);
  ASSERT_TRUE(photos::ensure(support::media_tools(), video, progress));
  EXPECT_TRUE(fs::exists(record->thumb));
  EXPECT_EQ(fs::last_write_time(record->image), image_time);

  // A video without a record is not a still: nothing to do.
  ASSERT_TRUE(photos::ensure(support::media_tools(), dir / "plain.mov", progress));
  // A photo gone before its picture was made fails in the combining stage,
  // naming the photo.
  fs::remove(record->image);
  fs::remove(photo);
  auto failed = photos::ensure(support::media_tools(), video, progress);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("[combining] " + photo.string() + ": "))
      << failed.error().message();
}

vx_core::schema::media::MediaInfo media_at(const fs::path& path) {
  vx_core::schema::media::MediaInfo m;
  m.path = path;
  m.blake3 = std::string(64, 'e');
  m.size = 1000;
  m.container = "mov,mp4,m4a,3gp,3g2,mj2";
  m.duration_time_base =
      *vx_core::time::TimeBase::make(*vx_core::rational::Rational::make(1, 1000000));
  return m;
}

vx_jobs::analyze::Analysis job_at(const fs::path& root, const std::string& key,
                                  const fs::path& media) {
  vx_jobs::analyze::Analysis job{media_at(media), {}, vx_jobs::cache::JobDir(root, key), {}, {}};
  job.track.source_rate = *vx_core::time::SampleRate::make(48000);
  return job;
}

photos::Still placed_still(const fs::path& photo, const fs::path& video) {
  auto still = photos::new_still(photo, video, kCanvas);
  EXPECT_TRUE(still);
  return *still;
}

TEST(PhotoStill, HeldSpansAndOwnCuts) {
  fx::TempDir dir;
  const fs::path photo = dir / "p.png";
  support::write(photo, "not really a picture");
  // A still job: its shown span held, its lead and tail cut.
  const fs::path still_video = dir / "s" / "still.mov";
  ASSERT_TRUE(photos::save(still_video, placed_still(photo, still_video)));
  const auto still_job = job_at(dir.path(), std::string(64, '1'), still_video);
  EXPECT_EQ(photos::held(still_job), (std::vector<std::array<std::int64_t, 2>>{{4800, 148800}}));
  auto cuts = photos::own_cuts(still_job);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(std::tuple(cuts[0].a_in.value, cuts[0].a_out.value), std::tuple(0, 4800));
  EXPECT_EQ(std::tuple(cuts[1].a_in.value, cuts[1].a_out.value), std::tuple(148800, 964800));
  EXPECT_EQ(cuts[1].signals, std::vector<std::string>{"a photo's still: its lead and its end"});

  // A project: a trimmed still part, a part without speech and a spoken part.
  const std::string still_key(64, 'a');
  const std::string quiet_key(64, 'b');
  const std::string spoken_key(64, 'c');
  const vx_jobs::cache::JobDir still_dir(dir.path(), still_key);
  const vx_jobs::cache::JobDir quiet_dir(dir.path(), quiet_key);
  const vx_jobs::cache::JobDir spoken_dir(dir.path(), spoken_key);
  ASSERT_TRUE(vx_core::files::save_json(still_dir.media_json(), media_at(still_video)));
  ASSERT_TRUE(vx_core::files::save_json(quiet_dir.media_json(), media_at(dir / "q.mov")));
  support::write(quiet_dir.path() / "transcribe" / "no_speech", "no speech\n");
  ASSERT_TRUE(vx_core::files::save_json(spoken_dir.media_json(), media_at(dir / "t.mov")));
  const fs::path project_video = dir / "project.mov";
  cb::Manifest manifest;
  manifest.name = "Project";
  manifest.parts = {{still_key, {100000, 400000}, 10000, 48000, 0},
                    {quiet_key, {400000, 500000}, 0, 48000, std::nullopt},
                    {spoken_key, {500000, 900000}, 0, 48000, std::nullopt},
                    {"not a key", {900000, 950000}, 0, 48000, std::nullopt}};
  ASSERT_TRUE(cb::save(project_video, manifest));
  const auto project = job_at(dir.path(), std::string(64, 'f'), project_video);
  // The still's shown span [4800, 148800) entered at 10000: its start falls
  // before the part's, so it is held from the part's start.
  EXPECT_EQ(photos::held(project),
            (std::vector<std::array<std::int64_t, 2>>{{100000, 238800}, {400000, 500000}}));
  EXPECT_TRUE(photos::own_cuts(project).empty());
  auto parts = photos::photo_parts(project);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].first.source, still_key);

  // Placed by the user (add 0): the photo becomes a picture of the plan over
  // its part's frames of the project's video, sized on the still's canvas.
  auto project_video_job = project;
  vx_core::schema::media::VideoInfo v;
  v.width = 96;
  v.height = 160;
  v.time_base = *vx_core::time::TimeBase::make(*vx_core::rational::Rational::make(1, 15360));
  v.avg_frame_rate = *vx_core::rational::Rational::make(30, 1);
  project_video_job.media.video = v;
  EXPECT_TRUE(photos::stills(project_video_job).empty());  // not prepared yet
  auto prepared = placed_still(photo, still_video);
  prepared.prepared = photos::Prepared{4000, 3000, false, 1, "", "ffmpeg"};
  ASSERT_TRUE(photos::save(still_video, prepared));
  std::vector<vx_media::index::FrameIndex::Entry> entries;
  for (std::int64_t f = 0; f < 300; ++f) entries.push_back({f * 512, true});
  support::write(project.dir.frame_index(),
                 vx_media::index::FrameIndex::from_entries(entries)->to_bytes());
  EXPECT_TRUE(photos::stills(project_video_job).empty());  // not placed yet
  vx_jobs::layers::Layers doc;
  vx_jobs::transform::Place place;
  place.x = 0.25;
  place.y = 0.75;
  place.h = 0.5;
  doc.places[photos::element(0)] = place;
  ASSERT_TRUE(vx_jobs::layers::save(project.dir.user_stage("review"), doc));
  // Frames 62 (sample 99200) to 250 (sample 400000) at 30 fps; half the
  // canvas's shorter side high, the photo's shape kept.
  EXPECT_EQ(photos::stills(project_video_job),
            (std::vector<vx_core::schema::plan::StillPicture>{
                {62 * 512, 250 * 512, (still_video.parent_path() / "photo.png").string(), 24, 120,
                 64, 48, 0}}));
}

}  // namespace photos_still_test
