#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_export/capcut.hpp"
#include "vx_captions/captions.hpp"

namespace capcut_test {

namespace capcut = vx_jobs::capcut;
using vx_core::json::Value;

TEST(CapcutIds, AreShapedLikeVersion4Uuids) {
  // The oracle: b3sum of "abc:1" begins 5d227d01116ee906602c49f3bb54448a.
  EXPECT_EQ(capcut::next_id("abc", 1), "5D227D01-116E-4906-A02C-49F3BB54448A");
  for (std::uint64_t n : {2u, 999u}) {
    std::string id = capcut::next_id("seed", n);
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << id;
    EXPECT_EQ((std::string{id[8], id[13], id[14], id[18], id[19], id[23]}), "--4-A-") << id;
  }
  vx_core::schema::media::MediaInfo media;
  media.blake3 = "b3";
  vx_core::schema::plan::EditPlan plan;
  plan.provenance.params_hash = "p";
  capcut::DraftIds first(media, "Talk", plan), again(media, "Talk", plan),
      other(media, "Talk 2", plan);
  EXPECT_EQ(first.seed(), "b3:Talk:p");
  std::string a = first.next();
  EXPECT_EQ(a, capcut::next_id("b3:Talk:p", 1));
  EXPECT_EQ(first.next(), capcut::next_id("b3:Talk:p", 2));
  EXPECT_EQ(again.next(), a);
  EXPECT_NE(other.next(), a);
}

TEST(CapcutTimes, MicrosecondsRoundDown) {
  auto tb = *vx_core::rational::Rational::make(1, 30000);
  EXPECT_EQ(capcut::pts_to_us(1001, 0, tb), 33366);
  EXPECT_EQ(capcut::pts_to_us(-1, 0, tb), -34);
  EXPECT_EQ(capcut::pts_to_us(3003, 1001, tb), 66733);
  EXPECT_EQ(capcut::pts_to_us(INT64_MAX, INT64_MIN, tb), 0);
  EXPECT_EQ(capcut::pts_to_us(INT64_MAX / 2, 0, *vx_core::rational::Rational::make(1000, 1)), 0);
}

TEST(CapcutColours, ReadHexBytes) {
  struct Case {
    std::string text;
    std::string rgb;
  } cases[] = {{"#00FF00", "[0.0,1.0,0.0]"},
               {"##FF0000", "[1.0,0.0,0.0]"},
               {"#GG", "[0.0,0.0,0.0]"},
               {"", "[0.0,0.0,0.0]"},
               {"#ff", "[1.0,0.0,0.0]"},
               {"#+f0000", "[0.058823529411764705,0.0,0.0]"},
               {"#\xC3\xA9"
                "0000",
                "[0.0,0.0,0.0]"}};
  for (const auto& c : cases)
    EXPECT_EQ(vx_core::json::write(capcut::hex_rgb(c.text), vx_core::json::Layout::Compact), c.rgb)
        << c.text;
  auto orange = capcut::hex_rgb("#FF8000").as_array();
  EXPECT_NEAR(orange[1].as_float(), 0.502, 0.001);
}

TEST(CapcutFonts, LieInCapcutsContainer) {
  vx_jobs::captions::CaptionStyle style;
  EXPECT_FALSE(capcut::container_font_path(style));
  style.highlight.emplace();
  style.highlight->capcut_font_id = "7012";
  style.highlight->capcut_font_path = "Fonts/bold.ttf";
  auto font = capcut::container_font_path(style);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->first, "7012");
  EXPECT_TRUE(font->second.ends_with(
      "Library/Containers/com.lemon.lvoverseas/Data/Movies/CapCut/User Data/Fonts/bold.ttf"))
      << font->second;
}

// Stand-ins for plutil and pgrep: the version they print and whether CapCut runs.
struct Machine {
  recs::TempDir dir;
  capcut::Probes probes;
  std::filesystem::path app, drafts;

