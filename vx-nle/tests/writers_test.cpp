#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "nle_support.hpp"
#include "vx_nle/fcpxml.hpp"
#include "vx_nle/frames.hpp"
#include "vx_nle/otio.hpp"
#include "vx_nle/xmeml.hpp"

namespace writers_test {

using nle_support::input_for;
using nle_support::plan_over;
using nle_support::rat;
using nle_support::source;
using nle_support::XmlDoc;
using vx_nle::MotionKey;

const std::string kSpine = "/fcpxml/library/event/project/sequence/spine";

TEST(Fcpxml, TurnedPictureMotionAndVersions) {
  auto m = source(rat(30, 1), 300, 1, 4);
  m.video->rotation_deg = -90;
  auto plan = plan_over(m, {{0, 30}, {40, 60}});
  auto in = input_for(m);
  in.motion = {vx_nle::ClipMotion{{{0, 1.0, 0.0, 0.0, 0, 1}, {15, 1.5, 0.1, -0.2, 0, 0.5}}, {}},
               std::nullopt};
  auto w = vx_nle::fcpxml::fcpxml(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  XmlDoc x(w->text);
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.one("/fcpxml/resources/format/@width"), "1080");
  EXPECT_EQ(x.one("/fcpxml/resources/format/@height"), "1920");
  EXPECT_EQ(x.one("/fcpxml/library/event/project/sequence/@audioLayout"), "mono");
  // Two keys: keyframed position and scale, no rotation, an animated blend.
  std::string clip = kSpine + "/asset-clip[1]";
  EXPECT_EQ(x.all(clip + "/adjust-transform/param/@name"),
            (std::vector<std::string>{"position", "scale"}));
  EXPECT_EQ(
      x.all(clip + "/adjust-transform/param[@name='position']/keyframeAnimation/keyframe/@value"),
      (std::vector<std::string>{"0 0", "5.625 20"}));
  EXPECT_EQ(x.all(clip + "/adjust-transform/param[@name='scale']/keyframeAnimation/keyframe/@time"),
            (std::vector<std::string>{"0s", "1/2s"}));
  EXPECT_EQ(x.all(clip + "/adjust-blend/param/keyframeAnimation/keyframe/@value"),
            (std::vector<std::string>{"1", "0.5"}));
  // A clip with nothing attached is one empty element.
  EXPECT_NE(w->text.find("<asset-clip ref=\"r2\" offset=\"1s\" name=\"Talk take\" start=\"4/3s\" "
                         "duration=\"2/3s\" format=\"r1\" tcFormat=\"NDF\"/>"),
            std::string::npos);

  auto v13 = vx_nle::fcpxml::fcpxml_version(plan, m, in, true);
  ASSERT_TRUE(v13);
  std::string expected = w->text;
  expected.replace(expected.find("version=\"1.11\""), 14, "version=\"1.13\"");
  EXPECT_EQ(v13->text, expected);
}

TEST(Fcpxml, SoundsOverlaysAndNotes) {
  auto m = source(rat(25, 1), 300, 2, 4);
  m.audio[0].sample_rate = *vx_core::time::SampleRate::make(22050);
  m.video->start_pts = 3;  // the first frame at 3/100 s, off the 1/25 s grid
  auto plan = plan_over(m, {{0, 20}, {30, 40}});
  auto in = input_for(m);
  in.sounds = {{"/s/hit.wav", rat(0, 1), rat(1, 5), -6, false},
               {"/s/hit.wav", rat(5, 1), rat(1, 5), 0, true}};  // after the programme's end
  in.overlays = {{"/o/title.mov", "Title", 25, 0.5, 0.0, 0.0, 960, 540}};
  auto w = vx_nle::fcpxml::fcpxml(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  XmlDoc x(w->text);
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.count("/fcpxml/resources/asset[@id='rS1']"), 1u);
  EXPECT_EQ(x.count("/fcpxml/resources/asset[@id='rS2']"), 0u);
  EXPECT_EQ(x.one("/fcpxml/resources/asset[@id='r2']/@start"), "3/100s");
  EXPECT_EQ(x.one("/fcpxml/resources/asset[@id='r2']/@audioRate"), "22050");
  EXPECT_EQ(x.one("/fcpxml/library/event/project/sequence/@audioRate"), "48k");
  EXPECT_EQ(x.all(kSpine + "/asset-clip[1]/asset-clip[@ref='rS1']/adjust-volume/@amount"),
            (std::vector<std::string>{"-6dB"}));
  EXPECT_EQ(x.one(kSpine + "/asset-clip[2]/asset-clip[@ref='rS1']/@enabled"), "0");
  // The overlay covers the first clip whole and the second for 5 frames.
  EXPECT_EQ(x.all(kSpine + "/asset-clip/asset-clip[@ref='rO1']/@duration"),
            (std::vector<std::string>{"4/5s", "1/5s"}));
  EXPECT_EQ(x.one(kSpine + "/asset-clip[1]/asset-clip[@ref='rO1']/adjust-transform/@scale"),
            "0.5 0.5");
  EXPECT_EQ(w->notes,
            (std::vector<std::string>{
                "the first video frame is at 3/100s, which is not a multiple of the frame "
                "duration 1/25s; Final Cut may report clip starts as off the edit-frame "
                "boundary",
                "plan source_rate 48000 Hz differs from the first audio stream's 22050 "
                "Hz; the NLE uses the file's audio",
                "Final Cut sequences cannot run at 22050 Hz; the sequence uses 48 kHz and "
                "FCP resamples the source"}));
}

TEST(Xmeml, ClipItemsLinksAndFiles) {
  auto m = source(rat(30000, 1001), 300, 2, 1001);
  m.video->rotation_deg = 270;
  auto plan = plan_over(m, {{0, 10}, {20, 30}, {40, 50}});
  auto in = input_for(m);
  in.motion = {
      std::nullopt,
      vx_nle::ClipMotion{{{0, 1.25, 0, 0, 0, 1}, {5, 1.5, 0, 0, 0, 1}, {9, 1, 0, 0, 0, 1}}, {}},
      std::nullopt};
  auto w = vx_nle::xmeml::xmeml(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  XmlDoc x(w->text);
  ASSERT_TRUE(x.ok());
  std::string seq = "/xmeml/sequence";
  EXPECT_EQ(x.one(seq + "/media/video/format/samplecharacteristics/width"), "1080");
  EXPECT_EQ(x.all(seq + "//rate/ntsc[.='FALSE']").size(), 0u);
  EXPECT_EQ(x.all(seq + "/media/video/track/clipitem/@id"),
            (std::vector<std::string>{"clipitem-1", "clipitem-2", "clipitem-3"}));
  EXPECT_EQ(x.all(seq + "/media/audio/track/clipitem/@id"),
            (std::vector<std::string>{"clipitem-4", "clipitem-5", "clipitem-6", "clipitem-7",
                                      "clipitem-8", "clipitem-9"}));
  EXPECT_EQ(x.one(seq + "//clipitem[@id='clipitem-5']/sourcetrack/trackindex"), "1");
  EXPECT_EQ(x.all(seq + "//clipitem[@id='clipitem-2']/link/linkclipref"),
            (std::vector<std::string>{"clipitem-2", "clipitem-5", "clipitem-8"}));
  EXPECT_EQ(x.count(seq + "//file[pathurl]"), 1u);
  EXPECT_EQ(x.one(seq + "//file/pathurl"), "file://localhost/media/Talk%20take.mov");
  EXPECT_EQ(x.one(seq + "//clipitem[@id='clipitem-1']/file/pathurl"),
            "file://localhost/media/Talk%20take.mov");
  std::string scale =
      seq + "//clipitem[@id='clipitem-2']/filter/effect/parameter[parameterid='scale']";
  EXPECT_EQ(x.all(scale + "/keyframe/when"), (std::vector<std::string>{"20", "25", "29"}));
  EXPECT_EQ(x.all(scale + "/keyframe/value"), (std::vector<std::string>{"125", "150", "100"}));
  EXPECT_EQ(x.count(seq + "//parameter[parameterid='rotation']"), 0u);
  EXPECT_EQ(x.count(seq + "//effect[name='Opacity']"), 0u);
}

TEST(Xmeml, OverlaysSoundsAndOddRates) {
  auto m = source(rat(15, 2), 300, 0, 4);  // 7.5 fps, no audio
  m.video->width = 1080;
  m.video->height = 1920;
  auto plan = plan_over(m, {{0, 10}, {20, 30}});
  auto in = input_for(m);
  in.overlays = {{"/o/a.mov", "Full", 15, 1, 0, 0, 1080, 1920},
                 {"/o/b.mov", "Half", 15, 1, 0, 0, 540, 960}};
  in.sounds = {{"/s/a.wav", rat(0, 1), rat(1, 1), -6, false},
               {"/s/a.wav", rat(1, 2), rat(1, 1), 0, true}};
  auto w = vx_nle::xmeml::xmeml(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  XmlDoc x(w->text);
  ASSERT_TRUE(x.ok());
  EXPECT_EQ(x.one("/xmeml/sequence/rate/timebase"), "8");
  EXPECT_EQ(w->notes.back(),
            "xmeml can only express integer or NTSC (x/1001) frame rates; 15/2 fps "
            "is written as timebase 8, so timeline durations will be slightly off "
            "in Premiere/Resolve (frame numbers are exact)");
  EXPECT_EQ(x.count("/xmeml/sequence/media/audio/format"), 0u);
  EXPECT_EQ(x.all("//clipitem[starts-with(@id,'overlay-1-')]/end"),
            (std::vector<std::string>{"10", "15"}));
  EXPECT_EQ(x.count("//clipitem[starts-with(@id,'overlay-1-')]/filter"), 0u);
  EXPECT_EQ(
      x.all("//clipitem[@id='overlay-2-1']/filter/effect/parameter[parameterid='scale']/value"),
      (std::vector<std::string>{"200"}));
  EXPECT_EQ(x.all("//clipitem[starts-with(@id,'sfx-')]/@id"),
            (std::vector<std::string>{"sfx-1-1", "sfx-1-2", "sfx-2-1", "sfx-2-2"}));
  EXPECT_EQ(x.all("//clipitem[@id='sfx-1-1']//parameter/value"),
            (std::vector<std::string>{"0.50119"}));
  EXPECT_EQ(x.one("//clipitem[@id='sfx-2-1']/enabled"), "FALSE");
  EXPECT_EQ(x.count("//file[starts-with(@id,'sfx-file-')][pathurl]"), 1u);

  in.sounds[1].path = "s/relative.wav";
  auto bad = vx_nle::xmeml::xmeml(plan, m, in);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), vx_nle::NleError::Kind::BadMediaUrl);
}

TEST(Otio, MetadataTracksAndPrinting) {
  auto m = source(rat(30000, 1001), 300, 0, 1001);
  auto plan = plan_over(m, {{10, 20}});
  auto in = input_for(m, "Say \"hi\"\n\x07");
  in.motion = {vx_nle::ClipMotion{{{0, 1.15, 0, 0, 0, 1}, {4, 1, 0, 0, 0, 0.5}},
                                  {{"pop", vx_core::json::Object{{"ms", 120}}}}}};
  in.overlays = {{"/o/a.mov", "Still", 5, 0.5, 0, 0, 1080, 1920},
                 {"/o/b.mov", "Logo", 5, 1, 0, 0, 10, 10}};
  in.sounds = {{"/s/a.wav", rat(0, 1), rat(1, 1), 0, true},
               {"/s/b.wav", rat(1, 10), rat(1, 1), 0, false}};
  auto w = vx_nle::otio::otio(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_TRUE(w->text.starts_with("{\n    \"OTIO_SCHEMA\": \"Timeline.1\""));
  EXPECT_EQ(w->text.back(), '}');
  EXPECT_NE(w->text.find("\"name\": \"Say \\\"hi\\\"\\n\\u0007\""), std::string::npos);
  EXPECT_NE(w->text.find("\"rate\": 29.97002997002997,"), std::string::npos);
  auto j = nlohmann::json::parse(w->text);
  const auto& tracks = j["tracks"]["children"];
  std::vector<std::string> names;
  for (const auto& t : tracks) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"V1", "Still", "Logo", "SFX 1", "SFX 2"}));
  const auto& clip = tracks[0]["children"][0];
  EXPECT_EQ(clip["metadata"]["morvane"]["zoom"],
            nlohmann::json::parse("[[0,1.15,0.0,0.0,0.0,1.0],[4,1.0,0.0,0.0,0.0,0.5]]"));
  EXPECT_EQ(clip["effects"][0]["effect_name"], "Morvane.Animate.pop");
  EXPECT_EQ(clip["effects"][0]["metadata"]["morvane"]["animate"]["ms"], 120);
  EXPECT_EQ(tracks[1]["children"][0]["metadata"]["morvane"]["place"]["scale"], 0.5);
  EXPECT_EQ(tracks[2]["children"][0]["metadata"], nlohmann::json::object());
  EXPECT_EQ(tracks[3]["children"][0]["enabled"], false);
  EXPECT_EQ(tracks[3]["children"][0]["metadata"]["morvane"],
            nlohmann::json::parse(R"({"volume_db":0,"muted":true})"));
  EXPECT_EQ(tracks[4]["children"][0]["OTIO_SCHEMA"], "Gap.1");
  EXPECT_EQ(tracks[4]["children"][0]["source_range"]["duration"]["value"], 3.0);
  for (std::size_t at = w->text.find('\n'); at != std::string::npos;
       at = w->text.find('\n', at + 1)) {
    std::size_t spaces = w->text.find_first_not_of(' ', at + 1) - at - 1;
    ASSERT_EQ(spaces % 4, 0u);
  }
}

