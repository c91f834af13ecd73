// The speech track: frame masks, thresholds and region classes on made-up
// envelopes, then on a real recording through the real model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "speech_fixture.hpp"
#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"
#include "vx_media/decode.hpp"

namespace track_test {

using namespace vx_acoustic;
using namespace vx_acoustic::track;
using vx_core::schema::speech::RegionKind;
using vx_core::schema::speech::RoomClass;
namespace fx = vx_acoustic::testing;

const vx_core::profile::Profile& defaults() {
  static const auto p = vx_core::profile::Profile::default_profile();
  return p;
}

Mask mask(std::string_view bits) {
  Mask m;
  for (char c : bits) m.push_back(c == '1');
  return m;
}

// Envelopes at 48 kHz on the 1 ms grid: `n` frames of a `floor` level, with
// flat spectra (flatness 0.5, not tonal).
Envelopes flat_envelopes(std::size_t n, float floor) {
  Envelopes e;
  e.rate = 48000;
  e.hop = 48;
  e.win = 480;
  e.rms.assign(n, floor);
  e.hf.assign(n, floor - 10);
  e.spectra.hop = 192;
  e.spectra.nfft = 1024;
  std::size_t s = (n * 48 + 191) / 192;
  e.spectra.flux.assign(s, 0.0f);
  e.spectra.flatness.assign(s, 0.5f);
  e.spectra.tonality.assign(s, 0.6f);
  return e;
}
void level(std::vector<float>& v, std::size_t a, std::size_t b, float db) {
  std::fill(v.begin() + a, v.begin() + b, db);
}
// Probabilities over n frames at 48 kHz / 48-sample hop: one window per 32 frames.
std::vector<float> probs(std::size_t n, std::size_t a, std::size_t b) {
  std::vector<float> p((n + 31) / 32, 0.0f);
  for (std::size_t w = a / 32; w < (b + 31) / 32 && w < p.size(); ++w) p[w] = 0.9f;
  return p;
}
std::vector<Region> of_kind(const TrackAnalysis& t, RegionKind k) {
  std::vector<Region> out;
  for (const auto& r : t.regions)
    if (r.kind == k) out.push_back(r);
  return out;
}

TEST(Masks, RunsGapsAndDilation) {
  EXPECT_EQ(runs(mask("0110001")), (std::vector<track::Run>{{1, 3}, {6, 7}}));
  EXPECT_TRUE(runs(mask("000")).empty());

  struct Gap {
    const char* in;
    std::size_t max_gap;
    const char* out;
  };
  for (auto c : {Gap{"1100011", 4, "1111111"}, Gap{"1100011", 3, "1100011"},
                 Gap{"0011100", 9, "0011100"}, Gap{"0100101000", 2, "0100111000"}}) {
    auto m = mask(c.in);
    fill_gaps(m, c.max_gap);
    EXPECT_EQ(m, mask(c.out)) << c.in << " " << c.max_gap;
  }
  EXPECT_EQ(dilate(mask("0001000"), 0), mask("0001000"));
  EXPECT_EQ(dilate(mask("0001000"), 2), mask("0111110"));
  EXPECT_EQ(dilate(mask("1000001"), 100), mask("1111111"));
}

TEST(Masks, VoicedIslands) {
  Mask gate(200, 0);
  std::fill(gate.begin() + 50, gate.begin() + 150, 1);
  std::vector<float> values(200, -60.0f);
  values[60] = values[130] = -20.0f;
  // 100 frames of 48 samples at 48 kHz is 100 ms; two loud frames are 2 ms.
  auto spans = voiced_islands(gate, values, 48, 48000, 100, 2, -30.0);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].first, 60 * 48);
  EXPECT_EQ(spans[0].second, 131 * 48);
  EXPECT_TRUE(voiced_islands(gate, values, 48, 48000, 101, 2, -30.0).empty());  // run too short
  EXPECT_TRUE(voiced_islands(gate, values, 48, 48000, 100, 3, -30.0).empty());  // too few loud
}