  Machine(std::string plutil_body, bool running) {
    app = dir.path() / "CapCut.app";
    drafts = dir.path() / "drafts";
    probes.plutil = script("plutil", plutil_body);
    probes.pgrep =
        script("pgrep", running ? "[ \"$1 $2\" = \"-x CapCut\" ] && exit 0; exit 1" : "exit 1");
    std::filesystem::create_directories(drafts);
    recs::write_file(drafts / "root_meta_info.json", R"({"all_draft_store":[]})");
  }
  std::filesystem::path script(const std::string& name, const std::string& body) {
    auto p = dir.path() / name;
    recs::write_file(p, "#!/bin/sh\n" + body + "\n");
    ::chmod(p.c_str(), 0700);
    return p;
  }
  // A draft of CapCut's, `age` seconds old.
  void draft(const std::string& name, const std::string& info, int age) {
    auto file = drafts / name / "draft_info.json";
    recs::write_file(file, info);
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  std::expected<capcut::Detected, std::string> detect() const {
    return capcut::detect(app, drafts, probes);
  }
};

std::string prints(const std::string& version) {
  // The bundle's own Info.plist is asked for by its path.
  return "[ \"$6\" = \"$(dirname \"$0\")/CapCut.app/Contents/Info.plist\" ] || exit 1\nprintf '" +
         version + "'";
}

TEST(CapcutDetect, ChecksInOrderAndNamesTheFirstProblem) {
  const std::string version_sentence =
      " isn't a version Vantrel knows how to write drafts for (8.x). Exported ProRes instead.";
  struct Case {
    std::string plutil;
    bool running;
    std::string failure;  // empty: detected
  } cases[] = {
      {"exit 1", true, "CapCut isn't installed in /Applications."},
      {prints("8"), false, "CapCut 8" + version_sentence},
      {prints("10.2.0"), false, "CapCut 10.2.0" + version_sentence},
      {prints("7.9"), false, "CapCut 7.9" + version_sentence},
      {prints("8.1.0\\n"), false, ""},
      {prints("8.0"), true,
       "CapCut is open. It rewrites its draft list when it quits, which would erase a new draft. "
       "Quit CapCut and export again to get the draft."},
  };
  for (const auto& c : cases) {
    Machine m(c.plutil, c.running);
    auto d = m.detect();
    if (c.failure.empty()) {
      ASSERT_TRUE(d) << d.error();
      EXPECT_EQ(d->version, "8.1.0");
      EXPECT_FALSE(d->template_);
    } else {
      ASSERT_FALSE(d) << c.failure;
      EXPECT_EQ(d.error(), c.failure);
    }
  }
}

TEST(CapcutDetect, ReadsTheDraftListAndRecentDrafts) {
  Machine m(prints("8.2.0"), false);
  std::filesystem::remove_all(m.drafts);
  EXPECT_EQ(m.detect().error(), "CapCut's drafts folder wasn't found at " + m.drafts.string() +
                                    ". Open CapCut once, then export again.");
  std::filesystem::create_directories(m.drafts);
  EXPECT_EQ(m.detect().error(),
            "CapCut's draft list (root_meta_info.json) is missing or unreadable.");
  recs::write_file(m.drafts / "root_meta_info.json", R"({"all_draft_store":{}})");
  EXPECT_EQ(m.detect().error(), "CapCut's draft list has an unexpected format.");
  recs::write_file(m.drafts / "root_meta_info.json", R"({"all_draft_store":[]})");

  std::filesystem::create_directories(m.drafts / "empty folder");
  std::filesystem::create_directories(m.drafts / "odd" / "draft_info.json");
  m.draft("old bad", R"({"version":1})", 600);  // sixth newest: never opened
  m.draft("d1", R"({"version":360000,"new_version":"150.0.0","platform":{"os":"mac"}})", 50);
  for (int i = 2; i <= 4; ++i) m.draft("d" + std::to_string(i), R"({"version":360000})", 100 + i);
  m.draft("newest", R"({"version":360000,"platform":{"os":"win"}})", 10);
  auto d = m.detect();
  ASSERT_TRUE(d) << d.error();
  ASSERT_TRUE(d->template_);
  EXPECT_EQ(d->template_->new_version, "150.0.0");
  EXPECT_EQ(vx_core::json::write(d->template_->platform, vx_core::json::Layout::Compact),
            R"({"os":"mac"})");

  m.draft("float", R"({"version":360000.0})", 20);
  EXPECT_EQ(
      m.detect().error(),
      "CapCut's draft format changed (version 0, expected 360000), so Vantrel can't write one "
      "safely.");
  m.draft("float", "\x01\x02 encrypted", 20);
  EXPECT_EQ(m.detect().error(),
            "CapCut's recent drafts aren't plain JSON (this CapCut version encrypts drafts), so "
            "Vantrel can't write one safely.");
}

TEST(CapcutDocument, FrameWithSortedKeysAndDefaultTemplate) {
  capcut::Detected detected{"8.1.0", "/d", std::nullopt};
  auto tpl = capcut::template_or_default(detected);
  EXPECT_EQ(tpl.new_version, "175.0.0");
  capcut::DocumentInput in;
  in.id = "DOC";
  in.version = tpl.version;
  in.new_version = tpl.new_version;
  in.duration_us = 5'000'000;
  in.canvas_width = 1920;
  in.canvas_height = 1080;
  in.main_segments = {Value(vx_core::json::Object{{"id", "S1"}})};
  in.materials["videos"] = vx_core::json::Array{Value(vx_core::json::Object{{"id", "V1"}})};
  in.platform = tpl.platform;
  Value doc = capcut::draft_document(std::move(in));
  std::string text = vx_core::json::write(doc, vx_core::json::Layout::Compact);
  auto parsed = vx_core::json::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(doc.as_object().size(), 35u);
  EXPECT_EQ(doc.find("materials")->as_object().size(), 55u);
  EXPECT_EQ(doc.find("config")->as_object().size(), 26u);
  EXPECT_NE(
      text.find(
          R"("canvas_config":{"background":null,"height":1080,"ratio":"original","width":1920})"),
      std::string::npos);
  EXPECT_NE(text.find(R"("fps":30.0,)"), std::string::npos);
  EXPECT_NE(
      text.find(
          R"("platform":{"app_id":359289,"app_source":"cc","app_version":"8.1.0","device_id":"","hard_disk_id":"","mac_address":"","os":"mac","os_version":""})"),
      std::string::npos);
  const Value& track = doc.find("tracks")->as_array()[0];
  EXPECT_EQ(track.find("id")->as_string(), capcut::next_id("DOC", 999));
  EXPECT_EQ(track.find("segments")->as_array().size(), 1u);
  EXPECT_EQ(doc.find("materials")->find("videos")->as_array().size(), 1u);
  EXPECT_EQ(*doc.find("last_modified_platform"), *doc.find("platform"));
}

using recs::tree;

Value document_with_segments() {
  capcut::DocumentInput in;
  in.canvas_width = 1920;
  in.canvas_height = 1080;
  in.main_segments = {
      tree(R"({"clip":{"scale":{"x":1.0,"y":1.0},"transform":{"x":0.0,"y":0.5},"alpha":1.0}})"),
      Value(vx_core::json::Object{})};
  return capcut::draft_document(std::move(in));
}

std::string canvas_and_clips(const Value& doc) {
  std::string out =
      vx_core::json::write(*doc.find("canvas_config"), vx_core::json::Layout::Compact);
  for (const auto& s : doc.find("tracks")->as_array()[0].find("segments")->as_array())
    out += "\n" + vx_core::json::write(*s.find("clip"), vx_core::json::Layout::Compact);
  return out;
}

TEST(CapcutDocument, CanvasPasses) {
  Value doc = document_with_segments();
  EXPECT_TRUE(capcut::corner_canvas(doc, 1920, 1080, 500));
  EXPECT_EQ(
      canvas_and_clips(doc),
      "{\"background\":null,\"height\":1920,\"ratio\":\"9:16\",\"width\":1080}\n"
      "{\"alpha\":1.0,\"scale\":{\"x\":3.1604938271604937,\"y\":3.1604938271604937},"
      "\"transform\":{\"x\":0.0,\"y\":0.5}}\n"
      "{\"scale\":{\"x\":3.1604938271604937,\"y\":3.1604938271604937},\"transform\":{\"x\":0.0}}");
  Value tall = document_with_segments();
  EXPECT_FALSE(capcut::corner_canvas(tall, 720, 1280, 500));
  EXPECT_EQ(*tall.find("canvas_config")->find("ratio"), Value("original"));

  struct Case {
    capcut::Crop crop;
    std::uint32_t sw, sh;
    std::string ratio;
    double scale, tx, ty;
  } cases[] = {
      {{1080, 1920, 500, 500}, 1920, 1080, "original", 3.1604938271604937, 0.0, -0.0},
      {{1080, 1080, 0, 500}, 1920, 1080, "1:1", 1920.0 / 1080, (1920 - 1080) * 0.5 / 540, -0.0},
      {{1080, 1350, 5000, 500}, 1080, 1350, "4:5", 1.0, 0.0, -0.0},
      {{1440, 1080, 500, 1000}, 0, 0, "4:3", 1440.0 / 1080, 0.0, 180.0 / 540},
  };
  for (const auto& c : cases) {
    Value d = document_with_segments();
    capcut::crop_canvas(d, c.sw, c.sh, c.crop);
    EXPECT_EQ(*d.find("canvas_config")->find("ratio"), Value(c.ratio));
    const Value& clip =
        *d.find("tracks")->as_array()[0].find("segments")->as_array()[1].find("clip");
    EXPECT_DOUBLE_EQ(clip.find("scale")->find("x")->as_float(), c.scale) << c.ratio;
    EXPECT_DOUBLE_EQ(clip.find("transform")->find("x")->as_float(), c.tx) << c.ratio;
    EXPECT_DOUBLE_EQ(clip.find("transform")->find("y")->as_float(), c.ty) << c.ratio;
  }
}

TEST(CapcutSegments, RecordsCarryEveryKey) {
  Value material = capcut::video_material("M", "/clips/talk.mov", 1080, 1920, 5'000'000, true);
  EXPECT_EQ(material.as_object().size(), 66u);
  EXPECT_EQ(*material.find("material_name"), Value("talk.mov"));
  EXPECT_EQ(*material.find("width"), Value(1080u));
  EXPECT_EQ(material.find("matting")->as_object().size(), 14u);
  EXPECT_EQ(*capcut::video_material("M", "/clips/", 1, 1, 0, false).find("material_name"),
            Value(""));
  Value seg = capcut::segment_record("S", "M", 10, 20, 30, {"a", "b"});
  EXPECT_EQ(seg.as_object().size(), 50u);
  EXPECT_EQ(vx_core::json::write(*seg.find("source_timerange"), vx_core::json::Layout::Compact),
            R"({"duration":20,"start":10})");
  EXPECT_EQ(vx_core::json::write(*seg.find("target_timerange"), vx_core::json::Layout::Compact),
            R"({"duration":20,"start":30})");
  auto companions = capcut::segment_companions();
  ASSERT_EQ(companions.size(), 6u);
  EXPECT_EQ(companions[3].second.find("type")->as_string(), "");
  EXPECT_EQ(companions[4].first, "material_colors");
  EXPECT_EQ(companions[4].second.find("type"), nullptr);
}

TEST(CapcutSegments, KeyframesDrawIdsEntryFirst) {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  capcut::DraftIds ids(media, "k", plan);
  Value keys = capcut::common_keyframes(ids, {{100, 1.0}, {200, 1.5}}, {{100, 0.0}, {200, 0.1}},
                                        {{100, 0.0}, {200, -0.1}});
  const auto& entries = keys.as_array();
  ASSERT_EQ(entries.size(), 4u);
  std::vector<std::string> types;
  for (const auto& e : entries) types.push_back(e.find("property_type")->as_string());
  EXPECT_EQ(types, (std::vector<std::string>{"KFTypePositionX", "KFTypePositionY", "KFTypeScaleX",
                                             "KFTypeRotation"}));
  EXPECT_EQ(entries[0].find("id")->as_string(), capcut::next_id(ids.seed(), 1));
  EXPECT_EQ(entries[0].find("keyframe_list")->as_array()[1].find("id")->as_string(),
            capcut::next_id(ids.seed(), 3));
  EXPECT_EQ(entries[3].find("keyframe_list")->as_array().size(), 1u);
  EXPECT_EQ(
      vx_core::json::write(entries[2].find("keyframe_list")->as_array()[1],
                           vx_core::json::Layout::Compact),
      R"({"curveType":"Line","graphID":"","id":")" + capcut::next_id(ids.seed(), 9) +
          R"(","left_control":{"x":0.0,"y":0.0},"right_control":{"x":0.0,"y":0.0},"string_value":"","time_offset":200,"values":[1.5]})");
}

