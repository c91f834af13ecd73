// The layers drawn for other editors' timelines: text boxes, placed photos
// and captions drawn by the real ffmpeg into transparent videos of the
// edit's length, the notes for what they cannot carry, and an export whose
// FCPXML and OTIO documents stack those videos above the main clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "analysed_job.hpp"
#include "decoded_pixel.hpp"
#include "nle_support.hpp"
#include "support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_export/export_capcut.hpp"
#include "vx_export/export_editor_inputs.hpp"
#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_export/export_inputs.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_layers/layer_pictures.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_pipeline/photos.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_media/probe.hpp"

namespace export_editor_layers_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace ly = vx_render::layers;
namespace sc = vx_media::sidecar;
using ex::EditorLayer;
using ex::ExportKind;

// A picture of one colour, made by ffmpeg.
void picture(const sc::Sidecar& tools, const fs::path& path, const std::string& colour,
             const std::string& size = "64x48") {
  fs::create_directories(path.parent_path());
  sc::RunOptions options;
  options.stage = "making a picture";
  auto made = tools.run(sc::Tool::Ffmpeg,
                        {"-v", "error", "-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size,
                         "-frames:v", "1", path.string()},
                        options);
  ASSERT_TRUE(made) << made.error().message();
}

// A drawn layer: ProRes with alpha over the edit's whole length.
void expect_layer_video(const sc::Sidecar& tools, const fs::path& file, double seconds) {
  auto media = vx_media::probe::probe(tools, file, nullptr);
  ASSERT_TRUE(media) << file << ": " << media.error().message();
  ASSERT_TRUE(media->video) << file;
  EXPECT_EQ(media->video->codec, "prores") << file;
  EXPECT_TRUE(media->video->pix_fmt && media->video->pix_fmt->starts_with("yuva")) << file;
  ASSERT_TRUE(media->duration_pts) << file;
  EXPECT_NEAR(static_cast<double>(*media->duration_pts) / 1e6, seconds, 0.05) << file;
}

// The alpha of the 2 × 2 square at (x, y) of the frame shown at `seconds`.
int alpha_at(const sc::Sidecar& tools, const fs::path& file, double seconds, int x, int y) {
  const auto b = decoded_pixel::patch(tools, file, seconds, x, y, 2, 2, "rgba", 16);
  return b.empty() ? -1 : static_cast<unsigned char>(b[3]);
}

// An item in the middle of a 180 × 320 frame from the start until `end_s`.
ly::Item centred(ly::ItemSource source, double end_s, double w, double h) {
  ly::Item item;
  item.source = std::move(source);
  item.end_s = end_s;
  item.x = 90;
  item.y = 160;
  item.w = w;
  item.h = h;
  return item;
}

// Two seconds of a 1920 × 1080 source at 25 fps, cut to a 180 × 320 frame.
struct EditorLayersDrawn : support::TempDir {
  void SetUp() override {
    support::TempDir::SetUp();
    source = nle_support::source(nle_support::rat(25, 1), 50);
    plan = nle_support::plan_over(source, {{0, 50}});
    plan.keeps.front().a_out.value = 96000;
    request.width = 180;
    request.height = 320;
    folder = dir_ / "work";
  }

  // A text box of the given colour in the middle of the frame, over the
  // whole edit, with a frosted-glass card.
  ly::Item text_box(const std::string& name, const std::string& colour) {
    const fs::path png = dir_ / (name + ".png");
    picture(tools, png, colour);
    return centred(ly::DrawnSource{false, 0, ly::Glass{png, "#ffffff", 8, 0.5}, png}, 2, 64, 48);
  }

  std::vector<EditorLayer> draw(const ly::Layers* groups, std::vector<std::string>& messages,
                                const vx_core::schema::media::MediaInfo* media = nullptr) {
    ex::EditorLayerSources sources;
    sources.source = media;
    sources.layers = groups;
    return ex::editor_layers(tools, plan, request, sources, folder, nullptr, messages);
  }

