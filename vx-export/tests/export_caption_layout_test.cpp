// What the preset caption layout of an export is told: the words a look
// shows itself (their captions stay quiet), the zoom jumps (no caption line
// is shown across one), and the caption options reaching the player's
// caption frames.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "analysed_job.hpp"
#include "support.hpp"
#include "vx_captions/caption_preset_layout.hpp"
#include "vx_export/export_caption_layout.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_export/export_frames.hpp"
#include "vx_export/export_job.hpp"
#include "vx_looks/looks_export.hpp"
#include "vx_export/motion_export.hpp"

namespace export_caption_layout_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace cp = vx_jobs::caption_presets;
namespace lk = vx_jobs::looks;
namespace m = vx_jobs::motion;
namespace capcut = vx_jobs::capcut;
namespace sc = vx_media::sidecar;
using vx_core::schema::plan::EditPlan;

constexpr std::uint32_t kRate = 48000;

TEST(LookQuiet, TheWordsALookShowsComeInTheirOrder) {
  lk::Timeline t;
  EXPECT_TRUE(t.quiet().empty());
  t.behind = {{"HI", 7, 0, 10}};
  t.blurs = {{20, 30, 8, "word", "lead", {9, 10}}};
  t.titles = {{40, 50, {{"A", 11, 40}, {"B", 12, 45}}}};
  t.hook_title = lk::HookTitle{60, 70, "hook", {13}};
  t.keys = {{80, 90, 14, "key", "stat", {14, 15}}, {95, 99, 16, "", "sticker", {}}};
  t.cards = {{100, 110}};
  const std::vector<lk::Quiet> want = {{0, 10, 7},   {20, 30, 8},  {20, 30, 9},
                                       {20, 30, 10}, {40, 50, 11}, {40, 50, 12},
                                       {60, 70, 13}, {80, 90, 14}, {80, 90, 15}};
  EXPECT_EQ(t.quiet(), want);
}

// The sample sentence of a look as its cue words, half a second each.
std::vector<vx_jobs::captions::Caption> sentence() {
  return cp::sample_caption_list(vx_jobs::captions::style("dynamic_minimal"), kRate / 2);
}

std::vector<std::uint64_t> laid_cues(const cp::CaptionLayout& layout) {
  std::vector<std::uint64_t> out;
  for (const auto& g : layout.groups)
    for (const auto& w : g.words) out.push_back(w.cue);
  return out;
}

// The script's event lines that show a word, in any case, not as the start
// of a longer number ("word1" is not in "word12").
std::size_t events_showing(const std::string& script, const std::string& word) {
  const auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string w = lower(word);
  std::size_t n = 0;
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find('\n', at);
    if (end == std::string::npos) end = script.size();
    const std::string line = lower(std::string_view(script).substr(at, end - at));
    for (std::size_t p = line.find(w); line.starts_with("dialogue:") && p != std::string::npos;
         p = line.find(w, p + 1))
      if (p + w.size() == line.size() ||
          !std::isdigit(static_cast<unsigned char>(line[p + w.size()]))) {
        ++n;
        break;
      }
    at = end + 1;
  }
  return n;
}