// The frames a track's children cover, each child read back from the document.
std::int64_t otio_track_frames(const nlohmann::json& track) {
  std::int64_t total = 0;
  for (const auto& child : track["children"])
    total += static_cast<std::int64_t>(child["source_range"]["duration"]["value"].get<double>());
  return total;
}

TEST(Otio, AClosingPauseRunsTheTracksToTheEditsEnd) {
  auto m = source(rat(25, 1), 300);
  // Two keeps of 10 frames, then a pause of 12 frames after the last one.
  auto plan = plan_over(m, {{10, 20}, {30, 40}}, {{2, 12}});
  auto in = input_for(m);
  auto tl = vx_nle::frames::timeline_for(plan, m, in);
  ASSERT_TRUE(tl) << tl.error().message();
  ASSERT_EQ(tl->frames, 32);

  auto w = vx_nle::otio::otio(plan, m, in);
  ASSERT_TRUE(w) << w.error().message();
  auto j = nlohmann::json::parse(w->text);
  const auto& tracks = j["tracks"]["children"];
  ASSERT_EQ(tracks.size(), 2u);
  for (const auto& track : tracks) {
    SCOPED_TRACE(track["name"].get<std::string>());
    const auto& children = track["children"];
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2]["OTIO_SCHEMA"], "Gap.1");
    EXPECT_EQ(children[2]["source_range"]["duration"]["value"], 12.0);
    EXPECT_EQ(otio_track_frames(track), tl->frames);
  }

  // A plan that ends on its last clip gets no closing gap.
  auto flush = plan_over(m, {{10, 20}, {30, 40}});
  auto plain = vx_nle::otio::otio(flush, m, in);
  ASSERT_TRUE(plain) << plain.error().message();
  auto k = nlohmann::json::parse(plain->text);
  EXPECT_EQ(k["tracks"]["children"][0]["children"].size(), 2u);
}

}  // namespace writers_test