  // The timelines of the edit, written into "out".
  ex::TimelineJob timeline_job() {
    ex::TimelineJob timeline;
    timeline.plan = plan;
    timeline.media = source;
    timeline.naming = {std::string("Talk"), std::nullopt, "{title}", ""};
    timeline.folder = dir_ / "out";
    fs::create_directories(timeline.folder);
    return timeline;
  }

  sc::Sidecar tools = support::media_tools();
  vx_core::schema::media::MediaInfo source;
  vx_core::schema::plan::EditPlan plan;
  ex::ExportRequest request;
  fs::path folder;
};

TEST_F(EditorLayersDrawn, NothingToDrawGivesNoLayerAndNoNote) {
  std::vector<std::string> messages;
  ly::Layers empty;
  EXPECT_TRUE(draw(&empty, messages, &source).empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(EditorLayersDrawn, TextBoxesUnderAndOverTheCaptionsWithFrostedGlassAddTheNoteOnce) {
  ly::Layers groups;
  groups.under_captions = {text_box("under", "red")};
  groups.top = {text_box("over", "blue"), text_box("over2", "green")};
  std::vector<std::string> messages;
  const auto layers = draw(&groups, messages);
  EXPECT_EQ(layers, (std::vector<EditorLayer>{
                        {folder / "editor_text_under.mov", "Text", 12000, false},
                        {folder / "editor_text_over.mov", "Text over captions", 15001, false}}));
  EXPECT_EQ(messages, std::vector<std::string>{std::string(ex::kFrostedGlassNote)});
  for (const auto& layer : layers) expect_layer_video(tools, layer.path, 2.0);
  // The box is drawn, its surroundings stay transparent.
  EXPECT_GT(alpha_at(tools, folder / "editor_text_under.mov", 1.0, 90, 160), 200);
  EXPECT_LT(alpha_at(tools, folder / "editor_text_under.mov", 1.0, 4, 4), 20);
}

TEST_F(EditorLayersDrawn, AFailingLayerGivesItsMessageAndLeavesTheOthers) {
  ly::Layers groups;
  groups.under_captions = {text_box("under", "red")};
  auto missing = text_box("over", "blue");
  std::get<ly::DrawnSource>(missing.source).path = dir_ / "never drawn.png";
  groups.top = {missing};
  std::vector<std::string> messages;
  const auto layers = draw(&groups, messages);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers.front().label, "Text");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], ex::kFrostedGlassNote);
  EXPECT_TRUE(
      messages[1].starts_with("The text boxes couldn't be drawn for the editor ([rendering]"))
      << messages[1];
  EXPECT_TRUE(messages[1].ends_with("), so they aren't in it.")) << messages[1];
  EXPECT_FALSE(fs::exists(folder / "editor_text_over.mov"));
}

TEST_F(EditorLayersDrawn, APlacedPhotoStandsOnTheBlackPictureWhichASecondExportReuses) {
  const fs::path photo = dir_ / "photo.png";
  picture(tools, photo, "red");
  vx_core::schema::plan::StillPicture still;
  still.v_in_pts = nle_support::pts_of(source, 10);
  still.v_out_pts = nle_support::pts_of(source, 30);
  still.image = photo.string();
  still.cx = 960;
  still.cy = 540;
  still.w = 400;
  still.h = 300;
  plan.stills = {still};

  std::vector<std::string> messages;
  auto layers = draw(nullptr, messages, &source);
  ASSERT_EQ(layers, (std::vector<EditorLayer>{{folder / "editor_photos.mov", "Photos", 11000}}))
      << (messages.empty() ? "" : messages.front());
  EXPECT_TRUE(messages.empty());
  expect_layer_video(tools, layers.front().path, 2.0);
  // During the photo the frame is covered; before it nothing is drawn.
  EXPECT_GT(alpha_at(tools, layers.front().path, 0.8, 4, 4), 200);
  EXPECT_LT(alpha_at(tools, layers.front().path, 0.2, 4, 4), 20);

  // The black picture is made once: a second export draws on what is there.
  const fs::path black = folder / ex::kEditorPhotosBlack;
  ASSERT_TRUE(fs::exists(black));
  picture(tools, dir_ / "white.png", "white", "16x16");
  fs::rename(dir_ / "white.png", black);
  const std::string kept = support::read(black);
  layers = draw(nullptr, messages, &source);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(support::read(black), kept);
  EXPECT_GT(decoded_pixel::at(tools, layers.front().path, 0.8, 4, 4)[0], 200)
      << "the photo stands on the picture that was already there";
}

