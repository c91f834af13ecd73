// The files beside media: the combined video's manifest with its build
// records, and the photo still's marker; reading rules, the files as written,
// the sample of a frame and the frame counts of a new still.

#include <cstdint>
#include <limits>
#include <set>

#include "support.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/combine_json.hpp"
#include "vx_pipeline/photos_json.hpp"

namespace combine_photos_test {

using namespace support;
namespace combine = vx_jobs::combine;
namespace photos = vx_jobs::photos;
namespace fs = std::filesystem;

const char* kCanvas =
    R"({"width":1080,"height":1920,"fps":[30000,1001],"sample_rate":48000,"channels":2})";

vx_core::schema::media::MediaInfo media_of(const char* path) {
  vx_core::schema::media::MediaInfo m;
  m.path = path;
  m.blake3 = std::string(64, 'e');
  m.size = 1000;
  m.container = "mov,mp4,m4a,3gp,3g2,mj2";
  m.duration_time_base =
      *vx_core::time::TimeBase::make(*vx_core::rational::Rational::make(1, 1000000));
  return m;
}

combine::Manifest sample_manifest() {
  const combine::Canvas canvas{1080, 1920, {30000, 1001}, 48000, 2};
  combine::BuiltClip a{"/rec/a.mov",
                       "a.mov",
                       media_of("/rec/a.mov"),
                       0,
                       300,
                       0,
                       480480,
                       0.0,
                       std::nullopt,
                       std::array<std::uint32_t, 2>{1080, 1920},
                       std::array<std::uint32_t, 2>{0, 0},
                       std::nullopt};
  combine::BuiltClip b{"/rec/b.mov",
                       "b.mov",
                       media_of("/rec/b.mov"),
                       300,
                       150,
                       480480,
                       240240,
                       2.5,
                       combine::ClipRange{75, 150, 120120, 240240},
                       std::array<std::uint32_t, 2>{1440, 2560},
                       std::array<std::uint32_t, 2>{180, 320},
                       std::array<double, 2>{0.5, 0.25}};
  return combine::Manifest{
      "Combined video",
      {{"/rec/a.mov", "a.mov", std::nullopt},
       {"/rec/b.mov", "b.mov", combine::ClipRange{75, 150, 120120, 240240}}},
      combine::Built{std::string(combine::kVersion), "normalized", canvas, {a, b}},
      std::nullopt,
      {}};
}

TEST(CombineRecords, ReadingRules) {
  const char* first =
      R"({"name":"Combined video","clips":[{"path":"a.mov","name":"a.mov"}],"built":null})";
  auto m = ok<combine::Manifest>(first);
  EXPECT_FALSE(m.built);
  EXPECT_FALSE(m.canvas);
  EXPECT_TRUE(m.parts.empty());
  EXPECT_EQ(ok<combine::Manifest>(with(first, R"(,"built":null)", "")), m);
  EXPECT_EQ(compact(m), first);
  EXPECT_EQ(ok<combine::Manifest>(R"(["n",[]])"), (combine::Manifest{"n", {}, {}, {}, {}}));
  EXPECT_EQ(ok<combine::ClipEntry>(R"({"path":"a","name":"a","range":null})"),
            ok<combine::ClipEntry>(R"(["a","a"])"));
  EXPECT_EQ(compact(ok<combine::ClipEntry>(R"({"path":"a","name":"a","range":null})")),
            R"({"path":"a","name":"a"})");
  EXPECT_EQ(ok<combine::Canvas>(kCanvas).fps, (std::array<std::int64_t, 2>{30000, 1001}));
  EXPECT_EQ(ok<combine::Canvas>(with(kCanvas, R"("channels":2)", R"("channels":6)")).channels, 6u);
  EXPECT_EQ(ok<combine::Part>(R"(["job-1",[0,480000],0,48000])"),
            (combine::Part{"job-1", {0, 480000}, 0, 48000, std::nullopt}));
  EXPECT_EQ(compact(combine::Part{"j", {1, 2}, 3, 4, 5}),
            R"({"source":"j","at":[1,2],"src_at":3,"src_rate":4,"add":5})");
  EXPECT_EQ(compact(combine::Part{"j", {1, 2}, 3, 4, std::nullopt}),
            R"({"source":"j","at":[1,2],"src_at":3,"src_rate":4})");

  const std::string clip =
      R"({"path":"a","name":"a","media":)" + compact(media_of("a")) +
      R"(,"start_frame":0,"frames":1,"start_sample":0,"samples":1,"source_start_s":0})";
  auto c = ok<combine::BuiltClip>(clip);
  EXPECT_FALSE(c.range || c.scale || c.crop || c.face);
  EXPECT_EQ(ok<combine::BuiltClip>(
                with(clip, R"("source_start_s":0)", R"("source_start_s":0,"scale":null)")),
            c);
  EXPECT_NE(compact(c).find(R"("source_start_s":0.0,"scale":null,"crop":null,"face":null})"),
            std::string::npos);

  Case canvas_cases[] = {
      {with(kCanvas, "}", R"(,"rotation":90})"),
       "unknown field `rotation`, expected one of `width`, `height`, `fps`, `sample_rate`, "
       "`channels` at line 1 column 90"},
      {with(kCanvas, "[30000,1001]", "30"),
       "invalid type: integer `30`, expected an array of length 2 at line 1 column 36"},
      {with(kCanvas, "[30000,1001]", "[30000,1001,1]"), "trailing characters at line 1 column 47"},
      {with(kCanvas, "1080", "-1080"),
       "invalid value: integer `-1080`, expected u32 at line 1 column 14"},
      {R"([1080,1920,[30,1],48000])",
       "invalid length 4, expected struct Canvas with 5 elements at line 1 column 24"},
  };
  for (const auto& c : canvas_cases) EXPECT_EQ(err<combine::Canvas>(c.text), c.want) << c.text;
  Case manifest_cases[] = {
      {with(first, R"("built":null)", R"("built":null,"recorded":1)"),
       "unknown field `recorded`, expected one of `name`, `clips`, `built`, `canvas`, `parts` at "
       "line 1 column 90"},
      {R"({"clips":[]})", "missing field `name` at line 1 column 12"},
      {R"({"name":"n","clips":[{"path":"a"}]})", "missing field `name` at line 1 column 33"},
      {R"({"name":"n","clips":[{"path":"a","name":"a","range":{"from_frame":1.5}}]})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 69"},
  };
  for (const auto& c : manifest_cases) EXPECT_EQ(err<combine::Manifest>(c.text), c.want) << c.text;
  EXPECT_EQ(err<combine::Part>(R"(["job-1",[0,480000],0])"),
            "invalid length 3, expected struct Part with 5 elements at line 1 column 22");
  EXPECT_EQ(tree_err<combine::Part>(R"(["job-1",[0,1,2],0,48000])"),
            "invalid length 3, expected fewer elements in array");
}

TEST(CombineRecords, SampleOfFrame) {
  struct FrameCase {
    std::int64_t frame;
    std::uint32_t rate;
    std::array<std::int64_t, 2> fps;
    std::optional<std::int64_t> want;
  } cases[] = {
      {30, 48000, {30000, 1001}, 48048},
      {0, 48000, {30000, 1001}, 0},
      {1, 44100, {30, 1}, 1470},
      {1, 48000, {24000, 1001}, 2002},
      {1, 44100, {60, 1}, 735},
      {1, 1, {3, 1}, 0},  // 1/3 of a sample rounds down
      {1, 1, {2, 1}, 1},  // a half rounds up
      {-1, 48000, {30, 1}, -1600},
      {1, 48000, {0, 1}, std::nullopt},
      {1, 48000, {-30, 1}, std::nullopt},
      {std::numeric_limits<std::int64_t>::max(), 48000, {30, 1}, std::nullopt},
      {std::numeric_limits<std::int64_t>::max(),
       48000,
       {1, std::numeric_limits<std::int64_t>::max()},
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(combine::sample_of_frame(c.frame, c.rate, c.fps), c.want)
        << c.frame << " " << c.fps[0];
}

using BesideMedia = TempDir;

TEST_F(BesideMedia, ManifestFile) {
  const fs::path video = dir_ / "talk.mov";
  EXPECT_EQ(combine::manifest_path(video), dir_ / "talk.mov.clips.json");
  EXPECT_FALSE(combine::load(video));
  const auto m = sample_manifest();
  ASSERT_TRUE(combine::save(video, m));
  EXPECT_EQ(read(dir_ / "talk.mov.clips.json"), golden("talk.mov.clips.json"));
  EXPECT_EQ(combine::load(video), m);
  // One unknown key anywhere makes the whole manifest count as absent.
  write(combine::manifest_path(video),
        with(read(combine::manifest_path(video)), R"("sample_rate": 48000,)",
             R"("sample_rate": 48000, "rotation": 90,)"));
  EXPECT_FALSE(combine::load(video));
}

TEST(PhotoRecords, ReadingRules) {
  const std::string still =
      std::string(R"({"version":1,"original":"/p/a.jpg","original_size":2048,)") +
      R"("image":"photo.png","thumb":"thumb.png","canvas":)" + kCanvas +
      R"(,"shown_frames":90,"frames":603})";
  auto s = ok<photos::Still>(still);
  EXPECT_EQ(s.lead_frames, 0);
  EXPECT_FALSE(s.original_mtime_s);
  EXPECT_FALSE(s.prepared);
  EXPECT_NE(compact(s).find(R"("original_mtime_s":null)"), std::string::npos);
  EXPECT_NE(compact(s).find(R"("prepared":null,"canvas")"), std::string::npos);
  EXPECT_NE(compact(s).find(R"("frames":603,"lead_frames":0})"), std::string::npos);
  EXPECT_EQ(ok<photos::Still>(with(still, "{", R"({"x":{"y":[null]},)")), s);
  const char* prepared =
      R"({"width":4000,"height":3000,"alpha":false,"orientation":6,"profile":"sRGB","by":"ffmpeg","z":0})";
  EXPECT_EQ(ok<photos::Prepared>(prepared),
            (photos::Prepared{4000, 3000, false, 6, "sRGB", "ffmpeg"}));
  Case cases[] = {
      {with(still, R"(,"shown_frames":90)", ""),
       "missing field `shown_frames` at line 1 column 199"},
      {with(still, "2048", "-1"), "invalid value: integer `-1`, expected u64 at line 1 column 53"},
      {with(
           still, R"("frames":603)",
           R"("frames":603,"prepared":{"width":1,"height":1,"alpha":true,"orientation":1,"profile":""})"),
       "missing field `by` at line 1 column 292"},
      {with(still, R"("channels":2)", R"("channels":2,"x":1)"),
       "unknown field `x`, expected one of `width`, `height`, `fps`, `sample_rate`, `channels` at "
       "line 1 column 188"},
      {R"([1,"o",1,null,"i","t",null,)" + std::string(kCanvas) + ",90]",
       "invalid length 9, expected struct Still with 11 elements at line 1 column 111"},
      {R"([1,"o",1,"i","t",)" + std::string(kCanvas) + ",90,603]",
       "invalid type: string \"i\", expected u64 at line 1 column 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<photos::Still>(c.text), c.want) << c.text;
  EXPECT_EQ(ok<photos::Still>(R"([1,"o",1,null,"i","t",null,)" + std::string(kCanvas) + ",90,603]")
                .frames,
            603);
}

TEST(PhotoRecords, FrameCountsOfANewStill) {
  struct FramesCase {
    std::array<std::int64_t, 2> fps;
    photos::StillFrames want;
  } cases[] = {
      {{30, 1}, {90, 3, 603}},
      {{30000, 1001}, {90, 3, 602}},
      {{25, 1}, {75, 3, 503}},
      {{60, 1}, {180, 6, 1206}},
      {{24000, 1001}, {72, 3, 483}},
      {{1, 2}, {2, 1, 11}},     // half a frame per second: 1.5 rounds up, a lead of one
      {{30, 0}, {90, 3, 603}},  // a denominator below 1 counts as 1
      {{0, 1}, {1, 1, 2}},      // never less than one frame each
  };
  for (const auto& c : cases) EXPECT_EQ(photos::still_frames(c.fps), c.want) << c.fps[0];
}

TEST_F(BesideMedia, StillMarker) {
  const fs::path photo = dir_ / "in" / "beach.jpg";
  write(photo, std::string(2048, 'x'));
  const fs::path still_video = dir_ / "stills" / "beach.mov";
  EXPECT_FALSE(photos::is_still(still_video));
  EXPECT_FALSE(photos::load(still_video));

  const combine::Canvas canvas{1080, 1920, {30, 1}, 48000, 2};
  auto made = photos::new_still(photo, still_video, canvas);
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_EQ(made->original_size, 2048u);
  ASSERT_TRUE(made->original_mtime_s);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_LE(static_cast<std::int64_t>(*made->original_mtime_s), now);
  EXPECT_GT(static_cast<std::int64_t>(*made->original_mtime_s), now - 3600);
  EXPECT_EQ(made->image, dir_ / "stills" / "photo.png");
  EXPECT_EQ(made->thumb, dir_ / "stills" / "thumb.png");
  EXPECT_EQ((photos::StillFrames{made->shown_frames, made->lead_frames, made->frames}),
            (photos::StillFrames{90, 3, 603}));
  EXPECT_FALSE(made->prepared);
  auto missing = photos::new_still(dir_ / "none.jpg", still_video, canvas);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, "reading the photo's size");

  photos::Still fixed = *made;
  fixed.original = "/photos/beach.jpg";
  fixed.original_mtime_s = 1700000000;
  fixed.image = "/stills/photo.png";
  fixed.thumb = "/stills/thumb.png";
  fixed.prepared = photos::Prepared{4000, 3000, false, 6, "Display P3", "imageio"};
  ASSERT_TRUE(photos::save(still_video, fixed));
  EXPECT_TRUE(photos::is_still(still_video));
  EXPECT_EQ(read(dir_ / "stills" / "beach.mov.photo.json"), golden("beach.mov.photo.json"));
  EXPECT_EQ(photos::load(still_video), fixed);
  write(photos::marker_path(still_video),
        with(read(photos::marker_path(still_video)), R"("by": "imageio")", R"("tool": "imageio")"));
  EXPECT_FALSE(photos::load(still_video));
  EXPECT_TRUE(photos::is_still(still_video));
}

// Both records beside the media go through "{record}.tmp": one left there by
// a write that was cut off is written over and renamed away, and the record
// reads back.
TEST_F(BesideMedia, RecordsGoThroughTheirTemporaryName) {
  const fs::path video = dir_ / "talk.mov", still_video = dir_ / "beach.mov";
  write(dir_ / "talk.mov.clips.json.tmp", "cut off");
  write(dir_ / "beach.mov.photo.json.tmp", "cut off");
  const auto manifest = sample_manifest();
  photos::Still still;
  still.original = "/photos/beach.jpg";
  still.canvas = {1080, 1920, {30, 1}, 48000, 2};
  still.frames = 603;
  ASSERT_TRUE(combine::save(video, manifest));
  ASSERT_TRUE(photos::save(still_video, still));
  EXPECT_EQ(combine::load(video), manifest);
  EXPECT_EQ(photos::load(still_video), still);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"beach.mov.photo.json", "talk.mov.clips.json"}));
}

}  // namespace combine_photos_test
