#include <gtest/gtest.h>

#include "core_support.hpp"
#include "vx_export/export_json.hpp"

namespace export_test {

using namespace vx_app;
using namespace vx_app::testing;

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreConfig config = config_in(dir_ / "vantrel.sqlite", dir_ / "cache");
    config.workers = 1;
    config.stages = std::make_shared<StandInStages>(dir_ / "cache");
    config.exporter = exporter_;
    auto core = AppCore::create(std::move(config), emitter_);
    ASSERT_TRUE(core) << core.error().text();
    core_ = *core;
  }
  std::int64_t finished(const std::string& path) {
    auto id = **core_->db().insert(path, path, path, 1);
    EXPECT_TRUE(core_->db().finish(id, "b3" + path, Value()));
    return id;
  }
  db::JobRow row(std::int64_t id) { return **core_->db().get(id); }
  std::vector<Event> done_events() { return emitter_->named("export://done"); }
  bool done_count(std::size_t n) {
    return eventually([&] { return done_events().size() >= n; });
  }
  std::filesystem::path out() const { return dir_ / "out"; }

  // State the driver shares with a test lives here, so that it outlives a
  // test body that stops early while a render worker still runs.
  std::atomic<int> calls_ = 0, active_ = 0, peak_ = 0;
  std::atomic<bool> release_ = false, first_running_ = false;
  std::string render_thread_;

  TempDir dir_;
  std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
  std::shared_ptr<StandInExporter> exporter_ = std::make_shared<StandInExporter>();
  std::shared_ptr<AppCore> core_;
};

TEST_F(Exports, AnExportStoresItsOutcomesAndReportsProgress) {
  exporter_->body = [this](const ExportTask& task, const CancelToken&,
                           const ExportProgress& progress) {
    render_thread_ = thread_name();
    progress(task.kinds[1], 0.5f);     // second of three kinds, half done
    progress(ExportKind::Otio, 1.0f);  // not asked for: counts as the first
    std::vector<Value> outcomes;
    for (auto k : task.kinds) outcomes.push_back(ok_outcome(vx_core::record::name_of(k), "/out/x"));
    return outcomes;
  };
  auto id = finished("/a.mov");
  core_->start_workers();
  auto started = core_->export_jobs({id}, {ExportKind::Social, ExportKind::Edl, ExportKind::Fcpxml},
                                    out(), "  Intro  ");
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ(*started, std::vector<std::int64_t>{id});
  ASSERT_TRUE(done_count(1));

  auto r = row(id);
  EXPECT_EQ(r.state, "done");
  ASSERT_TRUE(r.exports);
  EXPECT_EQ(*r.exports->find("dest"), Value(out().string()));
  EXPECT_EQ(r.exports->find("outcomes")->as_array().size(), 3u);
  EXPECT_EQ(*done_events()[0].payload.find("ok"), Value(true));

  EXPECT_TRUE(render_thread_.starts_with("vantrel-render-")) << render_thread_;
  auto progress = emitter_->named("export://progress");
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(*progress[0].payload.find("kind"), Value("edl"));
  EXPECT_EQ(*progress[0].payload.find("pct"), Value(0.5));
  EXPECT_DOUBLE_EQ(progress[0].payload.find("total_pct")->as_float(), 0.5);
  EXPECT_DOUBLE_EQ(progress[1].payload.find("total_pct")->as_float(), 1.0 / 3.0);
}

TEST_F(Exports, FailedOutcomesAndInternalErrorsReturnTheJobToReview) {
  exporter_->body = [this](const ExportTask&, const CancelToken&,
                           const ExportProgress&) -> std::expected<std::vector<Value>, AppError> {
    int call = ++calls_;
    if (call == 1) {
      Value bad = ok_outcome("edl", "");
      bad.as_object()["ok"] = Value(false);
      return std::vector<Value>{ok_outcome("social", "/out/s.mp4"), bad};
    }
    if (call == 2) throw std::runtime_error("boom");
    return std::vector<Value>{};
  };
  auto a = finished("/a.mov"), b = finished("/b.mov"), c = finished("/c.mov");
  core_->start_workers();
  for (auto id : {a, b, c}) {
    ASSERT_TRUE(core_->export_jobs({id}, {ExportKind::Social}, out(), std::nullopt));
    ASSERT_TRUE(done_count(static_cast<std::size_t>(id)));
  }
  EXPECT_EQ(row(a).state, "ready_for_review");
  EXPECT_EQ(row(a).exports->find("outcomes")->as_array().size(), 2u);

  EXPECT_EQ(row(b).state, "ready_for_review");
  auto failed = row(b);
  const auto& outcome = failed.exports->find("outcomes")->as_array().at(0);
  EXPECT_EQ(*outcome.find("message"),
            Value("The export stopped on an internal error (boom). Nothing was written; try "
                  "again, and if it happens again, tell us."));
  // The same worker took the next task; no outcomes at all counts as done.
  EXPECT_EQ(row(c).state, "done");
  EXPECT_EQ(*done_events()[2].payload.find("ok"), Value(true));
}