TEST(CapcutSegments, MainTrackLaysKeepsEndToEndWithGaps) {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(48000);
  // Keeps in 1/30000 units: [1001, 31031), [40040, 70070), [90090, 120120).
  plan.keeps = {{{}, {}, 1001, 31031}, {{}, {}, 40040, 70070}, {{}, {}, 90090, 120120}};
  plan.gaps = {{0, 15, 24000}, {3, 30, 48000}};  // half a second first, a second at the end
  capcut::DraftIds ids(media, "main", plan);
  capcut::MainTrackInput in;
  in.plan = &plan;
  in.time_base = *vx_core::rational::Rational::make(1, 30000);
  in.material_id = "VIDEO";
  in.splits = {{1, 55055}, {1, 40040}, {2, 120120}, {0, 20020}};
  in.volumes = {1.0000001f, 0.7f, 0.0f};
  auto materials = capcut::empty_materials();
  auto track = capcut::main_track(in, materials, ids);
  struct Row {
    std::int64_t source, duration, target;
    double volume, nonzero;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto& s : track.segments)
    rows.push_back(
        {static_cast<std::int64_t>(s.find("source_timerange")->find("start")->as_pos_int()),
         static_cast<std::int64_t>(s.find("source_timerange")->find("duration")->as_pos_int()),
         static_cast<std::int64_t>(s.find("target_timerange")->find("start")->as_pos_int()),
         s.find("volume")->as_float(), s.find("last_nonzero_volume")->as_float()});
  EXPECT_EQ(rows, (std::vector<Row>{
                      {33366, 633967, 500000, 1.0, 1.0},
                      {667333, 367033, 1133967, 1.0, 1.0},
                      {1334666, 500500, 1501000, 0.699999988079071, 0.699999988079071},
                      {1835166, 500500, 2001500, 0.699999988079071, 0.699999988079071},
                      {3003000, 1001000, 2502000, 0.0, 1.0},
                  }));
  EXPECT_EQ(track.duration_us, 4503000);
  EXPECT_EQ(track.keep_of_segment, (std::vector<std::size_t>{0, 0, 1, 1, 2}));
  EXPECT_EQ(track.clips, 5u);
  EXPECT_EQ(materials["speeds"].as_array().size(), 5u);
  EXPECT_EQ(materials["vocal_separations"].as_array().size(), 5u);
  // Six companions, then the segment, per piece.
  EXPECT_EQ(materials["speeds"].as_array()[0].find("id")->as_string(),
            capcut::next_id(ids.seed(), 1));
  EXPECT_EQ(track.segments[0].find("id")->as_string(), capcut::next_id(ids.seed(), 7));
  EXPECT_EQ(track.segments[0].find("extra_material_refs")->as_array().size(), 6u);
  EXPECT_EQ(*track.segments[0].find("material_id"), Value("VIDEO"));
}

