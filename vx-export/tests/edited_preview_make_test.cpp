// The edited preview made for real from an analysed talking video: planned,
// assembled from segments, reused for the same plan, and refused or
// cancelled with the preview stage's messages.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "analysed_job.hpp"
#include "probed_streams.hpp"
#include "vx_pipeline/edited_preview.hpp"
#include "vx_export/edited_preview_make.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_jobs/transitions.hpp"

namespace edited_preview_make_test {

namespace fs = std::filesystem;
namespace ep = vx_jobs::edited_preview;
using vx_core::schema::plan::EditPlan;

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(fs::relative(it->path(), folder).string());
  return out;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Planned {
  analysed_job::Job job{analysed_job::tiny_video()};
  vx_media::sidecar::Sidecar tools = *vx_media::sidecar::Sidecar::locate();
  EditPlan plan;
  std::vector<float> progress;
  Planned() {
    if (!vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}))
      std::abort();
    auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
    if (!planned) std::abort();
    plan = planned->plan;
  }
  ep::Request request(const vx_media::sidecar::CancelToken* cancel = nullptr) {
    ep::Request r;
    r.tools = &tools;
    r.job = &job.analysis;
    r.plan = &plan;
    r.profile = &job.profile;
    r.playhead = std::make_shared<vx_render::segments::Playhead>();
    r.cancel = cancel;
    r.progress = [this](float f) { progress.push_back(f); };
    return r;
  }
  fs::path preview_folder() const { return job.folder() / "preview"; }
};

TEST(EditedPreviewMake, AssembledFromSegmentsReusedThenSplicedForANewTransition) {
  Planned p;
  ASSERT_GT(p.plan.keeps.size(), 1u);
  auto made = ep::ensure_at(p.request());
  ASSERT_TRUE(made) << made.error().message();
  const std::string key = ep::key_for(p.job.analysis, p.plan, p.job.profile, "");
  EXPECT_EQ(*made, p.preview_folder() / ("edited_" + key + ".mp4"));
  ASSERT_TRUE(fs::is_regular_file(*made));
  const auto streams = probed_streams::probe(p.tools, *made);
  ASSERT_EQ(streams.size(), 2u);  // picture and sound
  EXPECT_EQ(streams[0].type, "video");
  EXPECT_EQ(streams[1].type, "audio");
  EXPECT_GT(streams[0].frames, 0);

  auto record = ep::load_made(*made);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->base, ep::base_key(p.job.analysis, p.plan, p.job.profile, ""));
  EXPECT_TRUE(record->transitions.empty());
  EXPECT_FALSE(record->segments.empty());
  for (const auto& s : record->segments)
    EXPECT_TRUE(fs::exists(p.preview_folder() / "segments" / (s + ".mp4"))) << s;
  // Neither the work folder nor the partial output stays behind.
  EXPECT_FALSE(fs::exists(p.preview_folder() / ("edited_" + key + ".work")));
  EXPECT_FALSE(fs::exists(vx_render::segments::partial_path(*made)));
  ASSERT_FALSE(p.progress.empty());
  EXPECT_GE(p.progress.front(), 0.05f);

  const auto before = listing(p.preview_folder());
  const auto changed = fs::last_write_time(*made);
  p.progress.clear();
  auto again = ep::ensure_at(p.request());
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *made);
  EXPECT_EQ(fs::last_write_time(*made), changed);
  EXPECT_EQ(listing(p.preview_folder()), before);
  EXPECT_TRUE(p.progress.empty());

  // A new transition at the first join.
  const std::string base = ep::base_key(p.job.analysis, p.plan, p.job.profile, "");
  EXPECT_EQ(made->filename(), "edited_" + base + ".mp4");
  vx_jobs::transitions::Item item;
  item.a_out = p.plan.keeps[0].a_out.value;
  item.b_in = p.plan.keeps[1].a_in.value;
  item.kind = vx_render::transitions::Kind::Flash;
  item.frames_a = item.frames_b = 2;
  ASSERT_TRUE(vx_jobs::transitions::save(p.job.analysis.dir.user_stage("review"), {item}));
  const auto drawn = ep::transitions(p.job.analysis, p.plan);
  ASSERT_EQ(drawn.size(), 1u);
  // Without sound the segments cannot join, so the earlier preview is
  // spliced: it carries its own sound.
  p.job.analysis.media.audio.clear();
  auto spliced = ep::ensure_at(p.request());
  ASSERT_TRUE(spliced) << spliced.error().message();
  EXPECT_NE(*spliced, *made);
  EXPECT_EQ(spliced->filename(),
            "edited_" + ep::key_for(p.job.analysis, p.plan, p.job.profile, "") + ".mp4");
  auto spliced_record = ep::load_made(*spliced);
  ASSERT_TRUE(spliced_record);
  EXPECT_EQ(spliced_record->base, base);
  EXPECT_EQ(spliced_record->transitions, drawn);
  EXPECT_TRUE(spliced_record->segments.empty());
  EXPECT_EQ(probed_streams::probe(p.tools, *spliced).size(), 2u);
  for (const auto& name : listing(p.preview_folder()))
    EXPECT_FALSE(name.ends_with(".work")) << name;
}