TEST(CaptionLayoutInputs, ALooksQuietWordsAreNotCaptionedWhileItShowsThem) {
  const auto cues = sentence();
  ASSERT_GE(cues.size(), 6u);
  // A title kept in milliseconds over the fifth word, and a stacked look's
  // key over the second word but after it was said.
  lk::Export look;
  look.timeline.rate = 1000;
  const auto ms = [](std::int64_t samples) { return samples * 1000 / kRate; };
  look.timeline.titles = {{ms(cues[4].start), ms(cues[4].end), {{"x", cues[4].word, 0}}}};
  lk::Export stacked;
  stacked.timeline.rate = kRate;
  stacked.timeline.keys = {{cues[2].start, cues[3].end, 0, "", "stat", {cues[1].word}}};
  look.stack.push_back(stacked);

  const auto hidden = ex::quiet_ranges(look, kRate);
  ASSERT_EQ(hidden.size(), 2u);
  EXPECT_EQ(hidden[0], (ex::HiddenRange{cues[4].start, cues[4].end, cues[4].word}));

  cp::Opts opts;
  opts.hidden = hidden;
  const auto laid = cp::layout(cues, {}, "dynamic_minimal", opts, {}, kRate, true);
  ASSERT_TRUE(laid);
  std::vector<std::uint64_t> want;
  for (std::uint64_t k = 0; k < cues.size(); ++k)
    if (k != 4) want.push_back(k);
  EXPECT_EQ(laid_cues(*laid), want);
  // No event of the script shows the quiet word.
  const auto script = cp::ass(cues, *laid, kRate);
  ASSERT_TRUE(script);
  EXPECT_EQ(events_showing(*script, cues[4].text), 0u) << cues[4].text;
  EXPECT_GT(events_showing(*script, cues[5].text), 0u) << cues[5].text;
}

// One keep of `seconds` from the source's start, 30 fps in a 1/30 time base.
EditPlan plan_of(std::int64_t seconds) {
  EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(kRate);
  plan.fps = *vx_core::time::FrameRate::from_parts(30, 1);
  vx_core::schema::plan::Keep k;
  k.a_out.value = seconds * kRate;
  k.v_out_pts = seconds * 30;
  plan.keeps.push_back(k);
  return plan;
}

TEST(CaptionLayoutInputs, AZoomJumpSplitsACaptionLineAtTheJump) {
  const EditPlan plan = plan_of(5);
  m::Export zooms;
  std::vector<std::int64_t> pts;
  for (std::int64_t f = 0; f < 150; ++f) pts.push_back(f);
  // A jump in at 1 s, on the third half-second word's start, and an eased
  // return that jumps nowhere.
  m::Zoom z;
  z.key = "punch";
  z.start = kRate;
  z.end = 4 * kRate;
  z.amount_pct = 120;
  z.keys = {{kRate, 1, false, false}, {4 * kRate, 0, true, false}};
  zooms.zooms = {z};
  EXPECT_TRUE(ex::zoom_split_points(zooms, plan).empty());  // frames not known yet
  zooms.frames = m::out_frames(plan, pts, 1, 30);
  const auto splits = ex::zoom_split_points(zooms, plan);
  ASSERT_EQ(splits, std::vector<std::int64_t>{kRate});

  const auto cues = sentence();
  const auto straddles = [&](const cp::Group& g) {
    return cues[g.first].start < splits[0] && cues[g.last].start >= splits[0];
  };
  const auto plain = cp::layout(cues, {}, "dynamic_minimal", {}, {}, kRate, true);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(std::ranges::any_of(plain->groups, straddles));  // the case is real

  ex::ExportRequest request;
  request.motion = std::make_shared<const m::Export>(zooms);
  cp::Opts opts;
  ex::add_layout_inputs(opts, request, plan);
  EXPECT_EQ(opts.splits, splits);
  const auto split = cp::layout(cues, {}, "dynamic_minimal", opts, {}, kRate, true);
  ASSERT_TRUE(split);
  EXPECT_FALSE(std::ranges::any_of(split->groups, straddles));
  EXPECT_EQ(laid_cues(*split), laid_cues(*plain));  // every word still shown
  const auto at_jump = std::ranges::find_if(
      split->groups, [&](const cp::Group& g) { return cues[g.first].start >= splits[0]; });
  ASSERT_NE(at_jump, split->groups.end());
  EXPECT_EQ(cues[at_jump->first].start, kRate);  // the word the jump comes on
}

