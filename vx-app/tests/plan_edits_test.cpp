// Plan patches through the core on a video analysed for real: the edit lands
// in the job's plan edits, the review answers with what the edit made, and
// each change is one step of the job's history log.

#include <gtest/gtest.h>

#include <fstream>

#include "analysed_job.hpp"
#include "core_support.hpp"
#include "vx_app/edits/history.hpp"
#include "vx_app/edits/recorded_edit.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/edits/update_plan.hpp"
#include "vx_layers/color.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_pipeline/review.hpp"

namespace plan_edits_test {

using namespace vx_app;
using namespace vx_app::testing;
namespace fs = std::filesystem;
namespace edits = vx_jobs::edits;

class PlanEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", job_.dir.path());
    config.corpus_path = dir_ / "corpus" / "real_clip_corpus.json";
    if (auto tools = vx_media::sidecar::Sidecar::locate()) config.tools = std::move(*tools);
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
    ASSERT_TRUE(
        vx_jobs::retake::retake_stage_with(job_.analysis, job_.profile, job_.transcript, {}));
    const std::string path = job_.analysis.media.path.string();
    id_ = **core_->db().insert(path, path, "talk.mp4", 1);
    ASSERT_TRUE(core_->db().finish(id_, job_.folder().filename().string(), Value()));
  }
  fs::path review() const { return job_.analysis.dir.user_stage("review"); }
  std::vector<std::string> labels(bool undo) const {
    std::vector<std::string> out;
    const auto log = history::load(review());
    for (const auto& e : undo ? log.undo : log.redo) out.push_back(e.label);
    return out;
  }

  analysed_job::Job job_;
  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<AppCore> core_;
  std::int64_t id_ = 0;
};

TEST_F(PlanEdits, AnEditIsAppliedAnsweredAndRecordedOnce) {
  auto cut = update_plan(*core_, id_, edits::CutWords{1, 1, false});
  ASSERT_TRUE(cut) << cut.error().text();
  // The job's review as the editor opens it, with what the edit made.
  for (const char* key :
       {"job_id", "edited", "approved", "can_undo", "correction_id", "note", "clipped_word"})
    EXPECT_TRUE(cut->find(key)) << key;
  EXPECT_EQ(*cut->find("can_undo"), Value(true));
  ASSERT_TRUE(cut->find("correction_id")->is_string());
  EXPECT_TRUE(fs::exists(review() / "edits.json"));
  // The correction went to the log beside the corpus.
  const auto logged = vx_jobs::corrections::load(dir_ / "corpus" / "corrections.jsonl");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].id, cut->find("correction_id")->as_string());
  EXPECT_EQ(labels(true), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 1u);

  auto undone = update_plan(*core_, id_, edits::Undo{});
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_TRUE(labels(true).empty());
  EXPECT_EQ(labels(false), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 2u);
  EXPECT_EQ(emitter_->named("layers://state").size(), 1u);

  // Nothing more to undo: said in the answer, and nothing is recorded.
  auto again = update_plan(*core_, id_, edits::Undo{});
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again->find("note"), Value("Nothing to undo."));
  EXPECT_EQ(labels(false), std::vector<std::string>{"Cut words"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 2u);

  auto redone = update_plan(*core_, id_, edits::Redo{});
  ASSERT_TRUE(redone) << redone.error().text();
  EXPECT_EQ(labels(true), std::vector<std::string>{"Cut words"});
}

TEST_F(PlanEdits, AnEditInsideAnotherIsNotAStepOfItsOwn) {
  auto outer = history::recorded(*emitter_, id_, review(), "plan", Value(), [&] {
    return update_plan(*core_, id_, edits::CutWords{2, 2, false});
  });
  ASSERT_TRUE(outer) << outer.error().text();
  // The one step is the outer edit's, named by its operation (none here).
  EXPECT_EQ(labels(true), std::vector<std::string>{"Edit"});
  EXPECT_EQ(emitter_->named("history://changed").size(), 1u);
  EXPECT_FALSE(update_plan(*core_, 404, edits::Reset{}));
}