TEST(SpeechTrack, NoVoiceActivityMeansNoSpeech) {
  auto e = flat_envelopes(5000, -80.0f);
  level(e.rms, 1000, 1300, -40.0f);
  auto t = speech_track(e, {}, defaults());
  EXPECT_TRUE(std::all_of(t.vad_gate.begin(), t.vad_gate.end(), [](auto g) { return g == 0; }));
  EXPECT_FALSE(t.thresholds.speech_p50_db);
  EXPECT_EQ(t.warnings, std::vector<std::string>{std::string(kNoSpeechWarning)});
  EXPECT_TRUE(of_kind(t, RegionKind::Speech).empty());
  ASSERT_EQ(t.regions.size(), 1u);  // the loud stretch is still classified
  EXPECT_EQ(t.regions[0].start.value, 1000 * 48);
  EXPECT_EQ(t.regions[0].end.value, 1300 * 48);

  auto empty = speech_track(flat_envelopes(0, -80.0f), {}, defaults());
  EXPECT_EQ(empty.noise_floor_db, -90.0);
  EXPECT_EQ(empty.thresholds.room_class, RoomClass::Quiet);
  EXPECT_TRUE(empty.regions.empty());
  EXPECT_EQ(empty.warnings.size(), 1u);
}

TEST(SpeechTrack, FloorClampsAndThresholds) {
  struct Case {
    float floor;
    double want_floor, hi, lo;
    RoomClass room;
  };
  const Case cases[] = {
      {-50.0f, -50.0, -38.0, -44.0, RoomClass::Normal},
      {-80.0f, -80.0, -60.0, -74.0, RoomClass::Quiet},
      {-95.0f, -90.0, -60.0, -84.0, RoomClass::Quiet},
      {-20.0f, -30.0, -18.0, -24.0, RoomClass::Normal},
  };
  for (const auto& c : cases) {
    auto t = speech_track(flat_envelopes(4000, c.floor), {}, defaults());
    EXPECT_EQ(t.noise_floor_db, c.want_floor) << c.floor;
    EXPECT_EQ(t.thresholds.hi_db, c.hi) << c.floor;
    EXPECT_EQ(t.thresholds.lo_db, c.lo) << c.floor;
    EXPECT_EQ(t.thresholds.room_class, c.room) << c.floor;
  }
  auto deep = flat_envelopes(4000, -80.0f);
  std::fill(deep.hf.begin(), deep.hf.end(), -130.0f);
  EXPECT_EQ(speech_track(deep, {}, defaults()).thresholds.hf_floor_db, -110.0);
}

TEST(SpeechTrack, NoisyRoomUsesTheWiderMargin) {
  // 3 s of quiet at −50 dB, then 2 s of gated speech only 10 dB above it.
  auto e = flat_envelopes(5000, -50.0f);
  level(e.rms, 3000, 5000, -40.0f);
  auto t = speech_track(e, probs(5000, 3000, 5000), defaults());
  ASSERT_TRUE(t.thresholds.speech_p50_db);
  EXPECT_EQ(t.thresholds.room_class, RoomClass::Noisy);
  EXPECT_EQ(t.thresholds.lo_db, -42.0);
  EXPECT_TRUE(t.warnings.empty());
}

TEST(SpeechTrack, ShortStretchesByLength) {
  // Loud stretches away from any voice activity: 25 frames is a click; 26 goes
  // on to the other tests; a breath-length stretch with a flat spectrum is a
  // breath unless it peaks more than 6 dB over hi_db.
  struct Case {
    std::size_t len;
    float db;
    RegionKind kind;
  };
  const Case cases[] = {
      {25, -50.0f, RegionKind::Click},   {26, -50.0f, RegionKind::Noise},
      {300, -62.0f, RegionKind::Breath}, {300, -53.5f, RegionKind::Noise},  // hi −60: 6.5 dB over
      {800, -50.0f, RegionKind::Noise},
  };
  for (const auto& c : cases) {
    auto e = flat_envelopes(6000, -80.0f);
    level(e.rms, 3000, 3000 + c.len, c.db);
    auto t = speech_track(e, {}, defaults());
    ASSERT_EQ(t.regions.size(), 1u) << c.len;
    EXPECT_EQ(t.regions[0].kind, c.kind) << c.len << " " << c.db;
  }
}

