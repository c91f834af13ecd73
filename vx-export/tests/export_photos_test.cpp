// Photos placed on the frame in rendered exports: a reviewed job made into
// a project with one prepared photo placed by the user is planned and
// exported through the real ffmpeg; the decoded frames show the photo's
// colour in its place during its span and the video elsewhere, and the
// smart render is refused because the photo is drawn on the picture.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_export/export_job.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"

namespace export_photos_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace photos = vx_jobs::photos;
namespace sc = vx_media::sidecar;
using ex::ExportKind;
using Rgb = std::array<int, 3>;

struct PhotosInExport : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    // The job's video is its own copy, so the project's manifest beside it
    // stays with this test.
    const fs::path own = job.dir / "talk.mp4";
    fs::copy_file(job.analysis.media.path, own);
    job.analysis.media.path = own;
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    request.title = "Photo";
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
  }

  // A picture of one colour, made by ffmpeg.
  void picture(const fs::path& path, const std::string& colour) {
    fs::create_directories(path.parent_path());
    sc::RunOptions options;
    options.stage = "making a picture";
    auto made = tools->run(sc::Tool::Ffmpeg,
                           {"-v", "error", "-f", "lavfi", "-i", "color=c=" + colour + ":s=64x48",
                            "-frames:v", "1", path.string()},
                           options);
    ASSERT_TRUE(made) << made.error().message();
  }

  // The job becomes a project whose part [from, to) (job samples) is the
  // prepared red photo of add 0, placed by the user in the frame's middle.
  void place_photo(std::int64_t from, std::int64_t to) {
    const std::uint32_t rate = job.analysis.track.source_rate.get();
    const std::string key(64, 'a');
    const vx_jobs::cache::JobDir source(job.dir.path(), key);
    const fs::path still_video = job.dir / "photo" / "still.mov";
    const fs::path original = job.dir / "red.png";
    picture(original, "red");
    const photos::Still fresh =
        *photos::new_still(original, still_video, {160, 90, {25, 1}, rate, 1});
    photos::Still still = fresh;
    picture(still.image, "red");
    still.prepared = photos::Prepared{64, 48, false, 1, "", "ffmpeg"};
    ASSERT_TRUE(photos::save(still_video, still));
    vx_core::schema::media::MediaInfo media = job.analysis.media;
    media.path = still_video;
    ASSERT_TRUE(vx_core::files::save_json(source.media_json(), media));
    vx_jobs::combine::Manifest manifest;
    manifest.name = "Project";
    manifest.parts = {{key, {from, to}, 0, rate, 0}};
    ASSERT_TRUE(vx_jobs::combine::save(job.analysis.media.path, manifest));
    vx_jobs::layers::Layers doc;
    vx_jobs::transform::Place place;
    place.x = 0.5;
    place.y = 0.5;
    place.w = 0.5;
    doc.places[photos::element(0)] = place;
    ASSERT_TRUE(vx_jobs::layers::save(job.analysis.dir.user_stage("review"), doc));
  }

  // The colour of the pixel (x, y) of the frame shown at `seconds` (a square
  // of two, as 4:2:0 pictures are cut).
  Rgb pixel(const fs::path& file, double seconds, int x, int y) {
    const auto b = decoded_pixel::patch(*tools, file, seconds, x, y, 2, 2, "rgb24", 12);
    if (b.empty()) return {};
    return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
            static_cast<unsigned char>(b[2])};
  }

  static bool red(const Rgb& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }
  static bool black(const Rgb& c) { return c[0] < 40 && c[1] < 40 && c[2] < 40; }
  static bool grey(const Rgb& c) {
    return std::abs(c[0] - c[1]) < 30 && std::abs(c[1] - c[2]) < 30 && c[0] > 60;
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

TEST_F(PhotosInExport, APlacedPhotoIsDrawnDuringItsSpanAndRefusesTheSmartRender) {
  // The photo's part is the middle half of the edit's first keep.
  auto unplaced = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(unplaced) << unplaced.error().message();
  ASSERT_FALSE(unplaced->plan.keeps.empty());
  ASSERT_TRUE(unplaced->plan.stills.empty());
  const auto& keep = unplaced->plan.keeps.front();
  const std::int64_t quarter = (keep.a_out.value - keep.a_in.value) / 4;
  place_photo(keep.a_in.value + quarter, keep.a_out.value - quarter);
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto plan = std::move(planned->plan);
  ASSERT_EQ(plan.stills.size(), 1u);
  EXPECT_EQ(plan.keeps, unplaced->plan.keeps);

  // Where the output shows it, as the timelines for other editors see it.
  const auto shown = photos::shown_on_frame(job.analysis.media, plan, 180, 320, {});
  ASSERT_FALSE(shown.empty());
  const double start = shown.front().start;
  const double end = shown.front().end;
  ASSERT_GT(end - start, 0.3);
  ASSERT_GT(start, 0.3) << "the span must leave video in front of it";

  request.kinds = {ExportKind::Social, ExportKind::Smart};
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {});
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& o : outcomes) ASSERT_TRUE(o.ok && o.path) << o.message;

  const fs::path social = *outcomes[0].path;
  const double middle = (start + end) / 2;
  EXPECT_TRUE(red(pixel(social, middle, 90, 160))) << middle;
  // The photo's part of the project is its own still: placed, the photo
  // stands on black instead of covering the frame.
  EXPECT_TRUE(black(pixel(social, middle, 2, 2)));
  EXPECT_TRUE(grey(pixel(social, start - 0.25, 90, 160)));
  if (end + 0.3 < static_cast<double>(plan.output_len()) / plan.source_rate.get()) {
    EXPECT_TRUE(grey(pixel(social, end + 0.25, 90, 160)));
  }

  const auto& smart = outcomes[1];
  EXPECT_EQ(smart.fallback_for, ExportKind::Smart);
  EXPECT_TRUE(smart.message.starts_with(
      "Smart render didn't verify (merged clips or photos are drawn on the picture, so the "
      "source can't be copied as it is). Exported ProRes instead: "))
      << smart.message;
  EXPECT_TRUE(red(pixel(*smart.path, middle, 80, 45)));
  EXPECT_TRUE(black(pixel(*smart.path, middle, 2, 2)));
  EXPECT_TRUE(grey(pixel(*smart.path, start - 0.25, 80, 45)));
}

// A project whose photo the user never placed keeps it full-frame in its
// own part: nothing is laid over the plan, and the smart render is not
// refused for photos.
TEST_F(PhotosInExport, AnUnplacedPhotoLeavesThePlanWithoutPictures) {
  const std::uint32_t rate = job.analysis.track.source_rate.get();
  place_photo(rate * 1, rate * 2);
  ASSERT_TRUE(vx_jobs::layers::save(job.analysis.dir.user_stage("review"), {}));
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  EXPECT_TRUE(planned->plan.stills.empty());
}

}  // namespace export_photos_test