TEST(EditorLayerOrder, MergedClipsGoUnderTheFirstLayerAboveThem) {
  const EditorLayer merged{"editor_merged.mov", "Merged clips", ex::kMergedClipsOrder};
  const EditorLayer photos{"p.mov", "Photos", 11000};
  const EditorLayer text{"t.mov", "Text", 12000};
  const EditorLayer captions{"c.mov", "Captions", 15000, true};
  struct Case {
    std::vector<EditorLayer> before;
    std::vector<EditorLayer> after;
  };
  for (const auto& c : std::vector<Case>{
           {{}, {merged}},
           {{photos}, {photos, merged}},
           {{photos, text, captions}, {photos, merged, text, captions}},
           {{captions}, {merged, captions}},
       }) {
    auto layers = c.before;
    ex::insert_merged_layer(layers, merged);
    EXPECT_EQ(layers, c.after);
  }
}

TEST(EditorLayerWarnings, EachKindIsToldWhatItCannotCarry) {
  ex::EditorPictures pictures;
  pictures.layers = {{"c.mov", "Captions", 15000, true}};
  pictures.warnings = {"drawing note"};
  const std::string captions =
      "The captions are the picture track \"Captions\" over the video, exactly as in the MP4 (the "
      ".srt beside the export has their text).";
  const std::string place =
      "OTIO has no standard transform: the captions and text pictures' place on the source's "
      "frame is in their clips' metadata (morvane.place).";
  EXPECT_EQ(ex::editor_layer_warnings(ExportKind::Fcpxml, pictures),
            (std::vector<std::string>{"drawing note", captions}));
  EXPECT_EQ(ex::editor_layer_warnings(ExportKind::Otio, pictures),
            (std::vector<std::string>{"drawing note", captions}));
  EXPECT_EQ(ex::editor_layer_warnings(ExportKind::Edl, pictures),
            (std::vector<std::string>{"An EDL has one track: the captions and text boxes aren't in "
                                      "it (use Final Cut, Premiere, Resolve or OTIO)."}));
  pictures.frame.x = -0.25;
  EXPECT_EQ(ex::editor_layer_warnings(ExportKind::Otio, pictures),
            (std::vector<std::string>{"drawing note", captions, place}));
  pictures.layers.clear();
  EXPECT_TRUE(ex::editor_layer_warnings(ExportKind::Edl, pictures).empty());
}