TEST(SpeechTrack, SpeechRunsMergeIslandsAndEdges) {
  auto run_with_gap = [](std::size_t gap) {
    auto e = flat_envelopes(8000, -70.0f);
    level(e.rms, 3000, 3500, -30.0f);
    level(e.rms, 3500 + gap, 4000 + gap, -30.0f);
    level(e.hf, 3000, 4000 + gap, -40.0f);
    return speech_track(e, probs(8000, 2900, 4100 + gap), defaults());
  };
  EXPECT_EQ(of_kind(run_with_gap(39), RegionKind::Speech).size(), 1u);
  EXPECT_EQ(of_kind(run_with_gap(40), RegionKind::Speech).size(), 2u);

  // A 20-frame island is dropped unless some frame has high-band energy
  // 6 dB above hf_lo_db.
  for (bool consonant : {false, true}) {
    auto e = flat_envelopes(8000, -70.0f);
    level(e.rms, 4000, 4020, -30.0f);
    auto base = speech_track(e, probs(8000, 3900, 4100), defaults()).thresholds.hf_lo_db;
    level(e.hf, 4000, 4020, static_cast<float>(base + 5));
    if (consonant) e.hf[4010] = static_cast<float>(base + 6);
    auto t = speech_track(e, probs(8000, 3900, 4100), defaults());
    EXPECT_EQ(of_kind(t, RegionKind::Speech).size(), consonant ? 1u : 0u) << consonant;
  }

  // Ending on its loudest frame gives a soft offset; a steep fall does not.
  auto e = flat_envelopes(8000, -70.0f);
  for (std::size_t k = 3000; k < 3400; ++k) e.rms[k] = -40.0f + static_cast<float>(k - 3000) / 40;
  level(e.rms, 5000, 5300, -30.0f);
  for (std::size_t k = 5300; k < 5320; ++k) e.rms[k] = -30.0f - 2.0f * static_cast<float>(k - 5299);
  auto t = speech_track(e, probs(8000, 2950, 5450), defaults());
  auto speech = of_kind(t, RegionKind::Speech);
  ASSERT_EQ(speech.size(), 2u);
  EXPECT_TRUE(speech[0].soft_offset);
  EXPECT_FALSE(speech[1].soft_offset);
}

TEST(SpeechTrack, RealRecordingThroughTheModel) {
  fx::TempDir dir;
  auto clip = fx::make_clip(dir.path());
  const auto& profile = defaults();
  auto env = envelopes(clip.samples, clip.rate, profile);
  fx::write_wav(dir / "clip.wav", clip.samples, clip.rate);
  auto audio16 = fx::decode(dir / "clip.wav", 16000);
  auto model = vad::SileroVad::load(vad::SileroVad::find());
  ASSERT_TRUE(model) << model.error().message();
  std::vector<float> p;
  auto stream = model->stream();
  ASSERT_TRUE(stream.push(audio16, p));
  ASSERT_TRUE(std::move(stream).finish(p));

  auto t = speech_track(env, p, profile);
  const auto& th = t.thresholds;
  // Thresholds lie within the profile's clamps and in their order.
  EXPECT_GE(t.noise_floor_db, profile.noise_floor.clamp_db[0]);
  EXPECT_LE(t.noise_floor_db, profile.noise_floor.clamp_db[1]);
  EXPECT_LT(th.lo_db, th.hi_db);
  ASSERT_TRUE(th.speech_p50_db);
  EXPECT_GT(*th.speech_p50_db, th.hi_db);
  EXPECT_TRUE(t.warnings.empty());
  EXPECT_EQ(t.vad_gate.size(), env.rms.size());

  auto overlaps = [](const Region& r, fx::Span s) {
    return r.start.value < s.end && s.start < r.end.value;
  };
  auto speech = of_kind(t, RegionKind::Speech);
  for (const auto& s : clip.speech)
    EXPECT_TRUE(std::any_of(speech.begin(), speech.end(), [&](auto& r) { return overlaps(r, s); }));
  for (const auto& r : speech)
    for (const auto& pause : clip.pauses) {
      // No speech inside a pause, beyond the edges of the neighbouring sounds.
      fx::Span inner{pause.start + clip.rate / 5, pause.end - clip.rate / 5};
      EXPECT_FALSE(overlaps(r, inner)) << r.start.value << "-" << r.end.value;
    }
  // The click and the breath are found where they are, and not as speech.
  auto found = [&](fx::Span s, RegionKind kind) {
    return std::any_of(t.regions.begin(), t.regions.end(),
                       [&](auto& r) { return r.kind == kind && overlaps(r, s); });
  };
  EXPECT_TRUE(found(clip.click, RegionKind::Click));
  EXPECT_FALSE(found(clip.click, RegionKind::Speech));
  EXPECT_TRUE(found(clip.breath, RegionKind::Breath));
  EXPECT_TRUE(std::is_sorted(t.regions.begin(), t.regions.end(),
                             [](auto& a, auto& b) { return a.start < b.start; }));
}