TEST_F(PlanEdits, AClipOfThisVideoGoesBackOnTheMainTrack) {
  // Word 1 is cut and its stretch lies on a layer, as moving it there leaves
  // it; beside it, a clip of another file.
  ASSERT_TRUE(update_plan(*core_, id_, edits::CutWords{1, 1, false}));
  const auto& word = job_.transcript.transcript.words[1];
  const double rate = job_.analysis.track.source_rate.get();
  namespace layers = vx_jobs::layers;
  auto clip = [](std::uint64_t id, fs::path file, double in_s, std::int64_t len) {
    layers::Item item;
    item.id = id;
    item.kind = layers::ItemKind::Video;
    item.source = layers::Source{std::move(file)};
    item.src_in_s = in_s;
    item.len = len;
    return item;
  };
  const fs::path other = dir_ / "other.mov";
  std::ofstream(other) << "other";
  layers::Layers doc;
  layers::Layer layer;
  layer.id = 1;
  layer.items = {clip(7, job_.analysis.media.path, static_cast<double>(word.start.value) / rate,
                      word.end.value - word.start.value),
                 clip(8, other, 0, 1000)};
  doc.layers = {layer};
  doc.next_id = 8;
  ASSERT_TRUE(layers::save(review(), doc));

  EXPECT_EQ(update_plan(*core_, id_, edits::LayerToMain{9, 0, true}).error().text(),
            "that layer item is gone");
  EXPECT_EQ(update_plan(*core_, id_, edits::LayerToMain{8, 0, true}).error().text(),
            "Only a clip of this video can go on its main track: another file goes in with Add "
            "videos.");
  auto back = update_plan(*core_, id_, edits::LayerToMain{7, 0, true});
  ASSERT_TRUE(back) << back.error().text();
  auto items = [&] {
    std::vector<std::uint64_t> ids;
    for (const auto& l : layers::load(review()).layers)
      for (const auto& it : l.items) ids.push_back(it.id);
    return ids;
  };
  EXPECT_EQ(items(), std::vector<std::uint64_t>{8});
  const auto pacing = settings::pause_cap_ms(core_->settings_get()->pacing);
  auto planned = vx_jobs::plan::plan_job(job_.analysis, job_.profile, pacing);
  ASSERT_TRUE(planned);
  const auto mid = word.start.value + (word.end.value - word.start.value) / 2;
  EXPECT_TRUE(std::any_of(planned->plan.keeps.begin(), planned->plan.keeps.end(),
                          [&](auto& k) { return k.a_in.value <= mid && mid < k.a_out.value; }));
  // One step of the plan's own history and of the log; undo brings the
  // layer clip back.
  EXPECT_EQ(labels(true), (std::vector<std::string>{"Cut words", "Clip to main track"}));
  EXPECT_EQ(vx_jobs::edits::load_history(review()).undo.size(), 2u);
  EXPECT_GE(emitter_->named("layers://state").size(), 1u);
  ASSERT_TRUE(update_plan(*core_, id_, edits::Undo{}));
  EXPECT_EQ(items(), (std::vector<std::uint64_t>{7, 8}));
}

