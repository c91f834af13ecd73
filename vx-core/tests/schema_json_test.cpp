// The JSON forms of the shared analysis records: media info, the speech
// track and the visual track, read from text and value trees with their
// exact messages, written as the stages write them, and the silence after a
// transcript word.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/media_json.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_core/schema/visual_json.hpp"
#include "vx_test/source_dir.hpp"

namespace schema_json_test {

using namespace vx_core;
using namespace vx_core::schema;

template <class T>
std::string err(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

template <class T>
T ok(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
  return r ? *r : T{};
}

template <class T>
std::string compact(const T& v) {
  return *json::to_json(v, json::Layout::Compact);
}

std::string golden(std::string_view name) {
  auto text = files::read_all(vx_test::source_dir() / "golden" / name);
  EXPECT_TRUE(text) << name;
  return text ? *text : std::string();
}

// Replaces the first `from` in `text`.
std::string with(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Case {
  std::string text;
  std::string want;
};

rational::Rational rat(std::int64_t n, std::int64_t d) {
  return *rational::Rational::make(n, d);
}

media::MediaInfo full_media() {
  media::VideoInfo v;
  v.index = 0;
  v.codec = "h264";
  v.profile = "High";
  v.level = 40;
  v.pix_fmt = "yuv420p";
  v.width = 1920;
  v.height = 1080;
  v.time_base = *time::TimeBase::make(rat(1, 30000));
  v.avg_frame_rate = rat(30000, 1001);
  v.r_frame_rate = rat(30000, 1001);
  v.start_pts = 0;
  v.duration_ts = 300300;
  v.nb_frames = 300;
  v.rotation_deg = 90;
  v.color = {"bt709", "bt709", "bt709", "tv"};
  v.hdr = media::Hdr::Sdr;
  v.bit_rate = 8000000;
  v.frame_pts_index = media::FrameIndexRef{"frames.vxfi", 300, 10};
  media::AudioInfo a;
  a.index = 1;
  a.codec = "aac";
  a.sample_rate = *time::SampleRate::make(48000);
  a.channels = 2;
  a.layout = "stereo";
  a.start_pts = -1024;
  a.time_base = *time::TimeBase::make(rat(1, 48000));
  a.duration_ts = 480000;
  a.decoded_samples = 480000;
  a.priming_samples = 1024;
  media::AudioInfo b = a;
  b.index = 2;
  b.layout.reset();
  b.decoded_samples.reset();
  b.priming_samples.reset();
  return media::MediaInfo{"/videos/talk.mov",
                          std::string(64, 'a'),
                          123456789,
                          "mov,mp4,m4a,3gp,3g2,mj2",
                          10010000,
                          *time::TimeBase::make(rat(1, 1000000)),
                          v,
                          {a, b}};
}

speech::SpeechTrack full_track() {
  speech::SpeechTrack t;
  t.source_rate = *time::SampleRate::make(48000);
  t.vad = {"silero_vad_v6.2.1", 512, "vad.vxf"};
  t.envelope = {10, 48, 480, "rms.vxf", "hf.vxf", "flux.vxf"};
  t.noise_floor_db = -62.5;
  t.thresholds = {-38.0, -46.25, speech::RoomClass::Quiet, -70.0, -64.5, std::nullopt};
  t.regions = {{{0}, {48000}, speech::RegionKind::Speech, true, false},
               {{48000}, {52000}, speech::RegionKind::Breath, false, true}};
  t.params_hash = std::string(64, 'f');
  return t;
}

const char* kMinimalMedia =
    R"({"path":"a.mov","blake3":"not hex","size":1,"container":"mov","duration_time_base":"1/1000000","audio":[]})";

const char* kAudio =
    R"({"index":0,"codec":"aac","sample_rate":48000,"channels":1,"start_pts":0,"time_base":"1/48000"})";

const char* kVideo =
    R"({"index":0,"codec":"h264","width":2,"height":2,"time_base":"1/30000","is_vfr":false,)"
    R"("start_pts":0,"rotation_deg":0,"color":{},"hdr":"sdr"})";

TEST(MediaJson, GoldenFileRoundTrip) {
  const auto m = full_media();
  EXPECT_EQ(*json::to_json(m), golden("media.json"));
  EXPECT_EQ(ok<media::MediaInfo>(golden("media.json")), m);
  // The review data carries the same keys in a value tree.
  EXPECT_EQ(json::from_value<media::MediaInfo>(*json::to_value(m)), m);
}

TEST(MediaJson, Reading) {
  auto m = ok<media::MediaInfo>(kMinimalMedia);
  EXPECT_FALSE(m.duration_pts);
  EXPECT_FALSE(m.video);
  EXPECT_TRUE(m.audio.empty());
  EXPECT_EQ(m.blake3, "not hex");
  EXPECT_EQ(compact(m),
            R"({"path":"a.mov","blake3":"not hex","size":1,"container":"mov","duration_pts":null,)"
            R"("duration_time_base":"1/1000000","video":null,"audio":[]})");

  auto v = ok<media::VideoInfo>(with(kVideo, R"("1/30000")", R"(" 1 : 30000 ")"));
  EXPECT_EQ(v.time_base.get(), rat(1, 30000));
  EXPECT_FALSE(v.color.primaries);
  EXPECT_EQ(compact(v),
            R"({"index":0,"codec":"h264","profile":null,"level":null,"pix_fmt":null,"width":2,)"
            R"("height":2,"time_base":"1/30000","avg_frame_rate":null,"r_frame_rate":null,)"
            R"("is_vfr":false,"start_pts":0,"duration_ts":null,"nb_frames":null,"rotation_deg":0,)"
            R"("color":{"primaries":null,"transfer":null,"matrix":null,"range":null},"hdr":"sdr",)"
            R"("bit_rate":null,"frame_pts_index":null})");
  auto halved =
      ok<media::VideoInfo>(with(kVideo, R"("is_vfr")", R"("r_frame_rate":"60/2","is_vfr")"));
  EXPECT_EQ(halved.r_frame_rate, rat(30, 1));
  EXPECT_NE(compact(halved).find(R"("r_frame_rate":"30/1")"), std::string::npos);
  EXPECT_EQ(ok<media::VideoInfo>(with(kVideo, R"("is_vfr")", R"("avg_frame_rate":null,"is_vfr")")),
            ok<media::VideoInfo>(kVideo));
  EXPECT_EQ(ok<media::AudioInfo>(kAudio).sample_rate.get(), 48000u);

  m.path = std::string("bad\xff.mov");
  auto unwritable = json::to_json(m);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().message, "path contains invalid UTF-8 characters");
}

TEST(MediaJson, Errors) {
  const std::string m = kMinimalMedia;
  const std::string v = kVideo;
  const std::string a = kAudio;
  Case media_cases[] = {
      {with(m, R"(,"audio":[])", ""), "missing field `audio` at line 1 column 95"},
      {with(m, R"("audio":[])", R"("audio":[],"frames":1)"),
       "unknown field `frames`, expected one of `path`, `blake3`, `size`, `container`, "
       "`duration_pts`, `duration_time_base`, `video`, `audio` at line 1 column 114"},
      {R"(["a.mov","x",1,"mov",null,"1/1000000",null])",
       "invalid length 7, expected struct MediaInfo with 8 elements at line 1 column 43"},
      {R"(["a.mov","x",1,"mov",null,null,null,[]])",
       "invalid type: null, expected a string at line 1 column 30"},
  };
  for (const auto& c : media_cases) EXPECT_EQ(err<media::MediaInfo>(c.text), c.want) << c.text;
  Case video_cases[] = {
      {with(v, R"("1/30000")", "30000"),
       "invalid type: integer `30000`, expected a string at line 1 column 64"},
      {with(v, R"("1/30000")", R"("0/1")"),
       "time base must be positive, got 0/1 at line 1 column 64"},
      {with(v, R"("is_vfr")", R"("avg_frame_rate":"0/0","is_vfr")"),
       "zero denominator in rational 0/0 at line 1 column 91"},
      {with(v, R"("is_vfr")", R"("avg_frame_rate":"-1/1","is_vfr")"),
       "frame rate must be positive, got -1/1 at line 1 column 92"},
      {with(v, R"("sdr")", R"("SDR")"),
       "unknown variant `SDR`, expected one of `sdr`, `hlg`, `pq`, `dolby_vision` at line 1 "
       "column 137"},
      {with(v, R"("color":{},)", ""), "missing field `color` at line 1 column 127"},
      {with(v, R"("rotation_deg":0,)", ""), "missing field `rotation_deg` at line 1 column 121"},
  };
  for (const auto& c : video_cases) EXPECT_EQ(err<media::VideoInfo>(c.text), c.want) << c.text;
  Case audio_cases[] = {
      {with(a, "48000", "0"), "sample rate must be positive, got 0 at line 1 column 40"},
      {with(a, "48000", "48000.5"),
       "invalid type: floating point `48000.5`, expected u32 at line 1 column 46"},
  };
  for (const auto& c : audio_cases) EXPECT_EQ(err<media::AudioInfo>(c.text), c.want) << c.text;
}

TEST(SpeechJson, GoldenFileRoundTrip) {
  const auto t = full_track();
  EXPECT_EQ(*json::to_json(t), golden("speech_track.json"));
  EXPECT_EQ(ok<speech::SpeechTrack>(golden("speech_track.json")), t);
  // The review view: keys in byte order.
  auto tree = json::to_value(t);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::write(*tree, json::Layout::Compact).substr(0, 22), R"({"envelope":{"flux_hop)");
  EXPECT_EQ(json::from_value<speech::SpeechTrack>(*tree), t);
}

TEST(SpeechJson, Reading) {
  const std::string thresholds =
      R"({"hi_db":-38,"lo_db":-46,"room_class":"quiet","hf_floor_db":-70,"hf_lo_db":-64})";
  EXPECT_FALSE(ok<speech::Thresholds>(thresholds).speech_p50_db);
  EXPECT_EQ(ok<speech::Thresholds>(with(thresholds, "}", R"(,"speech_p50_db":null})")),
            ok<speech::Thresholds>(thresholds));
  EXPECT_NE(compact(ok<speech::Thresholds>(thresholds)).find(R"("speech_p50_db":null)"),
            std::string::npos);
  const std::string region = R"({"start":0,"end":10,"kind":"click","soft_onset":true})";
  EXPECT_EQ(ok<speech::Region>(region),
            (speech::Region{{0}, {10}, speech::RegionKind::Click, true, false}));
  EXPECT_EQ(ok<speech::Region>(R"([0,10,"click",true,false])"), ok<speech::Region>(region));
  EXPECT_EQ(ok<speech::Region>(R"([0,10,"click",true])"), ok<speech::Region>(region));
  EXPECT_EQ(compact(ok<speech::Region>(region)),
            R"({"start":0,"end":10,"kind":"click","soft_onset":true,"soft_offset":false})");

  Case cases[] = {
      {with(thresholds, R"(,"hf_lo_db":-64)", ""), "missing field `hf_lo_db` at line 1 column 64"},
      {with(thresholds, R"("quiet")", R"("Quiet")"),
       "unknown variant `Quiet`, expected one of `quiet`, `normal`, `noisy`, `music_bed` at line 1 "
       "column 45"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<speech::Thresholds>(c.text), c.want) << c.text;
  Case region_cases[] = {
      {with(region, R"("click")", R"("hum")"),
       "unknown variant `hum`, expected one of `speech`, `breath`, `click`, `music`, `noise` at "
       "line 1 column 32"},
      {with(region, R"("soft_onset":true)", R"("soft_offset":true)"),
       "missing field `soft_onset` at line 1 column 54"},
      {R"([0,10,"click"])",
       "invalid length 3, expected struct Region with 5 elements at line 1 column 14"},
  };
  for (const auto& c : region_cases) EXPECT_EQ(err<speech::Region>(c.text), c.want) << c.text;

  const std::string track = *json::to_json(full_track(), json::Layout::Compact);
  Case track_cases[] = {
      {with(track, R"("source_rate":48000)", R"("source_rate":0)"),
       "sample rate must be positive, got 0 at line 1 column 16"},
      {with(track, R"("probs_path":"vad.vxf")", R"("probs_path":"vad.vxf","x":1)"),
       "unknown field `x`, expected one of `model`, `frame_samples_16k`, `probs_path` at line 1 "
       "column 106"},
      {with(track, R"("hop_samples":48)", R"("hop_samples":48.5)"),
       "invalid type: floating point `48.5`, expected u32 at line 1 column 146"},
      {with(track, R"("regions":[)", R"("regionz":[)"),
       "unknown field `regionz`, expected one of `source_rate`, `vad`, `envelope`, "
       "`noise_floor_db`, `thresholds`, `regions`, `params_hash` at line 1 column 393"},
  };
  for (const auto& c : track_cases) EXPECT_EQ(err<speech::SpeechTrack>(c.text), c.want) << c.text;
}

TEST(VisualJson, ReadingAndWriting) {
  const char* skipped =
      R"({"available":false,"note":"Audio only: no visual analysis.","model":"none",)"
      R"("sample_hz":0,"frames":0,"face_fraction":0,"events":[]})";
  auto t = ok<visual::VisualTrack>(skipped);
  EXPECT_EQ(t.note, "Audio only: no visual analysis.");
  EXPECT_EQ(compact(t), with(skipped, R"("face_fraction":0)", R"("face_fraction":0.0)"));
  t.note.reset();
  EXPECT_EQ(compact(t),
            R"({"available":false,"model":"none","sample_hz":0,"frames":0,"face_fraction":0.0,)"
            R"("events":[]})");
  EXPECT_EQ(ok<visual::VisualTrack>(compact(t)), t);

  auto e = ok<visual::VisualEvent>(R"([10,20,"animal",null,0.5])");
  EXPECT_FALSE(e.label);
  EXPECT_EQ(compact(e), R"({"start":10,"end":20,"kind":"animal","confidence":0.5})");
  e.label = "cat";
  EXPECT_EQ(compact(e), R"({"start":10,"end":20,"kind":"animal","label":"cat","confidence":0.5})");
  EXPECT_EQ(ok<visual::VisualEvent>(compact(e)), e);

  const std::string s = skipped;
  Case cases[] = {
      {with(s, R"("model":"none",)", ""), "missing field `model` at line 1 column 115"},
      {with(s, R"("frames":0)", R"("frames":-1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 100"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<visual::VisualTrack>(c.text), c.want) << c.text;
  Case events[] = {
      {R"({"start":0,"end":1,"kind":"Animal","confidence":1})",
       "unknown variant `Animal`, expected one of `animal`, `extra_person`, `face_missing`, "
       "`face_away`, `hand_to_lens`, `frame_change`, `intrusion` at line 1 column 34"},
      {R"({"start":0,"end":1,"kind":"animal","confidence":1,"box":[]})",
       "unknown field `box`, expected one of `start`, `end`, `kind`, `label`, `confidence` at "
       "line 1 column 55"},
      {R"([0,1,"animal",0.5])",
       "invalid type: floating point `0.5`, expected a string at line 1 "
       "column 17"},
  };
  for (const auto& c : events) EXPECT_EQ(err<visual::VisualEvent>(c.text), c.want) << c.text;
}

TEST(VisualEvent, SamplesNeverBeforeTheAudio) {
  auto rate = *time::SampleRate::make(48000);
  // Audio starts at 1 s: an event from 0.5 s to 1.5 s begins at sample 0.
  auto early = visual::event_samples(rat(1, 2), rat(3, 2), rat(1, 1), rate);
  ASSERT_TRUE(early.value());
  EXPECT_EQ(early.value()->first.value, 0);
  EXPECT_EQ(early.value()->second.value, 24000);
  // Wholly before the audio: nothing.
  EXPECT_FALSE(visual::event_samples(rat(0, 1), rat(1, 2), rat(1, 1), rate).value());
}

TEST(Transcript, PauseAfterAWord) {
  using time::SampleTime;
  auto rate = *time::SampleRate::make(48000);
  const std::pair<SampleTime, SampleTime> spans[] = {{{0}, {1000}}, {{9600}, {20000}}};
  struct PauseCase {
    std::int64_t end;
    std::optional<std::int64_t> next;
    std::int64_t audio_len;
    std::uint32_t want;
  } cases[] = {
      {1000, 48000, 96000, 179},           // to the next speech span at 9600: 8600 samples
      {500, 9000, 96000, 0},               // a span covers the word's end
      {1000, 4800, 96000, 79},             // the next word comes first
      {1000, 900, 96000, 0},               // the next word starts before this one ends
      {20000, std::nullopt, 68000, 1000},  // the last word: to the end of the audio
      {20000, 96000, 44000, 500},          // no speech after it: the audio's end
  };
  for (const auto& c : cases) {
    std::optional<SampleTime> next;
    if (c.next) next = SampleTime{*c.next};
    EXPECT_EQ(transcript::pause_after_ms({c.end}, next, spans, c.audio_len, rate), c.want) << c.end;
  }
  auto one_hz = *time::SampleRate::make(1);
  EXPECT_EQ(transcript::pause_after_ms({0}, std::nullopt, {}, std::int64_t{1} << 40, one_hz),
            std::numeric_limits<std::uint32_t>::max());
}

}  // namespace schema_json_test