// The analysed job with its retakes found and its edit planned.
struct Reviewed : ::testing::Test {
  void SetUp() override {
    ASSERT_FALSE(plan.keeps.empty());
    ASSERT_TRUE(tools);
  }
  analysed_job::Job job{analysed_job::tiny_video()};
  EditPlan plan = job.reviewed_plan();
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

TEST_F(Reviewed, AnExportsLookKeepsItsWordsOutOfTheBurnedCaptions) {
  ex::ExportRequest request;
  request.caption_style = "dynamic_minimal";
  const fs::path work = job.dir / "work";
  const auto before = ex::export_captions(job.folder(), plan, request, work / "before");
  ASSERT_TRUE(before.burned);
  ASSERT_GE(before.list.size(), 2u);
  const auto& word = before.list[1];
  ASSERT_GT(events_showing(support::read(before.burned->ass), word.text), 0u) << word.text;

  // A title of the look shows the word over its whole time.
  lk::Export look;
  look.timeline.look = "glass_card";
  look.timeline.rate = plan.source_rate.get();
  look.timeline.titles = {{word.start, word.end, {{word.text, word.word, word.start}}}};
  look.back = job.dir / "back.mov";
  look.front = job.dir / "front.mov";
  request.look = std::make_shared<const lk::Export>(look);
  // Without its layer videos the look is left out, so it silences nothing.
  const auto missing = ex::export_captions(job.folder(), plan, request, work / "missing");
  ASSERT_TRUE(missing.burned);
  EXPECT_EQ(support::read(missing.burned->ass), support::read(before.burned->ass));

  support::write(look.back, "layer");
  support::write(look.front, "layer");
  const auto quiet = ex::export_captions(job.folder(), plan, request, work / "quiet");
  ASSERT_TRUE(quiet.burned);
  const std::string script = support::read(quiet.burned->ass);
  EXPECT_EQ(events_showing(script, word.text), 0u) << script;
  EXPECT_GT(events_showing(script, before.list[0].text), 0u);
}

// The rows of a decoded RGBA picture that hold drawn pixels: how many.
int drawn_rows(const std::string& rgba, int width) {
  int rows = 0;
  const int height = static_cast<int>(rgba.size()) / (width * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(rgba[static_cast<std::size_t>((y * width + x) * 4 + 3)]) >
          128) {
        ++rows;
        break;
      }
  return rows;
}

TEST_F(Reviewed, TheCaptionOptionsSizeReachesThePlayersCaptionFrames) {
  struct Case {
    double size;
    int rows = 0;
  };
  std::vector<Case> cases = {{1.0}, {2.0}};
  std::optional<std::uint64_t> frame;
  for (auto& c : cases) {
    ex::ExportRequest request;
    request.kinds = {ex::ExportKind::Social};
    request.folder = job.dir / "exports";
    request.width = 360;
    request.height = 640;
    request.caption_style = "default";
    request.caption_options = ex::CaptionOptions{};
    request.caption_options->size = c.size;
    request.frames_slot = std::make_shared<ex::FramesSlot>();
    request.frames_slot->picture_width = 360;
    request.frames_slot->mode = {vx_jobs::caption_frames::DrawMode::Kind::near, 0,
                                 std::chrono::minutes(2)};
    request.frames_slot->folder = job.dir / fmt::format("frames_{}", c.size);
    EXPECT_TRUE(ex::export_job(*tools, job.analysis, plan, request, job.profile, job.dir / "jobs",
                               nullptr, {})
                    .empty());
    auto stored = request.frames_slot->result();
    ASSERT_TRUE(stored && *stored && **stored);
    const auto& frames = ***stored;
    // The same frame of the output in each case: the first one the plain
    // size draws a caption on.
    if (!frame)
      for (const auto& run : frames.runs)
        if (run.file) {
          frame = run.from;
          break;
        }
    ASSERT_TRUE(frame);
    const auto run = std::ranges::find_if(
        frames.runs, [&](const auto& r) { return r.from <= *frame && *frame < r.to; });
    ASSERT_NE(run, frames.runs.end());
    ASSERT_TRUE(run->file);
    sc::RunOptions options;
    options.stage = "reading a caption picture";
    auto pixels = tools->run(sc::Tool::Ffmpeg,
                             {"-v", "error", "-i", (frames.folder / "pics" / *run->file).string(),
                              "-f", "rawvideo", "-pix_fmt", "rgba", "-"},
                             options);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->stdout_bytes.size(), std::size_t{frames.width} * frames.height * 4);
    c.rows = drawn_rows(pixels->stdout_bytes, static_cast<int>(frames.width));
    ASSERT_GT(c.rows, 0);
  }
  EXPECT_GT(cases[1].rows, cases[0].rows * 3 / 2);
}