TEST_F(PlanEdits, AKeptClipLeavesTheMainTrackForALayerInOneStep) {
  namespace layers = vx_jobs::layers;
  const auto pacing = settings::pause_cap_ms(core_->settings_get()->pacing);
  auto keeps = [&] { return vx_jobs::plan::plan_job(job_.analysis, job_.profile, pacing)->plan; };
  const auto plan = keeps();
  ASSERT_GE(plan.keeps.size(), 3u);
  const auto first = plan.keeps[0], second = plan.keeps[1];
  // The grade over the first clip goes with it.
  vx_jobs::color::ColorEdits graded;
  graded.clips.push_back({first.a_in.value, first.a_out.value, {}});
  graded.clips[0].color.exposure = 0.25;
  ASSERT_TRUE(vx_jobs::color::save(review(), graded));

  // A clip the plan no longer has changes nothing.
  EXPECT_EQ(update_plan(*core_, id_, edits::ClipToLayer{first.a_in.value, first.a_out.value + 1, 0})
                .error()
                .text(),
            "that clip isn't in the edit any more");
  EXPECT_FALSE(fs::exists(layers::layers_path(review())));
  EXPECT_TRUE(labels(true).empty());

  auto moved =
      update_plan(*core_, id_, edits::ClipToLayer{first.a_in.value, first.a_out.value, 48'000});
  ASSERT_TRUE(moved) << moved.error().text();
  ASSERT_TRUE(moved->find("layer_item"));
  EXPECT_TRUE(moved->find("correction_id"));
  EXPECT_FALSE(moved->find("clipped_word"));
  // The user's rows, bottom first; the captions' own row may stand among them.
  auto user_rows = [&] {
    std::vector<layers::Layer> rows;
    for (const auto& l : layers::load(review()).layers)
      if (l.kind == layers::Kind::User) rows.push_back(l);
    return rows;
  };
  auto rows = user_rows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].items.size(), 1u);
  const auto item = rows[0].items[0];
  EXPECT_EQ(Value(item.id), *moved->find("layer_item"));
  EXPECT_EQ(item.kind, layers::ItemKind::Video);
  ASSERT_TRUE(item.source);
  EXPECT_EQ(item.source->path, job_.analysis.media.path);
  EXPECT_EQ(item.source->width, job_.analysis.media.video->width);
  EXPECT_EQ(item.len, first.a_out.value - first.a_in.value);
  EXPECT_NEAR(item.src_in_s,
              static_cast<double>(first.a_in.value) / plan.source_rate.get() +
                  vx_jobs::review::audio_start_s(job_.analysis),
              1e-9);
  // No crop chosen: the picture covers the frame from its middle.
  EXPECT_EQ(item.transform, layers::full_frame(item.source->width, item.source->height, 0.5, 0.5));
  ASSERT_TRUE(item.color);
  EXPECT_EQ(item.color->exposure, 0.25);
  EXPECT_FALSE(item.zoom);
  const auto after = keeps();
  EXPECT_TRUE(std::none_of(after.keeps.begin(), after.keeps.end(), [&](const auto& k) {
    return k.a_in.value == first.a_in.value && k.a_out.value == first.a_out.value;
  }));
  EXPECT_EQ(labels(true), std::vector<std::string>{"Clip to layer"});
  EXPECT_EQ(emitter_->named("layers://state").size(), 1u);

  // A second clip opens a layer at the bottom, one step of the layers'
  // own history, and takes the place it was given.
  const auto layer_steps = layers::load(review()).undo.size();
  auto below = update_plan(*core_, id_,
                           edits::ClipToLayer{second.a_in.value, second.a_out.value, 0,
                                              std::nullopt, edits::NewLayer::Bottom, false,
                                              layers::Transform{100, 200, 540, 960, 0, 1}});
  ASSERT_TRUE(below) << below.error().text();
  rows = user_rows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].items.size(), 1u);
  EXPECT_EQ(Value(rows[0].items[0].id), *below->find("layer_item"));
  EXPECT_EQ(rows[0].items[0].transform.w, 540);
  EXPECT_EQ(layers::load(review()).undo.size(), layer_steps + 1);

  // Undo puts the clip back on the main track and takes it off the layers.
  ASSERT_TRUE(update_plan(*core_, id_, edits::Undo{}));
  rows = user_rows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].items.size(), 1u);
  EXPECT_EQ(Value(rows[0].items[0].id), *moved->find("layer_item"));
  const auto back = keeps();
  EXPECT_TRUE(std::any_of(back.keeps.begin(), back.keeps.end(), [&](const auto& k) {
    return k.a_in.value == second.a_in.value && k.a_out.value == second.a_out.value;
  }));
}

TEST_F(PlanEdits, AClipThatCannotReachItsLayerStaysOnTheMainTrack) {
  const auto pacing = settings::pause_cap_ms(core_->settings_get()->pacing);
  auto plan = [&] { return vx_jobs::plan::plan_job(job_.analysis, job_.profile, pacing)->plan; };
  const auto first = plan().keeps.at(0);
  // A folder where the layers document goes: it can't be written.
  fs::create_directories(vx_jobs::layers::layers_path(review()));
  auto moved = update_plan(*core_, id_, edits::ClipToLayer{first.a_in.value, first.a_out.value, 0});
  EXPECT_FALSE(moved);
  const auto after = plan();
  EXPECT_TRUE(std::any_of(after.keeps.begin(), after.keeps.end(), [&](const auto& k) {
    return k.a_in.value == first.a_in.value && k.a_out.value == first.a_out.value;
  }));
}

TEST(HistoryLabels, StepsAreNamedByStoreOperationAndArguments) {
  struct Case {
    const char* store;
    const char* op;
    const char* args;
    const char* label;
  } cases[] = {
      {"plan", "nudge_edge", "{}", "Move cut"},
      {"plan", "set_enabled", R"({"enabled":true})", "Cut"},
      {"plan", "set_enabled", R"({"enabled":"yes"})", "Restore cut"},
      {"layers", "clip_style", R"({"style":{"caption":1}})", "Caption style for clip(s)"},
      {"layers", "clip_style", R"({"style":{"caption":1,"look":2}})", "Style clip"},
      {"color", "anything", "{}", "Color"},
      {"captions", "shift_lines", "{}", "Move caption"},
      {"music", "fade_out", "{}", "Fade out"},
      {"music", "", "{}", "Edit"},
      {"plan", "trim", R"({"label":"Mine"})", "Mine"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(history::label(c.store, c.op, *vx_core::json::parse(c.args)), c.label)
        << c.store << " " << c.op;
}

}  // namespace plan_edits_test