// Whether a recording holds speech: the silent stand-in never does; else at
// least half a second of speech regions, or a floor above -60 dB.
TEST(SpeechPresence, SpeechRegionsNoiseFloorAndTheSilentStandIn) {
  using vx_core::schema::speech::Region;
  const auto at = [](std::int64_t s, std::int64_t e, RegionKind k = RegionKind::Speech) {
    return Region{{s}, {e}, k, false, false};
  };
  vx_core::schema::media::AudioInfo real;
  real.index = 1;
  real.codec = "aac";
  vx_core::schema::media::AudioInfo stand_in;
  stand_in.index = vx_media::decode::kSilentIndex;
  stand_in.codec = std::string(vx_media::decode::kSilentCodec);
  auto named_silence = stand_in;
  named_silence.index = 0;  // the codec name alone is not the mark

  struct Case {
    const char* name;
    std::vector<vx_core::schema::media::AudioInfo> audio;
    std::uint32_t rate;
    std::vector<Region> regions;
    double floor_db;
    bool speech;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"a second of speech", {real}, 48000, {at(0, 48000)}, -70, true},
      {"exactly half a second", {real}, 48000, {at(0, 12000), at(30000, 42000)}, -70, true},
      {"just under half a second", {real}, 48000, {at(0, 23999)}, -70, false},
      {"little speech in a noisy room", {real}, 48000, {at(0, 4800)}, -59.9, true},
      {"little speech at the quiet floor itself", {real}, 48000, {at(0, 4800)}, -60, false},
      {"an unmeasured floor", {real}, 48000, {}, nan, true},
      {"other kinds are not speech",
       {real},
       48000,
       {at(0, 96000, RegionKind::Breath), at(0, 96000, RegionKind::Music)},
       -70,
       false},
      // A region that ends before it starts adds nothing; it does not take
      // away the half second of the other.
      {"a reversed region", {real}, 48000, {at(0, 24000), at(40000, 20000)}, -70, true},
      {"the stand-in with speech and noise", {stand_in}, 48000, {at(0, 480000)}, -20, false},
      {"the stand-in only as the first stream", {real, stand_in}, 48000, {at(0, 48000)}, -70, true},
      {"a stream only named silence", {named_silence}, 48000, {at(0, 48000)}, -70, true},
      {"no audio streams", {}, 48000, {at(0, 48000)}, -70, true},
      {"the placeholder rate of 1 Hz", {real}, 0, {at(0, 1)}, -70, true},
  };
  for (const auto& c : cases) {
    vx_core::schema::media::MediaInfo media;
    media.audio = c.audio;
    vx_core::schema::speech::SpeechTrack t;
    if (c.rate > 0) t.source_rate = *vx_core::time::SampleRate::make(c.rate);
    t.regions = c.regions;
    t.noise_floor_db = c.floor_db;
    EXPECT_EQ(has_speech(media, t), c.speech) << c.name;
  }
}

}  // namespace track_test