// One drawing serves the draft and the timelines: the draft takes each layer
// as a track filling its canvas, the timelines a copy in the pictures folder.
TEST_F(EditorLayersDrawn, TheDraftAndTheTimelinesShareOneDrawing) {
  const fs::path file = dir_ / "editor_captions.mov";
  support::write(file, "layer");
  ex::EditorPictures pictures;
  pictures.layers = {{file, "Captions", 15000, true}};
  pictures.warnings = {"drawing note"};
  pictures.width = 180;
  pictures.height = 320;
  pictures.captions_wanted = true;
  int calls = 0;
  ex::TimelineJob timeline = timeline_job();
  timeline.editor_slot = std::make_shared<ex::EditorLayersSlot>();
  timeline.editor_slot->draw = [&] {
    ++calls;
    return pictures;
  };

  ex::CapcutRequest draft;
  EXPECT_EQ(ex::draft_editor_layers(draft, timeline, 2'000'000), std::nullopt);
  EXPECT_FALSE(draft.captions_picture_failed);
  EXPECT_TRUE(draft.draft.captions_picture);
  EXPECT_EQ(draft.editor_warnings, pictures.warnings);
  ASSERT_EQ(draft.draft.overlays.size(), 1u);
  const auto& track = draft.draft.overlays.front();
  EXPECT_EQ(track.path, file);
  EXPECT_EQ(track.label, "Captions");
  EXPECT_FALSE(track.keys);
  EXPECT_EQ(track.length, 2'000'000);
  EXPECT_EQ(track.render_index, 15000u);
  EXPECT_EQ(std::tuple(track.width, track.height, track.scale), std::tuple(180u, 320u, 1.0));

  ex::place_editor_pictures(timeline, std::array{ExportKind::Fcpxml});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timeline.companion_failure, std::nullopt);
  ASSERT_EQ(timeline.overlays.size(), 1u);
  const auto& layer = timeline.overlays.front();
  EXPECT_EQ(layer.name, "Captions");
  EXPECT_EQ(fs::path(layer.path).filename(), "Captions.mov");
  EXPECT_EQ(support::read(layer.path), "layer");
  EXPECT_EQ(layer.frames, 50);
  EXPECT_EQ(std::tuple(layer.width, layer.height), std::tuple(180u, 320u));
}

// Layers that could not be copied beside the export fail the timelines that
// would point at them; an EDL, which takes none, is still written.
TEST_F(EditorLayersDrawn, APicturesFailureFailsOnlyTheTimelinesThatTakeLayers) {
  ex::TimelineJob timeline = timeline_job();
  timeline.companion_failure = "copying the Captions picture: No space left on device";
  for (auto kind : {ExportKind::Fcpxml, ExportKind::Otio, ExportKind::PremiereXml}) {
    const auto failed = ex::write_timeline(kind, timeline);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, *timeline.companion_failure);
    EXPECT_FALSE(failed.path);
  }
  const auto edl = ex::write_timeline(ExportKind::Edl, timeline);
  EXPECT_TRUE(edl.ok && edl.path) << edl.message;
  EXPECT_EQ(std::distance(fs::directory_iterator(timeline.folder), fs::directory_iterator()), 1);
}

// Captions the editors were promised but that could not be drawn stop the
// draft, whose captions would not match the video.
TEST_F(EditorLayersDrawn, MissingCaptionsStopTheDraft) {
  ex::TimelineJob timeline;
  timeline.editor_slot = std::make_shared<ex::EditorLayersSlot>();
  timeline.editor_slot->draw = [] {
    ex::EditorPictures pictures;
    pictures.captions_wanted = true;
    pictures.warnings = {"The captions picture couldn't be drawn (x)."};
    return pictures;
  };
  ex::CapcutRequest draft;
  EXPECT_EQ(ex::draft_editor_layers(draft, timeline, 1), std::nullopt);
  EXPECT_TRUE(draft.captions_picture_failed);
  EXPECT_FALSE(draft.draft.captions_picture);
  EXPECT_TRUE(draft.draft.overlays.empty());
}