// plutil and pgrep stand-ins: CapCut 8.3.1 installed and closed.
capcut::Probes capcut_probes(const fs::path& dir) {
  auto script = [&](const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    support::write(p, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all);
    return p;
  };
  capcut::Probes p;
  p.plutil = script("plutil", "printf '8.3.1'");
  p.pgrep = script("pgrep", "exit 1");
  return p;
}

TEST_F(Reviewed, ACapcutDraftCarriesTheCaptionsSizedAndNudged) {
  // HOME inside the test's folder, so that the draft's "Movies" is ours.
  const char* home = std::getenv("HOME");
  const std::string old_home = home ? home : "";
  ::setenv("HOME", job.dir.path().c_str(), 1);
  struct Restore {
    std::string home;
    ~Restore() { ::setenv("HOME", home.c_str(), 1); }
  } restore{old_home};

  ex::EditorPlaces places;
  places.capcut_app = job.dir / "CapCut.app";
  places.capcut_drafts = job.dir / "drafts";
  places.probes = capcut_probes(job.dir.path());
  fs::create_directories(*places.capcut_drafts);
  support::write(*places.capcut_drafts / "root_meta_info.json", R"({"all_draft_store":[]})");

  struct Seen {
    std::size_t segments = 0;
    double scale = 0;
    double y = 0;
  };
  auto draft = [&](std::string_view title, std::optional<ex::CaptionOptions> options) {
    ex::ExportRequest request;
    request.title = std::string(title);
    request.kinds = {ex::ExportKind::Capcut};
    request.folder = job.dir / "exports";
    request.caption_style = "tolvy";
    request.caption_options = options;
    ex::ExportSteps steps;
    ex::editor_steps(steps, *tools, job.analysis, plan, request, places, nullptr);
    auto made = steps.capcut();
    Seen seen;
    EXPECT_TRUE(made && made->ok && made->path) << (made ? made->message : made.error());
    if (!made || !made->path) return seen;
    const auto doc = nlohmann::json::parse(support::read(*made->path / "draft_info.json"));
    for (const auto& track : doc.at("tracks"))
      if (track.at("type") == "text" && track.value("name", "") == "Captions") {
        seen.segments = track.at("segments").size();
        if (seen.segments == 0) break;
        const auto& clip = track.at("segments").at(0).at("clip");
        seen.scale = clip.at("scale").at("x").get<double>();
        seen.y = clip.at("transform").at("y").get<double>();
      }
    return seen;
  };
  const Seen plain = draft("Plain", std::nullopt);
  ex::CaptionOptions options;
  options.size = 2.0;
  options.nudge = 0.05;
  const Seen sized = draft("Sized", options);
  ASSERT_GT(plain.segments, 0u);
  EXPECT_EQ(sized.segments, plain.segments);
  EXPECT_DOUBLE_EQ(plain.scale, vx_jobs::captions::style("tolvy").capcut_scale);
  EXPECT_DOUBLE_EQ(sized.scale, 2 * plain.scale);
  // CapCut's y runs up from the middle over half the frame: 5 % down is 0.1.
  EXPECT_NEAR(plain.y - sized.y, 0.1, 1e-9);
}

}  // namespace export_caption_layout_test
