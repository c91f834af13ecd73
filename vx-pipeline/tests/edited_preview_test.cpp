// The description kept beside a finished edited preview.

#include <gtest/gtest.h>

#include <chrono>

#include "record_support.hpp"
#include "vx_pipeline/edited_preview_json.hpp"
#include "vx_jobs/transitions.hpp"

namespace edited_preview_test {

using namespace vx_jobs::edited_preview;
namespace fs = std::filesystem;

TEST(EditedPreview, MadeRecords) {
  struct Case {
    std::string_view text;
    std::string outcome;
  };
  const Case cases[] = {
      {R"({"base":"k","transitions":[]})", "ok"},
      {R"({"base":"k","transitions":[],"segments":["s1"],"note":1})", "ok"},
      {R"(["k",[]])", "ok"},
      {R"({"base":"k"})", "missing field `transitions`"},
      {R"([])", "invalid length 0, expected struct Made with 3 elements"},
      {R"({"base":"k","transitions":[],"segments":null})",
       "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<Made>(c.text), c.outcome) << c.text;
}

TEST(EditedPreview, StoredBesideTheVideo) {
  recs::TempDir dir;
  const fs::path video = dir.path() / "preview-1.mp4";
  vx_render::transitions::Transition t;
  t.join = 2;
  t.frames_a = 6;
  t.frames_b = 6;
  const Made made{"base-key", {t}, {}};
  ASSERT_TRUE(save_made(video, made));
  EXPECT_FALSE(load_made(video));  // no video: not reused
  recs::write_file(video, "mp4");
  EXPECT_EQ(load_made(video), made);
  const std::string text = recs::read_file(dir.path() / "preview-1.json");
  EXPECT_EQ(text.find("segments"), std::string::npos) << text;
  EXPECT_EQ(text.rfind(R"({"base":"base-key","transitions":[)", 0), 0u) << text;

  ASSERT_TRUE(save_made(video, {"base-key", {}, {"seg-a", "seg-b"}}));
  EXPECT_EQ(load_made(video)->segments, (std::vector<std::string>{"seg-a", "seg-b"}));
  recs::write_file(dir.path() / "preview-1.json", R"({"base":"base-key"})");
  EXPECT_FALSE(load_made(video));
}

namespace plan = vx_core::schema::plan;

plan::EditPlan two_keeps() {
  plan::EditPlan p;
  p.version = 1;
  p.media_blake3 = "abc";
  p.source_rate = *vx_core::time::SampleRate::make(48'000);
  p.keeps = {{{0}, {48'000}, 0, 30}, {{96'000}, {144'000}, 60, 90}};
  p.seams = {plan::Seam{}};
  p.cuts = {plan::Cut{}};
  return p;
}

vx_jobs::analyze::Analysis job_in(const fs::path& folder) {
  return {{}, {}, vx_jobs::cache::JobDir::at(folder), {}, {}};
}

TEST(EditedPreview, KeysFollowWhatThePreviewShows) {
  recs::TempDir dir;
  const auto job = job_in(dir.path());
  const auto profile = vx_core::profile::Profile::default_profile();
  const plan::EditPlan p = two_keeps();
  const std::string k = key(p, profile, job);
  EXPECT_EQ(k.size(), 16u);
  EXPECT_EQ(k.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Without portrait or transitions the three keys agree.
  EXPECT_EQ(base_key(job, p, profile, ""), k);
  EXPECT_EQ(key_for(job, p, profile, ""), k);
  EXPECT_NE(base_key(job, p, profile, "portrait /masks 0.0170 0.0038"), k);

  using Change = void (*)(plan::EditPlan&, vx_core::profile::Profile&);
  struct Case {
    const char* what;
    Change change;
    bool same;
  };
  const Case cases[] = {
      {"cut label", [](plan::EditPlan& q, auto&) { q.cuts[0].label = plan::CutLabel::Retake; },
       true},
      {"provenance", [](plan::EditPlan& q, auto&) { q.provenance.llm_model = "m"; }, true},
      {"version", [](plan::EditPlan& q, auto&) { q.version = 2; }, true},
      {"gap samples",
       [](plan::EditPlan& q, auto&) {
         q.gaps = {{1, 3, 10}};
       },
       false},
      {"keep edge", [](plan::EditPlan& q, auto&) { q.keeps[1].a_out.value += 1; }, false},
      {"crossfade", [](plan::EditPlan& q, auto&) { q.seams[0].xfade_samples = 480; }, false},
      {"gain",
       [](plan::EditPlan& q, auto&) {
         q.gains = {{{0}, {10}, -3}};
       },
       false},
      {"audio settings", [](auto&, vx_core::profile::Profile& f) { f.audio.xfade_ms += 1; }, false},
  };
  for (const auto& c : cases) {
    plan::EditPlan q = p;
    auto f = profile;
    c.change(q, f);
    EXPECT_EQ(key(q, f, job) == k, c.same) << c.what;
  }
  // Only the frames of a gap count, not its samples.
  plan::EditPlan gap_a = p, gap_b = p;
  gap_a.gaps = {{1, 3, 10}};
  gap_b.gaps = {{1, 3, 99}};
  EXPECT_EQ(key(gap_a, profile, job), key(gap_b, profile, job));

  // A tone-mapped source is another preview; no video, no tone mapping.
  auto hdr = job;
  hdr.media.video.emplace();
  EXPECT_EQ(key(p, profile, hdr), k);
  hdr.media.video->color.transfer = "arib-std-b67";
  EXPECT_NE(key(p, profile, hdr), k);
  hdr.media.video->color.transfer.reset();
  hdr.media.video->hdr = vx_core::schema::media::Hdr::Pq;
  EXPECT_NE(key(p, profile, hdr), k);

  // Saved transitions on a job whose frames cannot be read are not drawn.
  vx_jobs::transitions::Item item;
  item.a_out = 48'000;
  item.b_in = 96'000;
  ASSERT_TRUE(vx_jobs::transitions::save(job.dir.user_stage("review"), {item}));
  EXPECT_TRUE(transitions(job, p).empty());
  EXPECT_EQ(key_for(job, p, profile, ""), k);
  EXPECT_EQ(path(job, k), dir.path() / "preview" / ("edited_" + k + ".mp4"));
}

TEST(EditedPreview, TransitionsForTheRenderAndTheirKeyPart) {
  plan::EditPlan p = two_keeps();
  p.keeps.push_back({{200'000}, {240'000}, 120, 150});
  std::vector<std::int64_t> frames;
  for (std::int64_t t = 0; t < 150; ++t) frames.push_back(t);
  using vx_jobs::transitions::Item;
  using vx_render::transitions::Kind;
  Item second{144'000, 200'000, Kind::Dip, 4, 5, false, std::nullopt, std::nullopt};
  Item first{48'000, 96'000, Kind::Whip, 6, 6, false, std::nullopt, "#010203"};
  Item again = first;
  again.kind = Kind::Circle;
  Item nowhere{1, 2, Kind::Zoom, 3, 3, false, std::nullopt, std::nullopt};
  const std::vector<Item> items = {second, first, again, nowhere};
  const auto placed = vx_jobs::transitions::for_render(p, frames, items);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].join, 0u);
  EXPECT_EQ(placed[0].kind, Kind::Whip);  // the first item on a join wins
  EXPECT_EQ(placed[0].color, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(placed[1].join, 1u);
  EXPECT_EQ(placed[1].color, (std::array<std::uint8_t, 3>{0, 0, 0}));  // dip's own colour
  EXPECT_EQ(vx_jobs::transitions::key_part(placed),
            "transitions-v3\nt 0 Whip 6 6\nt 1 Dip 4 5 [0, 0, 0]\n");
  EXPECT_EQ(vx_jobs::transitions::key_part({}), "");
}

TEST(EditedPreview, PruneKeepsThreePreviewsAndWhatTheyUse) {
  recs::TempDir dir;
  const fs::path folder = dir.path() / "preview";
  fs::create_directories(folder / "segments");
  fs::create_directories(folder / "edited_old.work");
  recs::write_file(folder / "edited_old.work" / "part.mp4", "x");
  recs::write_file(folder / "edited_half.partial.mp4", "x");
  recs::write_file(folder / "edited_stray.txt", "x");
  recs::write_file(folder / "other.mp4", "x");
  const auto now = fs::file_time_type::clock::now();
  // Five previews, 1 the oldest; each uses its own segment.
  for (int i = 1; i <= 5; ++i) {
    const fs::path video = folder / ("edited_" + std::to_string(i) + ".mp4");
    recs::write_file(video, "mp4");
    fs::last_write_time(video, now - std::chrono::minutes(10 - i));
    ASSERT_TRUE(save_made(video, {"b", {}, {"seg" + std::to_string(i)}}));
    recs::write_file(folder / "segments" / ("seg" + std::to_string(i) + ".mp4"), "x");
    recs::write_file(folder / "segments" / ("seg" + std::to_string(i) + ".json"), "{}");
  }
  recs::write_file(folder / "edited_gone.json", R"({"base":"b","transitions":[]})");
  recs::write_file(folder / "segments" / "abc", "x");

  prune(folder, folder / "edited_1.mp4");
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    left.push_back(fs::relative(e.path(), folder).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{
                      "edited_1.json", "edited_1.mp4", "edited_4.json", "edited_4.mp4",
                      "edited_5.json", "edited_5.mp4", "other.mp4", "segments",
                      "segments/seg1.json", "segments/seg1.mp4", "segments/seg4.json",
                      "segments/seg4.mp4", "segments/seg5.json", "segments/seg5.mp4"}));

  prune(dir.path() / "missing", {});  // nothing there: nothing to do
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace edited_preview_test