TEST(EditedPreviewMake, WhenTheSegmentsCannotJoinTheWholeEditIsRendered) {
  Planned p;
  // A file where the segments' folder belongs stops the assembly.
  fs::create_directories(p.preview_folder());
  std::ofstream(p.preview_folder() / "segments") << "in the way";
  auto made = ep::ensure_at(p.request());
  ASSERT_TRUE(made) << made.error().message();
  ASSERT_GE(p.progress.size(), 2u);
  EXPECT_EQ(p.progress[0], 0.01f);
  EXPECT_EQ(p.progress[1], 0.08f);
  const auto streams = probed_streams::probe(p.tools, *made);
  ASSERT_EQ(streams.size(), 2u);
  // The preview kind keeps the source's own frame.
  EXPECT_EQ(streams[0].width, p.job.analysis.media.video->width);
  EXPECT_EQ(streams[0].height, p.job.analysis.media.video->height);
  const std::string text = read_text(fs::path(*made).replace_extension("json"));
  EXPECT_NE(text.find("\"base\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"transitions\""), std::string::npos) << text;
  EXPECT_EQ(text.find("segments"), std::string::npos) << text;
}

TEST(EditedPreviewMake, RefusesWithThePreviewStagesMessages) {
  struct Case {
    const char* name;
    void (*change)(vx_jobs::analyze::Analysis&, EditPlan&);
    bool cancel;
    std::string message;
    std::vector<float> progress;  // the first steps reported
    bool folder_made;
  };
  const Case cases[] = {
      {"no picture",
       [](auto& a, auto&) { a.media.video.reset(); },
       false,
       "this file has no picture to preview",
       {},
       false},
      {"no keeps",
       [](auto&, auto& plan) { plan.keeps.clear(); },
       false,
       "the plan keeps nothing",
       {},
       false},
      // The segments fail on the sound and are only logged; with no earlier
      // preview to splice from, the full render reports the sound.
      {"no sound",
       [](auto& a, auto&) { a.media.audio.clear(); },
       false,
       "no audio stream",
       {0.01f},
       true},
      {"cancelled", [](auto&, auto&) {}, true, "cancelled", {}, true},
  };
  for (const auto& c : cases) {
    Planned p;
    c.change(p.job.analysis, p.plan);
    vx_media::sidecar::CancelToken token;
    if (c.cancel) token.cancel();
    auto made = ep::ensure_at(p.request(&token));
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(made.error().message(),
              fmt::format("[preview] {}: {}", p.job.analysis.media.path.string(), c.message))
        << c.name;
    EXPECT_EQ(p.progress, c.progress) << c.name;
    EXPECT_EQ(fs::exists(p.preview_folder()), c.folder_made) << c.name;
    // Whatever was started is gone again.
    for (const auto& name : listing(p.preview_folder()))
      EXPECT_FALSE(name.ends_with(".work") || name.ends_with(".partial.mp4")) << c.name << name;
  }
}

TEST(EditedPreviewMake, FinalAudioIsTheEditsSoundInTheSourcesFormat) {
  Planned p;
  const fs::path work = p.job.dir / "work";
  fs::create_directories(work);
  auto audio = ep::final_audio(p.tools, p.job.analysis, nullptr, p.plan, p.job.profile, work);
  ASSERT_TRUE(audio) << audio.error().message();
  EXPECT_EQ(audio->path, work / "final_audio.wav");
  std::int64_t kept = 0;
  for (const auto& k : p.plan.keeps) kept += k.a_out.value - k.a_in.value;
  EXPECT_EQ(static_cast<std::int64_t>(audio->frames), kept);
  const auto streams = probed_streams::probe(p.tools, audio->path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_TRUE(streams[0].codec.starts_with("pcm_")) << streams[0].codec;
  EXPECT_EQ(streams[0].type, "audio");
}

TEST(EditedPreviewMake, SegmentSaltNamesTheSourceAndItsToneMapping) {
  analysed_job::Job job{analysed_job::tiny_video()};
  EditPlan plan;
  plan.media_blake3 = "b3";
  EXPECT_EQ(ep::segment_salt(job.analysis, plan), "r2 b3 tonemap0");
  job.analysis.media.video->hdr = vx_core::schema::media::Hdr::Pq;
  EXPECT_EQ(ep::segment_salt(job.analysis, plan), "r2 b3 tonemap3");
}

}  // namespace edited_preview_make_test