TEST_F(Exports, AnExportStillWaitingCanBeCancelled) {
  exporter_->body = [this](const ExportTask&, const CancelToken&, const ExportProgress&) {
    first_running_ = true;
    while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::vector<Value>{ok_outcome("social", "/out/s.mp4")};
  };
  auto a = finished("/a.mov"), b = finished("/b.mov");
  core_->start_workers();
  ASSERT_TRUE(core_->export_jobs({a}, {ExportKind::Social}, out(), std::nullopt));
  ASSERT_TRUE(eventually([&] { return first_running_.load(); }));
  ASSERT_TRUE(core_->export_jobs({b}, {ExportKind::Social}, out(), std::nullopt));
  // b waits for the render lock that a holds; cancelling it now must stick.
  ASSERT_TRUE(core_->cancel_job(b));
  release_ = true;
  ASSERT_TRUE(done_count(2));
  ASSERT_TRUE(eventually([&] { return row(b).state == "ready_for_review"; }));
  EXPECT_EQ(exporter_->runs, 1);
  EXPECT_EQ(row(a).state, "done");
  auto cancelled = row(b);
  EXPECT_EQ(*cancelled.exports->find("outcomes")->as_array().at(0).find("message"),
            Value("The export was canceled before it started."));
}

TEST_F(Exports, ClipExportsRunSideBySide) {
  exporter_->body = [this](const ExportTask&, const CancelToken&, const ExportProgress&) {
    int now = ++active_;
    peak_ = std::max(peak_.load(), now);
    // Each waits (a bounded time) for the others to be running too; a loaded
    // machine may take seconds to start the last worker.
    eventually([&] { return peak_.load() >= 3; }, std::chrono::seconds(60));
    --active_;
    return std::vector<Value>{};
  };
  auto long_id = finished("/long.mov");
  std::vector<std::int64_t> clips;
  for (int i = 0; i < 3; ++i) {
    auto id = *core_->db().insert_clip("/long.mov", "clip", 1, long_id, i, i, i + 1);
    ASSERT_TRUE(core_->db().finish(id, "b3c" + std::to_string(i), Value()));
    clips.push_back(id);
  }
  core_->start_workers();
  ASSERT_TRUE(core_->export_jobs(clips, {ExportKind::Social}, out(), std::nullopt));
  ASSERT_TRUE(done_count(3));
  EXPECT_EQ(peak_, 3);
}

TEST_F(Exports, TheCommandRefusesBadRequests) {
  auto a = finished("/a.mov");
  auto b = finished("/b.mov");
  auto not_ready = **core_->db().insert("/q.mov", "/q.mov", "q", 1);
  ASSERT_TRUE(core_->db().fail(not_ready, "probing", "not media"));  // not ready to export
  struct Case {
    std::vector<std::int64_t> ids;
    std::vector<ExportKind> kinds;
    std::filesystem::path dest;
    std::optional<std::string_view> name;
    std::map<std::int64_t, std::vector<std::string>> without;
    std::string message;
  } cases[] = {
      {{a}, {ExportKind::Social}, out(), {}, {}, "exports are not running"},
      {{a},
       {ExportKind::Social},
       out(),
       {},
       {{a, {"logo"}}},
       "an export can't be made without \"logo\" (only [\"explainer\", \"reel\", \"motion\", "
       "\"music\"])"},
      {{a},
       {ExportKind::Social},
       out(),
       {},
       {{a, {"music", "lo\"go\n"}}},
       "an export can't be made without \"lo\\\"go\\n\" (only [\"explainer\", \"reel\", "
       "\"motion\", \"music\"])"},
      {{a}, {}, out(), {}, {}, "choose at least one export format"},
      {{a, b},
       {ExportKind::Social},
       out(),
       "Intro",
       {},
       "an export name is for one clip; several clips are named by the template"},
      {{a},
       {ExportKind::Social},
       dir_ / "cache" / "exports",
       {},
       {},
       "Choose an export folder outside Vantrel's cache."},
  };
  for (const auto& c : cases) {
    auto r = core_->export_jobs(c.ids, c.kinds, c.dest, c.name, c.without);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().text(), c.message);
  }
  EXPECT_EQ(row(a).state, "ready_for_review");

  exporter_->body = [](const ExportTask&, const CancelToken&, const ExportProgress&) {
    return std::vector<Value>{};
  };
  core_->start_workers();
  auto none = core_->export_jobs({not_ready}, {ExportKind::Social}, out(), std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "no ready files to export");
  // A blank name is no name: both jobs go, named by the template.
  auto both = core_->export_jobs({a, not_ready, b}, {ExportKind::Social}, out(), "  ");
  ASSERT_TRUE(both);
  EXPECT_EQ(*both, (std::vector<std::int64_t>{a, b}));
  ASSERT_TRUE(done_count(2));
}

}  // namespace export_test
