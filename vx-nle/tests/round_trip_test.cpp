#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "nle_support.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_nle/edl.hpp"
#include "vx_nle/fcpxml.hpp"
#include "vx_nle/frames.hpp"
#include "vx_nle/otio.hpp"
#include "vx_nle/xmeml.hpp"

namespace round_trip_test {

using nle_support::rat;
using vx_nle::Rational;

// Cut points as an editor reads them back: source in, source out, record in.
struct Cut {
  std::int64_t src_in, src_out, rec_in;
  bool operator==(const Cut&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Cut& c) {
  return os << "{" << c.src_in << ", " << c.src_out << ", " << c.rec_in << "}";
}

class Folder {
 public:
  Folder() {
    const char* root = std::getenv("VX_TEST_TMP");
    std::filesystem::path base = root ? root : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    std::string pattern = (base / "vantrel-nle-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = std::filesystem::canonical(pattern);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A real recording at the rate: a test picture with stereo sound, probed.
vx_nle::MediaInfo recording(const std::filesystem::path& file, Rational rate) {
  vx_media::sidecar::Sidecar tools("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
  std::string r = fmt::format("{}/{}", rate.num(), rate.den());
  auto made =
      tools.run(vx_media::sidecar::Tool::Ffmpeg,
                {"-hide_banner", "-nostdin", "-v",        "error",
                 "-f",           "lavfi",    "-i",        "testsrc=d=3:s=160x90:r=" + r,
                 "-f",           "lavfi",    "-i",        "sine=f=440:d=3:sample_rate=48000",
                 "-ac",          "2",        "-c:v",      "libx264",
                 "-bf",          "0",        "-pix_fmt",  "yuv420p",
                 "-c:a",         "aac",      "-shortest", file.string()},
                {});
  EXPECT_TRUE(made) << made.error().message();
  auto info = vx_media::probe::probe(tools, file, nullptr);
  EXPECT_TRUE(info) << info.error().message();
  return info ? *info : vx_nle::MediaInfo{};
}

Rational fcp_seconds(std::string text) {
  EXPECT_EQ(text.back(), 's') << text;
  text.pop_back();
  return *Rational::parse(text);
}

std::int64_t whole(Rational r) {
  EXPECT_EQ(r.den(), 1) << r.to_string() << " is not on a frame";
  return r.num();
}

std::vector<Cut> fcpxml_cuts(const std::string& doc, const vx_nle::frames::FrameTimeline& tl) {
  nle_support::XmlDoc x(doc);
  EXPECT_TRUE(x.ok());
  EXPECT_EQ(x.one("/fcpxml/resources/format[@id='r1']/@frameDuration"),
            vx_nle::fcpxml::fcp_time(tl.frame_duration.num(), tl.frame_duration.den()));
  auto starts = x.all("/fcpxml/library/event/project/sequence/spine/asset-clip/@start");
  auto ends = x.all("/fcpxml/library/event/project/sequence/spine/asset-clip/@duration");
  auto offsets = x.all("/fcpxml/library/event/project/sequence/spine/asset-clip/@offset");
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    auto in = whole(*fcp_seconds(starts[i]).checked_sub(tl.start)->checked_div(tl.frame_duration));
    auto len = whole(*fcp_seconds(ends[i]).checked_div(tl.frame_duration));
    auto rec = whole(*fcp_seconds(offsets[i]).checked_div(tl.frame_duration));
    cuts.push_back({in, in + len, rec});
  }
  return cuts;
}

std::vector<Cut> xmeml_cuts(const std::string& doc, Rational rate) {
  nle_support::XmlDoc x(doc);
  EXPECT_TRUE(x.ok());
  auto fps = rate.round(vx_core::rational::Rounding::NearestEven);
  EXPECT_EQ(x.one("/xmeml/sequence/rate/timebase"), std::to_string(*fps));
  EXPECT_EQ(x.one("/xmeml/sequence/rate/ntsc"), rate.den() == 1001 ? "TRUE" : "FALSE");
  std::string items = "/xmeml/sequence/media/video/track[1]/clipitem";
  auto ins = x.all(items + "/in"), outs = x.all(items + "/out"), starts = x.all(items + "/start");
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < ins.size(); ++i)
    cuts.push_back({std::stoll(ins[i]), std::stoll(outs[i]), std::stoll(starts[i])});
  // Every audio item repeats its picture's cut.
  EXPECT_EQ(x.all("/xmeml/sequence/media/audio/track[2]/clipitem/in"), ins);
  return cuts;
}

std::int64_t otio_frames(const nlohmann::json& t, double rate) {
  EXPECT_EQ(t.at("OTIO_SCHEMA"), "RationalTime.1");
  EXPECT_EQ(t.at("rate").get<double>(), rate);
  double v = t.at("value").get<double>();
  EXPECT_EQ(v, std::floor(v));
  return static_cast<std::int64_t>(v);
}

std::vector<Cut> otio_cuts(const std::string& doc, Rational rate) {
  auto j = nlohmann::json::parse(doc);
  double r = static_cast<double>(rate.num()) / static_cast<double>(rate.den());
  EXPECT_EQ(j.at("OTIO_SCHEMA"), "Timeline.1");
  EXPECT_EQ(j.at("tracks").at("OTIO_SCHEMA"), "Stack.1");
  const auto& v1 = j.at("tracks").at("children").at(0);
  EXPECT_EQ(v1.at("OTIO_SCHEMA"), "Track.1");
  EXPECT_EQ(v1.at("kind"), "Video");
  std::vector<Cut> cuts;
  std::int64_t p = 0;
  for (const auto& child : v1.at("children")) {
    const auto& range = child.at("source_range");
    EXPECT_EQ(range.at("OTIO_SCHEMA"), "TimeRange.1");
    auto start = otio_frames(range.at("start_time"), r);
    auto len = otio_frames(range.at("duration"), r);
    if (child.at("OTIO_SCHEMA") == "Clip.2") {
      EXPECT_EQ(child.at("media_references").at("DEFAULT_MEDIA").at("OTIO_SCHEMA"),
                "ExternalReference.1");
      cuts.push_back({start, start + len, p});
    } else {
      EXPECT_EQ(child.at("OTIO_SCHEMA"), "Gap.1");
    }
    p += len;
  }
  return cuts;
}

// A timecode back to its frame, undoing the numbers drop frame skips.
std::int64_t timecode_frame(const std::string& tc, std::int64_t fps, bool drop) {
  std::int64_t h = std::stoll(tc.substr(0, 2)), m = std::stoll(tc.substr(3, 2)),
               s = std::stoll(tc.substr(6, 2)), f = std::stoll(tc.substr(9, 2));
  std::int64_t frame = ((h * 60 + m) * 60 + s) * fps + f;
  if (drop) {
    std::int64_t minutes = h * 60 + m, d = fps / 15;
    frame -= d * (minutes - minutes / 10);
  }
  return frame;
}

std::vector<Cut> edl_cuts(const std::string& doc, Rational rate) {
  std::int64_t fps = *rate.round(vx_core::rational::Rounding::NearestEven);
  bool drop = rate.den() == 1001 && (fps == 30 || fps == 60);
  EXPECT_NE(doc.find(drop ? "\nFCM: DROP FRAME\n" : "\nFCM: NON-DROP FRAME\n"), std::string::npos);
  // CMX3600 columns: event, reel in eight, track in six, the cut, then the
  // source and record timecodes.
  std::regex event(
      R"(^(\d{3,4})  (.{8}) (.{6})C        (\d\d:\d\d:\d\d[:;]\d\d) (\d\d:\d\d:\d\d[:;]\d\d) (\d\d:\d\d:\d\d[:;]\d\d) (\d\d:\d\d:\d\d[:;]\d\d)$)");
  std::vector<Cut> cuts;
  std::istringstream lines(doc);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, event)) continue;
    EXPECT_EQ(m[2].str(), "AX      ");
    EXPECT_EQ(m[4].str()[8], drop ? ';' : ':');
    auto in = timecode_frame(m[4], fps, drop), out = timecode_frame(m[5], fps, drop);
    auto rec = timecode_frame(m[6], fps, drop), rec_out = timecode_frame(m[7], fps, drop);
    EXPECT_EQ(out - in, rec_out - rec);
    cuts.push_back({in, out, rec});
  }
  return cuts;
}

TEST(TimelineRoundTrip, EveryFormatKeepsTheCutsAtEveryRate) {
  Folder dir;
  for (Rational rate : {rat(24, 1), rat(25, 1), rat(30000, 1001), rat(60, 1)}) {
    SCOPED_TRACE(rate.to_string());
    auto file = dir.path() / fmt::format("talk {}.mov", rate.num());
    auto media = recording(file, rate);
    ASSERT_TRUE(media.video);
    // A retake cut between frames 40 and 55, a gap of 12 frames before the
    // second keep, a still over the first and a caption layer on top.
    auto plan = nle_support::plan_over(media, {{10, 40}, {55, 70}}, {{1, 12}});
    plan.stills.push_back({nle_support::pts_of(media, 12), nle_support::pts_of(media, 20),
                           "still.png", 0, 0, 320, 180, 0});
    auto input = nle_support::input_for(media);
    input.overlays.push_back(
        {(dir.path() / "captions.mov").string(), "Captions", 57, 1, 0, 0, 160, 90});
    input.sounds.push_back({(dir.path() / "whoosh.wav").string(), rat(1, 2), rat(1, 1), -6, false});
    auto tl = vx_nle::frames::timeline_for(plan, media, input);
    ASSERT_TRUE(tl) << tl.error().message();
    EXPECT_EQ(tl->rate.get(), rate);
    const std::vector<Cut> expected{{10, 40, 0}, {55, 70, 42}};

    auto fcp = vx_nle::fcpxml::fcpxml(plan, media, input);
    ASSERT_TRUE(fcp) << fcp.error().message();
    EXPECT_EQ(fcpxml_cuts(fcp->text, *tl), expected);
    auto xm = vx_nle::xmeml::xmeml(plan, media, input);
    ASSERT_TRUE(xm) << xm.error().message();
    EXPECT_EQ(xmeml_cuts(xm->text, rate), expected);
    auto ot = vx_nle::otio::otio(plan, media, input);
    ASSERT_TRUE(ot) << ot.error().message();
    EXPECT_EQ(otio_cuts(ot->text, rate), expected);
    auto ed = vx_nle::edl::edl(plan, media, input);
    ASSERT_TRUE(ed) << ed.error().message();
    EXPECT_EQ(edl_cuts(ed->text, rate), expected);
  }
}

}  // namespace round_trip_test