// A reviewed job with a placed photo, a text box and captions exported as
// FCPXML and OTIO.
struct EditorTimelines : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(tools);
    const fs::path own = job.dir / "talk.mp4";
    fs::copy_file(job.analysis.media.path, own);
    job.analysis.media.path = own;
    ASSERT_TRUE(vx_jobs::retake::retake_stage_with(job.analysis, job.profile, job.transcript, {}));
    request.title = "Layered";
    request.folder = job.dir / "exports";
    request.width = 180;
    request.height = 320;
    request.caption_style = "default";
    request.kinds = {ExportKind::Fcpxml, ExportKind::Otio};
  }

  // The job becomes a project whose part [from, to) is a red photo placed
  // in the frame's middle, with a text box over the whole edit.
  void layered(std::int64_t from, std::int64_t to, std::int64_t len) {
    namespace photos = vx_jobs::photos;
    const std::uint32_t rate = job.analysis.track.source_rate.get();
    const std::string key(64, 'a');
    const vx_jobs::cache::JobDir source(job.dir.path(), key);
    const fs::path still_video = job.dir / "photo" / "still.mov";
    const fs::path original = job.dir / "red.png";
    picture(*tools, original, "red");
    photos::Still still = *photos::new_still(original, still_video, {160, 90, {25, 1}, rate, 1});
    picture(*tools, still.image, "red");
    still.prepared = photos::Prepared{64, 48, false, 1, "", "ffmpeg"};
    ASSERT_TRUE(photos::save(still_video, still));
    vx_core::schema::media::MediaInfo media = job.analysis.media;
    media.path = still_video;
    ASSERT_TRUE(vx_core::files::save_json(source.media_json(), media));
    vx_jobs::combine::Manifest manifest;
    manifest.name = "Project";
    manifest.parts = {{key, {from, to}, 0, rate, 0}};
    ASSERT_TRUE(vx_jobs::combine::save(job.analysis.media.path, manifest));

    namespace lay = vx_jobs::layers;
    lay::Layers doc;
    vx_jobs::transform::Place place;
    place.x = 0.5;
    place.y = 0.5;
    place.w = 0.5;
    doc.places[photos::element(0)] = place;
    lay::Item text;
    text.id = 7;
    text.kind = lay::ItemKind::Text;
    text.linked = false;
    text.at = 0;
    text.len = len;
    text.text = lay::Text{"Hello", "", "#ffffff"};
    text.transform = {0.5, 0.2, 0.3, 0.1, 0, 1, std::nullopt};
    picture(*tools, lay::png_path(job.analysis, lay::png_key(text)), "yellow");
    doc.layers = {lay::Layer{1, lay::Kind::User, "Text", false, false, false, {text}}};
    ASSERT_TRUE(lay::save(job.analysis.dir.user_stage("review"), doc));
  }

  analysed_job::Job job{analysed_job::tiny_video()};
  ex::ExportRequest request;
  std::expected<sc::Sidecar, vx_media::MediaError> tools = sc::Sidecar::locate();
};

