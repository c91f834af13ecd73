#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"

namespace capcut_tracks_test {

namespace capcut = vx_jobs::capcut;
namespace fs = std::filesystem;
using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;

struct Draft {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  capcut::DraftIds ids{media, "tracks", plan};
  Value doc;
  // A 1080 × 1920 draft whose main track has segments of these (start, duration) µs.
  explicit Draft(std::vector<std::pair<std::int64_t, std::int64_t>> spans = {{0, 2'000'000}}) {
    capcut::DocumentInput in;
    in.canvas_width = 1080;
    in.canvas_height = 1920;
    in.duration_us = 2'000'000;
    for (auto [start, length] : spans)
      in.main_segments.push_back(capcut::segment_record("S", "M", 100, length, start, {}));
    doc = capcut::draft_document(std::move(in));
  }
  const Array& tracks() const { return doc.find("tracks")->as_array(); }
  const Value& main(std::size_t i) const { return tracks()[0].find("segments")->as_array()[i]; }
};

std::string compact(const Value& v) {
  return vx_core::json::write(v, vx_core::json::Layout::Compact);
}

std::vector<double> key_values(const Value& segment, std::size_t entry) {
  std::vector<double> out;
  for (const auto& k :
       segment.find("common_keyframes")->as_array()[entry].find("keyframe_list")->as_array())
    out.push_back(k.find("values")->as_array()[0].as_float());
  return out;
}

TEST(CapcutOverlays, PlacedAndUnplacedLayersGetTheirOwnTracks) {
  recs::TempDir dir;
  recs::write_file(dir.path() / "logo.png", "PNG");
  Draft d;
  capcut::Overlay placed;
  placed.path = dir.path() / "logo.png";
  placed.label = "Image: logo";
  placed.file_name = "item-7.png";
  placed.still = true;
  placed.start = 500'000;
  placed.duration = 1'000'000;
  placed.source_start = 99;
  placed.frame_width = 1080;
  placed.frame_height = 1920;
  placed.width = 200;
  placed.height = 100;
  placed.render_index = 15101;
  // Stretched at first (300 × 100 for a 2:1 picture), turned −90, too opaque.
  placed.keys = std::vector<capcut::OverlayKey>{{0, 540, 960, 300, 100, -90, 1.4},
                                                {2'000'000, 270, 480, 200, 100, 0, 0.5}};
  capcut::Overlay full = placed;
  full.label = "Image 2";
  full.keys = std::vector<capcut::OverlayKey>{};
  capcut::Overlay loose = placed;
  loose.label = "Graphic 3";
  loose.keys.reset();
  loose.length = 700;
  loose.scale = 0.5;
  loose.x = 0.25;
  loose.y = -0.5;
  auto done = capcut::overlay_tracks(d.doc, {placed, full, loose}, dir.path() / "Resources", d.ids);
  ASSERT_FALSE(done) << "no Resources folder yet";
  EXPECT_EQ(done.error().rfind("copying Image: logo into the draft: ", 0), 0u) << done.error();

  Draft again;
  fs::create_directories(dir.path() / "Resources");
  ASSERT_TRUE(capcut::overlay_tracks(again.doc, {placed, full, loose}, dir.path() / "Resources",
                                     again.ids));
  EXPECT_EQ(recs::read_file(dir.path() / "Resources" / "item-7.png"), "PNG");
  ASSERT_EQ(again.tracks().size(), 4u);
  const Value& first = again.tracks()[1];
  EXPECT_EQ(*first.find("name"), Value("Image: logo"));
  EXPECT_EQ(*first.find("flag"), Value(2));
  const Value& seg = first.find("segments")->as_array()[0];
  EXPECT_EQ(compact(*seg.find("source_timerange")), R"({"duration":1000000,"start":0})");
  EXPECT_EQ(*seg.find("render_index"), Value(15101u));
  EXPECT_EQ(*seg.find("volume"), Value(0.0));
  const Value& clip = *seg.find("clip");
  EXPECT_EQ(*clip.find("rotation"), Value(270.0));
  EXPECT_EQ(*clip.find("alpha"), Value(1.0));
  // CapCut fits the 200 × 100 picture to 1080 wide: 300 px shown is 300/1080.
  EXPECT_DOUBLE_EQ(clip.find("scale")->find("x")->as_float(), 300.0 / 1080);
  EXPECT_DOUBLE_EQ(clip.find("scale")->find("y")->as_float(), 100.0 / 540);
  EXPECT_EQ(compact(*clip.find("transform")), R"({"x":0.0,"y":-0.0})");
  EXPECT_EQ(*seg.find("uniform_scale")->find("on"), Value(false));
  const auto& keys = seg.find("common_keyframes")->as_array();
  std::vector<std::string> types;
  for (const auto& k : keys) types.push_back(k.find("property_type")->as_string());
  EXPECT_EQ(types,
            (std::vector<std::string>{"KFTypePositionX", "KFTypePositionY", "KFTypeScaleX",
                                      "KFTypeScaleY", "KFTypeRotation", "KFTypeGlobalAlpha"}));
  EXPECT_EQ(key_values(seg, 0), (std::vector<double>{0.0, -0.5}));
  EXPECT_EQ(key_values(seg, 1), (std::vector<double>{-0.0, 0.5}));
  EXPECT_EQ(key_values(seg, 5), (std::vector<double>{1.0, 0.5}));
  // A key past the overlay's end sits at its end.
  EXPECT_EQ(*keys[0].find("keyframe_list")->as_array()[1].find("time_offset"), Value(1'000'000));
  const auto& videos = again.doc.find("materials")->find("videos")->as_array();
  EXPECT_EQ(*videos[0].find("type"), Value("photo"));
  EXPECT_EQ(*videos[0].find("duration"), Value(10'800'000'000));

  const Value& whole = again.tracks()[2].find("segments")->as_array()[0];
  EXPECT_EQ(compact(*whole.find("clip")->find("transform")), R"({"x":0.0,"y":-0.0})");
  // The whole 9:16 frame, which a 2:1 picture fills only when stretched.
  EXPECT_EQ(compact(*whole.find("clip")->find("scale")), R"({"x":1.0,"y":3.5555555555555554})");
  EXPECT_EQ(*whole.find("uniform_scale")->find("on"), Value(false));
  EXPECT_TRUE(whole.find("common_keyframes")->as_array().empty());

  const Value& unplaced = again.tracks()[3].find("segments")->as_array()[0];
  EXPECT_EQ(compact(*unplaced.find("clip")->find("transform")), R"({"x":0.25,"y":-0.5})");
  EXPECT_EQ(compact(*unplaced.find("clip")->find("scale")), R"({"x":0.5,"y":0.5})");
  EXPECT_EQ(compact(*unplaced.find("target_timerange")), R"({"duration":700,"start":0})");
}

TEST(CapcutOverlays, CornerTracksSitUnderAndOverTheSpeaker) {
  Draft d;
  d.doc.as_object()["canvas_config"].as_object()["width"] = Value(1920u);
  d.doc.as_object()["canvas_config"].as_object()["height"] = Value(1080u);
  capcut::Corner corner{"/x/cutout.mov", {}, 500};
  capcut::corner_tracks(d.doc, corner, "/draft/Resources/Speaker cut-out.mov", {}, 1920, 1080,
                        d.ids);
  EXPECT_EQ(compact(*d.doc.find("canvas_config")),
            R"({"background":null,"height":1920,"ratio":"9:16","width":1080})");
  ASSERT_EQ(d.tracks().size(), 3u);
  EXPECT_EQ(*d.tracks()[1].find("name"), Value("B-roll"));
  EXPECT_TRUE(d.tracks()[1].find("segments")->as_array().empty());
  const Value& speaker = d.tracks()[2].find("segments")->as_array()[0];
  EXPECT_EQ(*d.tracks()[2].find("name"), Value("Speaker cut-out"));
  EXPECT_EQ(*speaker.find("render_index"), Value(2u));
  EXPECT_EQ(compact(*speaker.find("target_timerange")), R"({"duration":2000000,"start":0})");
  EXPECT_EQ(*speaker.find("hdr_settings"), *d.main(0).find("hdr_settings"));

  Draft tall;
  capcut::Corner with_item{"/x/c.mov", {{"/b/photo.jpg", 0, 100, 500, 400, 300, true, true}}, 500};
  capcut::corner_tracks(tall.doc, with_item, "/c.mov", {"/draft/B-roll/photo.jpg"}, 1080, 1918,
                        tall.ids);
  EXPECT_EQ(*tall.doc.find("canvas_config")->find("height"), Value(1920u));
  const Value& item = tall.tracks()[1].find("segments")->as_array()[0];
  // 400 × 300 covering 1080 × 1918.
  EXPECT_DOUBLE_EQ(item.find("clip")->find("scale")->find("x")->as_float(),
                   (1918.0 / 300) / (1080.0 / 400));
}

TEST(CapcutSlides, SpeakerShrinksAndCaptionsMakeRoom) {
  Draft d({{0, 1'000'000}, {1'000'000, 1'000'000}});
  Value& tracks = d.doc.as_object()["tracks"];
  tracks.as_array().push_back(recs::tree(
      R"({"type":"text","segments":[)"
      R"({"target_timerange":{"start":999500},"clip":{"scale":{"x":1.0}},"common_keyframes":[{"keyframe_list":[{"values":[2.0]},{"values":["x"]}]}]},)"
      R"({"target_timerange":{"start":1500000},"clip":{}}]})"));
  capcut::Slides slides{"/s.mov", {{1.0, 0.0}, {1.5, 1.0}}, 30, 59, 1.0, 1.5, 30};
  capcut::slides_track(d.doc, slides, "/draft/Resources/Explainer slides.mov", d.ids, true);
  // The first segment ends where the shrink starts: untouched, no keys.
  EXPECT_EQ(compact(*d.main(0).find("clip")->find("transform")), R"({"x":0.0,"y":-0.0})");
  EXPECT_TRUE(d.main(0).find("common_keyframes")->as_array().empty());
  const Value& shrunk = d.main(1);
  EXPECT_EQ(key_values(shrunk, 2), (std::vector<double>{1.0, 1.0 / 180 + 0.6, 1.0 / 180 + 0.6}));
  std::vector<std::int64_t> times;
  for (const auto& k :
       shrunk.find("common_keyframes")->as_array()[2].find("keyframe_list")->as_array())
    times.push_back(static_cast<std::int64_t>(k.find("time_offset")->as_pos_int()));
  EXPECT_EQ(times, (std::vector<std::int64_t>{100, 500'100, 1'000'100}));
  ASSERT_EQ(d.tracks().size(), 3u);
  const Value& slide = d.tracks()[1].find("segments")->as_array()[0];
  EXPECT_EQ(*d.tracks()[1].find("name"), Value("Slides"));
  EXPECT_EQ(compact(*slide.find("target_timerange")), R"({"duration":1000000,"start":1000000})");
  const auto& texts = d.tracks()[2].find("segments")->as_array();
  EXPECT_EQ(compact(*texts[0].find("clip")),
            R"({"scale":{"x":0.62,"y":0.62},"transform":{"y":-0.008333333333333304}})");
  EXPECT_EQ(compact(*texts[0].find("common_keyframes")),
            R"([{"keyframe_list":[{"values":[1.24]},{"values":["x"]}]}])");
  EXPECT_EQ(compact(*texts[1].find("clip")), "{}");  // starts at shown_to
}

TEST(CapcutZoom, ZoomsBecomeClipValuesAndKeys) {
  // Three segments of one second: no zoom, a constant zoom, a ramp.
  Draft d({{0, 1'000'000}, {1'000'000, 1'000'000}, {2'000'000, 1'000'000}});
  capcut::ZoomData zoom;
  zoom.rate = 1000;
  capcut::ZoomPunch still{1000, 2000, 0.75, 0.5, 1.2, {{1000, 1.0, false, false}}};
  capcut::ZoomPunch ramp{2000, 3000, 0.5, 0.25, 1.5, {{2000, 0.0}, {2500, 1.0, true, true}}};
  zoom.zooms = {still, ramp};
  capcut::apply_zoom_keys(d.doc, zoom, nullptr, d.ids);
  EXPECT_EQ(compact(*d.main(0).find("clip")->find("scale")), R"({"x":1.0,"y":1.0})");
  EXPECT_TRUE(d.main(0).find("common_keyframes")->as_array().empty());
  EXPECT_DOUBLE_EQ(d.main(1).find("clip")->find("transform")->find("x")->as_float(), -0.1);
  EXPECT_EQ(*d.main(1).find("clip")->find("transform")->find("y"), Value(0.0));
  EXPECT_DOUBLE_EQ(d.main(1).find("clip")->find("scale")->find("x")->as_float(), 1.2);
  EXPECT_TRUE(d.main(1).find("common_keyframes")->as_array().empty());
  const Value& keyed = d.main(2);
  auto scales = key_values(keyed, 2);
  EXPECT_DOUBLE_EQ(scales.front(), 1.0);
  EXPECT_DOUBLE_EQ(scales.back(), 1.5);
  const auto& list =
      keyed.find("common_keyframes")->as_array()[2].find("keyframe_list")->as_array();
  EXPECT_EQ(*list.front().find("time_offset"), Value(100));
  EXPECT_EQ(*list.back().find("time_offset"), Value(1'000'100));
  EXPECT_EQ(keyed.find("common_keyframes")->as_array()[3].find("keyframe_list")->as_array().size(),
            1u);
  EXPECT_EQ(capcut::zoom_key_times({ramp}, 2000, 3000, 1000),
            (std::vector<std::int64_t>{2000, 2250, 2500, 3000}));
}

TEST(CapcutCaptions, PopKeysAndTextMaterials) {
  vx_jobs::captions::CaptionStyle style;
  style.color = "#FFFFFF";
  style.y = 0.78;
  style.shadow_color = "#000000";
  style.pop_from = 0.5;
  style.pop_peak = 1.15;
  style.pop_ms = 120;
  style.pop_peak_share = 0.67;
  style.pop_fit = 0.8;
  style.capcut_font = "system";
  style.capcut_scale = 1.15;
  style.capcut_font_size = 15;
  capcut::CaptionInput in;
  in.style = &style;
  in.rate = 1000;
  in.captions = {{std::nullopt, "hi \xF0\x9F\x91\x8B", 0, 500, 0, 0},
                 {std::pair<std::int64_t, std::int64_t>{700, 900}, "late", 500, 900, 0, 0},
                 {std::nullopt, "gone", 0, 100, 5, 0},
                 {std::nullopt, "after", 0, 100, 1, 0}};
  Object materials = capcut::empty_materials();
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  capcut::DraftIds ids(media, "captions", plan);
  auto segments = capcut::caption_segments(in, {1'000'000, 9'000'000}, 5'000'000, materials, ids);
  ASSERT_EQ(segments.size(), 2u);  // no keep 5, and keep 1 starts after the end
  const Value& first = segments[0];
  EXPECT_EQ(compact(*first.find("target_timerange")), R"({"duration":500000,"start":1000000})");
  EXPECT_DOUBLE_EQ(first.find("clip")->find("transform")->find("y")->as_float(), 1 - 2 * 0.78);
  const auto& pop = first.find("common_keyframes")->as_array()[0];
  EXPECT_EQ(*pop.find("id"), Value(capcut::next_id(ids.seed(), 4)));
  std::vector<std::pair<std::int64_t, double>> keys;
  for (const auto& k : pop.find("keyframe_list")->as_array())
    keys.emplace_back(k.find("time_offset")->as_pos_int(),
                      k.find("values")->as_array()[0].as_float());
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].first, 80'400);
  EXPECT_EQ(keys[2].first, 120'000);
  EXPECT_DOUBLE_EQ(keys[0].second, 0.575);
  EXPECT_DOUBLE_EQ(keys[1].second, 1.15 * 1.15);
  // Shown 0.2 s after its own start: the pop is already over.
  const auto& late = segments[1].find("common_keyframes")->as_array()[0];
  EXPECT_EQ(late.find("keyframe_list")->as_array().size(), 1u);
  const auto& texts = materials["texts"].as_array();
  ASSERT_EQ(texts.size(), 2u);
  auto content = vx_core::json::parse(texts[0].find("content")->as_string());
  ASSERT_TRUE(content);
  const Value& look = content->find("styles")->as_array()[0];
  EXPECT_EQ(compact(*look.find("range")), "[0,4]");  // the emoji is one character
  EXPECT_EQ(*look.find("font")->find("path"),
            Value("/Applications/CapCut.app/Contents/Resources/Font/SystemFont/en.ttf"));
  EXPECT_EQ(*texts[0].find("line_spacing"), Value(0.02));
  EXPECT_EQ(*texts[0].find("text_size"), Value(30));
  EXPECT_EQ(materials["material_animations"].as_array().size(), 2u);
  EXPECT_EQ(capcut::caption_template().find("material")->as_object().size(), 123u);
  EXPECT_EQ(capcut::caption_template().find("segment")->as_object().size(), 45u);

  // A word box: its text counted in UTF-16 units, over a background.
  Value box = capcut::text_segment(style, "\xF0\x9F\x91\x8B", {0, 10, 0.1, 0.2, 15, 1, 13000},
                                   {"#FFFFFF", 0.0, false}, "#FF0000", materials, ids);
  EXPECT_EQ(*box.find("render_index"), Value(13000u));
  const Value& box_text = materials["texts"].as_array().back();
  EXPECT_EQ(*box_text.find("background_style"), Value(1));
  EXPECT_EQ(*box_text.find("shadow_alpha"), Value(0.0));
  auto box_content = vx_core::json::parse(box_text.find("content")->as_string());
  EXPECT_EQ(compact(*box_content->find("styles")->as_array()[0].find("range")), "[0,2]");
  EXPECT_EQ(box_content->find("styles")->as_array()[0].find("shadows"), nullptr);
}

TEST(CapcutHelpers, KeysTimesAndDraftNames) {
  Value keys = recs::tree(R"([{"time_offset":2.5,"values":[1]},{"time_offset":-4,"values":[]}])");
  EXPECT_EQ(capcut::read_keyframes(keys), (capcut::KeyPoints{{0, 1.0}, {-4, 0.0}}));
  auto on =
      capcut::keys_on_timeline({{-48000, {}}, {24000, {}}, {480000, {}}}, 48000, 0, 1'000'000, 500);
  EXPECT_EQ(on[0].position, 500);
  EXPECT_EQ(on[1].position, 500'500);
  EXPECT_EQ(on[2].position, 1'000'500);
  EXPECT_EQ(capcut::seconds_on_timeline({0.0000015}, 0, 10, 0), (std::vector<std::int64_t>{2}));
  auto r = vx_core::rational::Rational::make(1, 1000);
  EXPECT_EQ(capcut::marker_times({{"a", 10}, {"a", 20}, {"b", 15}, {"a", 30}}, "a", 0, *r, 10'000,
                                 30'000),
            (std::vector<std::int64_t>{20'000}));
  EXPECT_EQ(capcut::part_starts({0, 48000, 96000}, *vx_core::rational::Rational::make(1, 48000), 0,
                                2'000'000),
            (std::vector<std::int64_t>{1'000'000}));
  EXPECT_EQ(
      capcut::draft_names(recs::tree(
          R"({"all_draft_store":[{"draft_name":"A"},{"draft_name":3},{},{"draft_name":"B"}]})")),
      (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(capcut::curve_at({-1, 0.5, 1, 3}, {{0, 0}, {1, 1}, {1, 5}, {2, 7}}),
            (std::vector<double>{0, 0.5, 5, 7}));
  auto placed = capcut::transform_keys({{-5, 540, 960, 100, 100, 720, 1.5}}, 1, 0, 0, {1080, 1920},
                                       {100, 100}, {1080, 1920}, 10, 100);
  EXPECT_EQ(placed[0].time, 10);
  EXPECT_EQ(placed[0].rotation, 0.0);
  EXPECT_EQ(placed[0].alpha, 1.0);
  std::vector<std::int64_t> list{1, 2, 3};
  capcut::fill_list(list, 5, 9);
  EXPECT_EQ(list, (std::vector<std::int64_t>{1, 2, 3, 9, 9}));
}

}  // namespace capcut_tracks_test