TEST(CapcutPlaces, MoveScaleAndTurnMainClipsWithTheirKeys) {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  capcut::DraftIds ids(media, "places", plan);
  auto segment = [&](double tx) {
    Value s = capcut::segment_record(ids.next(), "M", 0, 100, 0, {});
    s.as_object()["clip"].as_object()["transform"] = vx_core::json::Object{{"x", tx}, {"y", 0.0}};
    return s;
  };
  capcut::DocumentInput in;
  in.main_segments = {segment(0.1), segment(0.0), segment(0.0), segment(0.0)};
  // Zoom keys on the first segment; mismatched lists on the second.
  in.main_segments[0].as_object()["common_keyframes"] = capcut::common_keyframes(
      ids, {{0, 1.0}, {50, 1.5}}, {{0, 0.1}, {50, 0.0}}, {{0, 0.0}, {50, 0.0}});
  in.main_segments[1].as_object()["common_keyframes"] =
      capcut::common_keyframes(ids, {{0, 1.0}, {50, 1.5}}, {{0, 0.0}}, {{0, 0.0}});
  Value doc = capcut::draft_document(std::move(in));
  doc.as_object()["canvas_config"].as_object().erase("width");  // read as 1080
  doc.as_object()["canvas_config"].as_object()["height"] = Value(1920u);
  const std::string untouched_keys = vx_core::json::write(
      *doc.find("tracks")->as_array()[0].find("segments")->as_array()[1].find("common_keyframes"));

  std::vector<std::optional<capcut::ClipPlace>> places{capcut::ClipPlace{0.75, 0.25, 2.0, 0.0},
                                                       capcut::ClipPlace{0.5, 0.5, 1.0, -90.0}};
  capcut::apply_places(doc, {0, 1, 1}, places, ids);
  const auto& segs = doc.find("tracks")->as_array()[0].find("segments")->as_array();
  auto clip = [&](std::size_t i) {
    return vx_core::json::write(*segs[i].find("clip"), vx_core::json::Layout::Compact);
  };
  EXPECT_EQ(
      clip(0),
      R"({"alpha":1.0,"flip":{"horizontal":false,"vertical":false},"rotation":0.0,"scale":{"x":2.0,"y":2.0},"transform":{"x":0.7,"y":0.5}})");
  const Value& turned = *segs[1].find("clip");
  EXPECT_EQ(*turned.find("rotation"), Value(270.0));  // -90 degrees, kept in [0, 360)
  EXPECT_EQ(*turned.find("scale"), tree(R"({"x":1.0,"y":1.0})"));
  EXPECT_EQ(turned.find("transform")->find("x")->as_float(), 0.0);
  EXPECT_EQ(turned.find("transform")->find("y")->as_float(), 0.0);
  EXPECT_EQ(
      clip(3),
      R"({"alpha":1.0,"flip":{"horizontal":false,"vertical":false},"rotation":0.0,"scale":{"x":1.0,"y":1.0},"transform":{"x":0.0,"y":0.0}})");
  EXPECT_EQ(vx_core::json::write(*segs[1].find("common_keyframes")), untouched_keys);

  const auto& keys = segs[0].find("common_keyframes")->as_array();
  ASSERT_EQ(keys.size(), 4u);
  auto values = [&](std::size_t entry) {
    std::vector<double> out;
    for (const auto& k : keys[entry].find("keyframe_list")->as_array())
      out.push_back(k.find("values")->as_array()[0].as_float());
    return out;
  };
  EXPECT_EQ(values(2), (std::vector<double>{2.0, 3.0}));
  EXPECT_NEAR(values(0)[0], 0.7, 1e-12);
  EXPECT_NEAR(values(0)[1], 0.5, 1e-12);
  EXPECT_EQ(values(1), (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(values(3), (std::vector<double>{0.0}));
}

TEST(CapcutSounds, CopiesEachFileOnceAndPacksTracks) {
  recs::TempDir dir;
  recs::write_file(dir.path() / "in" / "hit.wav", "RIFF hit");
  recs::write_file(dir.path() / "in" / "whoosh.wav", "RIFF whoosh");
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  capcut::DraftIds ids(media, "sounds", plan);
  Value draft = capcut::draft_document({});
  std::string in = (dir.path() / "in").string();
  std::vector<capcut::Sound> sounds{
      {in + "/whoosh.wav", 1'000'000, 1'000'000, 0.0},
      {in + "//hit.wav", 500'000, 2'000'000, 0.5},  // the same file, spelled another way
      {in + "/hit.wav", 0, 1'000'000, 1.0},
  };
  auto folder = dir.path() / "draft" / "Resources" / "Sound effects";
  auto done = capcut::apply_sounds(draft, sounds, folder, ids);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(recs::read_file(folder / "hit.wav"), "RIFF hit");
  EXPECT_EQ(recs::read_file(folder / "whoosh.wav"), "RIFF whoosh");

  const auto& audios = draft.find("materials")->find("audios")->as_array();
  ASSERT_EQ(audios.size(), 2u);
  EXPECT_EQ(*audios[0].find("id"), Value(capcut::next_id(ids.seed(), 1)));
  EXPECT_EQ(*audios[0].find("name"), Value("hit.wav"));
  EXPECT_EQ(*audios[0].find("duration"), Value(1'000'000));  // the earliest clip's
  EXPECT_EQ(*audios[0].find("path"), Value((folder / "hit.wav").string()));
  EXPECT_EQ(*audios[0].find("tone_emotion_scale"), Value(0.0));
  EXPECT_EQ(draft.find("materials")->find("beats")->as_array().size(), 3u);
  EXPECT_EQ(draft.find("materials")->find("canvases")->as_array().size(), 0u);

  const auto& tracks = draft.find("tracks")->as_array();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(*tracks[1].find("name"), Value("Sound effects"));
  EXPECT_EQ(*tracks[2].find("name"), Value("Sound effects 2"));
  EXPECT_EQ(*tracks[2].find("type"), Value("audio"));
  const auto& first = tracks[1].find("segments")->as_array();
  ASSERT_EQ(first.size(), 2u);  // 0–1 s and 1–2 s share a track
  EXPECT_EQ(*first[0].find("id"), Value(capcut::next_id(ids.seed(), 7)));
  EXPECT_EQ(*first[1].find("material_id"), *audios[1].find("id"));
  EXPECT_EQ(*first[1].find("volume"), Value(0.0));
  EXPECT_EQ(*first[1].find("last_nonzero_volume"), Value(1.0));
  EXPECT_TRUE(first[1].find("clip")->is_null());
  const auto& second = tracks[2].find("segments")->as_array();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(*second[0].find("material_id"), *audios[0].find("id"));
  EXPECT_EQ(
      vx_core::json::write(*second[0].find("source_timerange"), vx_core::json::Layout::Compact),
      R"({"duration":2000000,"start":0})");

  Value again = capcut::draft_document({});
  EXPECT_EQ(capcut::apply_sounds(again, {{in + "/..", 0, 1, 1.0}}, folder, ids).error(),
            "a sound file has no name");
  auto missing = capcut::apply_sounds(again, {{in + "/gone.wav", 0, 1, 1.0}}, folder, ids);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("copying a sound effect into the draft: "))
      << missing.error();
}

}  // namespace capcut_test