TEST_F(EditorTimelines, TimelinesStackTheDrawnLayersAboveTheMainClips) {
  auto unplaced = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(unplaced) << unplaced.error().message();
  ASSERT_FALSE(unplaced->plan.keeps.empty());
  const auto& keep = unplaced->plan.keeps.front();
  const std::int64_t quarter = (keep.a_out.value - keep.a_in.value) / 4;
  layered(keep.a_in.value + quarter, keep.a_out.value - quarter, unplaced->plan.output_len());
  auto planned = vx_jobs::plan::plan_job(job.analysis, job.profile, 120);
  ASSERT_TRUE(planned) << planned.error().message();
  const auto plan = std::move(planned->plan);
  ASSERT_EQ(plan.stills.size(), 1u);
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());

  ex::ExportSteps steps;
  ex::editor_steps(steps, *tools, job.analysis, plan, request, {}, nullptr);
  const auto outcomes = ex::export_job(*tools, job.analysis, plan, request, job.profile,
                                       job.dir / "jobs", nullptr, {}, std::move(steps));
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& o : outcomes) ASSERT_TRUE(o.ok && o.path) << o.message;
  const std::string captions_note =
      "The captions are the picture track \"Captions\" over the video, exactly as in the MP4 (the "
      ".srt beside the export has their text).";
  for (const auto& o : outcomes)
    EXPECT_EQ(std::count(o.warnings.begin(), o.warnings.end(), captions_note), 1)
        << static_cast<int>(o.kind);

  // The pictures folder holds each layer under its name, drawn with alpha
  // over the edit's length.
  // A text box on a row of its own stands over the captions.
  const std::vector<std::string> names{"Photos", "Captions", "Text over captions"};
  const fs::path fcpxml = *outcomes[0].path;
  nle_support::XmlDoc doc(support::read(fcpxml));
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.all("//asset[starts-with(@id,'rO')]/@name"), names);
  const auto sources = doc.all("//asset[starts-with(@id,'rO')]/media-rep/@src");
  ASSERT_EQ(sources.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string path = sources[i].substr(std::string("file://").size());
    for (auto at = path.find("%20"); at != std::string::npos; at = path.find("%20"))
      path.replace(at, 3, " ");
    const fs::path file(path);
    EXPECT_EQ(file.filename(), names[i] + ".mov");
    EXPECT_EQ(file.parent_path().parent_path(), request.folder) << file;
    expect_layer_video(*tools, file, seconds);
  }
  // Lane by lane above the main clips, in stacking order.
  EXPECT_EQ(doc.all("(//spine/asset-clip)[1]/asset-clip/@lane"),
            (std::vector<std::string>{"1", "2", "3"}));

  auto otio = vx_core::json::parse(support::read(*outcomes[1].path));
  ASSERT_TRUE(otio);
  std::vector<std::string> tracks;
  for (const auto& t : otio->as_object().at("tracks").as_object().at("children").as_array())
    tracks.push_back(t.as_object().at("name").as_string());
  ASSERT_GE(tracks.size(), 4u);
  EXPECT_EQ(tracks[0], "V1");
  EXPECT_EQ(std::vector<std::string>(tracks.begin() + 1, tracks.begin() + 4), names);
}

// The merged clips' pictures drawn as one layer with the notes about merged
// clips and transitions; a picture that cannot be drawn stops the editors.
TEST_F(EditorTimelines, MergedClipsGoInAsOneLayerAndTransitionsAreNoted) {
  const auto plan = job.reviewed_plan();
  const double seconds =
      static_cast<double>(plan.output_len()) / static_cast<double>(plan.source_rate.get());
  const fs::path merged = job.analysis.dir.path() / "merged";
  picture(*tools, merged / "clip.png", "green", "180x320");
  auto doc = std::make_shared<vx_jobs::layers::Layers>();
  doc->item_transitions.resize(2);
  auto drawn = [&](const fs::path& file) -> ex::MakeLayers {
    return [file]() -> std::expected<std::optional<ex::DrawnLayers>, std::string> {
      ex::DrawnLayers d;
      d.layers.top = {centred(ly::ImageSource{std::nullopt, file}, 1, 180, 320)};
      d.merged = true;
      return d;
    };
  };
  const fs::path work = job.dir / "work";
  auto pictures =
      ex::editor_drawing(*tools, job.analysis, plan, request, drawn(merged / "clip.png"),
                         std::nullopt, doc, work, nullptr)();
  EXPECT_EQ(pictures.failure, std::nullopt);
  EXPECT_EQ(pictures.layers,
            (std::vector<EditorLayer>{{work / "editor_merged.mov", "Merged clips", 11500}}));
  EXPECT_EQ(pictures.warnings,
            (std::vector<std::string>{
                "1 merged clip went in as one picture (the track \"Merged clips\"): the editor "
                "can't keep a clip merged. Unmerge in the app to edit what's inside there.",
                "2 transitions between layer items are in the video exports only: the editor "
                "timeline has the items as they are, without them."}));
  expect_layer_video(*tools, work / "editor_merged.mov", seconds);

  pictures = ex::editor_drawing(*tools, job.analysis, plan, request, drawn(merged / "gone.png"),
                                std::nullopt, doc, work, nullptr)();
  ASSERT_TRUE(pictures.failure);
  EXPECT_TRUE(pictures.failure->starts_with("The merged clips couldn't be drawn for the editor: "))
      << *pictures.failure;
}

}  // namespace export_editor_layers_test
