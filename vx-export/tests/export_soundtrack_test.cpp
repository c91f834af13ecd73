// The export's soundtrack from real files made by ffmpeg and measured by
// ffmpeg's volumedetect: music where it is placed and lower under speech,
// a sound effect at its time, a voice-over take at its sample, loud music
// held below clipping, an unreadable file stopping the export's audio
// before anything is written, and the companion sound and take files.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_media/probe.hpp"

namespace export_soundtrack_test {

namespace fs = std::filesystem;
namespace ex = vx_jobs::export_;
namespace am = vx_jobs::audio_mix;
namespace mu = vx_jobs::music;
namespace so = vx_jobs::sounds;
namespace vo = vx_jobs::voiceover;
namespace fx = vx_acoustic::testing;
using vx_render::audio::SampleFormat;

constexpr std::int64_t kRate = 48000;

// Volumedetect's mean and peak of a stretch, in dB.
struct Level {
  double mean = 0;
  double max = 0;
};

double number_after(const std::string& log, std::string_view key) {
  const auto at = log.rfind(key);
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  const char* from = log.data() + at + key.size();
  double value = 0;
  std::from_chars(from, log.data() + log.size(), value);
  return value;
}

class ExportSoundtrack : public support::TempDir {
 protected:
  vx_media::sidecar::Sidecar tools_ = support::media_tools();

  fs::path tone(const std::string& name, const std::string& source, int channels = 1) {
    fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac",
                  std::to_string(channels), "-c:a", "pcm_f32le", (dir_ / name).string()});
    return dir_ / name;
  }

  // Six silent seconds as the edit's own sound, so that only the soundtrack
  // is heard.
  ex::AudioInput input() {
    ex::AudioInput in;
    in.runner = &tools_;
    auto media =
        vx_media::probe::probe(tools_, tone("source.wav", "anullsrc=r=48000:cl=mono:d=6"), nullptr);
    EXPECT_TRUE(media) << media.error().message();
    in.media = *media;
    in.plan.source_rate = *vx_core::time::SampleRate::make(48000);
    in.plan.fps = *vx_core::time::FrameRate::from_parts(25, 1);
    in.plan.keeps = {{{0}, {6 * kRate}, 0, 0}};
    in.params = vx_core::profile::Profile::default_profile().audio;
    return in;
  }

  Level level(const fs::path& file, double from_s, double to_s) {
    vx_media::sidecar::RunOptions options;
    options.stage = "measuring";
    auto ran = tools_.run(vx_media::sidecar::Tool::Ffmpeg,
                          {"-nostdin", "-v", "info", "-ss", std::to_string(from_s), "-t",
                           std::to_string(to_s - from_s), "-i", file.string(), "-af",
                           "volumedetect", "-f", "null", "-"},
                          options);
    EXPECT_TRUE(ran) << ran.error().message();
    if (!ran) return {};
    return {number_after(ran->stderr_tail, "mean_volume: "),
            number_after(ran->stderr_tail, "max_volume: ")};
  }

  std::shared_ptr<const ex::Soundtrack> with(am::MixOptions options) {
    // The speaker talks for the first two seconds.
    vx_core::schema::speech::SpeechTrack speech;
    speech.regions = {{{0}, {2 * kRate}, vx_core::schema::speech::RegionKind::Speech}};
    return std::make_shared<ex::Soundtrack>(
        ex::Soundtrack{std::move(options), std::move(speech), dir_ / "mix"});
  }

  mu::Song song(const fs::path& file) {
    mu::Song s;
    s.id = "song-1";
    s.name = "Tone";
    s.file = file;
    return s;
  }

  // The song placed from `at_s` for `len_s` seconds, at its own level.
  am::Music music(const mu::Song& s, double at_s, double len_s, bool duck) {
    const mu::Clip clip{1,
                        s.id,
                        static_cast<std::int64_t>(at_s * kRate),
                        static_cast<std::int64_t>(len_s * kRate),
                        0,
                        {},
                        {}};
    am::Music m;
    m.clips = {{s, mu::place_clip(s, clip, {}, {}, kRate, false, 0, 0)}};
    if (duck) {
      vx_core::schema::plan::EditPlan plan;
      plan.keeps = {{{0}, {6 * kRate}, 0, 0}};
      m.envelope = mu::duck_envelope(mu::speech_spans(with({})->speech, plan), 6 * kRate, kRate);
    }
    return m;
  }

  so::Library library() {
    so::Library lib;
    so::Sound pop;
    pop.id = "pop";
    pop.name = "Pop";
    pop.file = tone("pop.wav", "sine=f=1000:r=48000:d=0.2");
    lib.sounds = {pop};
    return lib;
  }

  vo::Take take(const fs::path& file) {
    // Half a second of the take from its sample 12345, at 3 s on the timeline.
    return {1, file, 3 * kRate, 12345, kRate / 2, kRate, -std::numeric_limits<double>::infinity(),
            0};
  }
};

TEST_F(ExportSoundtrack, MusicPlaysWhereItIsPlacedAndRisesInThePauses) {
  ex::AudioInput in = input();
  am::MixOptions options;
  // From 0.5 s to 5.5 s; it fades in over 0.5 s and out over 1.5 s.
  options.music = music(song(tone("song.wav", "sine=f=440:r=48000:d=8")), 0.5, 5.0, true);
  in.soundtrack = with(options);
  auto frames = ex::export_audio(in, dir_ / "music.wav", SampleFormat::F32, {}, {});
  ASSERT_TRUE(frames) << frames.error();
  EXPECT_EQ(*frames, 6 * kRate);

  const Level before = level(dir_ / "music.wav", 0.0, 0.45);
  const Level speech = level(dir_ / "music.wav", 1.1, 1.9);
  const Level pause = level(dir_ / "music.wav", 2.6, 3.9);
  const Level after = level(dir_ / "music.wav", 5.55, 6.0);
  EXPECT_LT(before.max, -90);
  EXPECT_LT(after.max, -90);
  // The tone's own level under speech (a sine of 1/8 is about -21 dB).
  EXPECT_NEAR(speech.mean, -21.1, 0.5);
  EXPECT_NEAR(pause.mean - speech.mean, 6.0, 0.3);
}

TEST_F(ExportSoundtrack, EffectsAndTakesLandAtTheirTimeAndLoudMusicIsHeld) {
  struct Case {
    std::string name;
    std::function<am::MixOptions()> options;
    std::vector<std::tuple<double, double, bool>> windows;  // from, to, heard
  };
  const std::vector<Case> cases = {
      {"effect",
       [&] {
         am::MixOptions o;
         so::Placed pop;
         pop.key = "added:1";
         pop.sound = "pop";
         pop.start = 2 * kRate;
         pop.len = kRate / 5;
         o.sounds = am::Sounds{library(), {pop}};
         return o;
       },
       {{1.5, 1.99, false}, {2.01, 2.19, true}, {2.21, 2.6, false}}},
      {"take",
       [&] {
         am::MixOptions o;
         o.voiceover = vo::Mix{{take(tone("take.wav", "sine=f=440:r=48000:d=1"))}};
         return o;
       },
       {{2.5, 2.99, false}, {3.01, 3.49, true}, {3.51, 4.0, false}}},
  };
  for (const Case& c : cases) {
    ex::AudioInput in = input();
    in.soundtrack = with(c.options());
    const fs::path out = dir_ / (c.name + ".wav");
    auto frames = ex::export_audio(in, out, SampleFormat::F32, {}, {});
    ASSERT_TRUE(frames) << c.name << ": " << frames.error();
    for (const auto& [from, to, heard] : c.windows) {
      const Level l = level(out, from, to);
      if (heard)
        EXPECT_GT(l.mean, -30) << c.name << " " << from;
      else
        EXPECT_LT(l.max, -90) << c.name << " " << from;
    }
  }
  // The take's first sample lands on its timeline sample and carries the
  // file's sample 12345.
  const auto mixed = fx::decode(dir_ / "take.wav", 48000);
  const auto source = fx::decode(tone("take2.wav", "sine=f=440:r=48000:d=1"), 48000);
  ASSERT_GT(mixed.size(), static_cast<std::size_t>(3 * kRate + 10));
  EXPECT_EQ(mixed[3 * kRate - 1], 0.0f);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(mixed[3 * kRate + i], source[12345 + i], 1e-4) << i;

  // Music brought 20 dB up would clip: the limiter holds it near -1 dBFS.
  ex::AudioInput in = input();
  am::MixOptions loud;
  loud.music = music(song(dir_ / "take2.wav"), 0.0, 1.0, false);
  loud.music->clips[0].second.gain_db = 20;
  in.soundtrack = with(loud);
  ASSERT_TRUE(ex::export_audio(in, dir_ / "loud.wav", SampleFormat::F32, {}, {}));
  EXPECT_LE(level(dir_ / "loud.wav", 0.0, 1.0).max, -0.9);
  EXPECT_GT(level(dir_ / "loud.wav", 0.3, 0.6).mean, -6);
}

TEST_F(ExportSoundtrack, AnUnreadableSoundStopsTheAudioBeforeAnythingIsWritten) {
  struct Case {
    std::string name;
    std::function<am::MixOptions()> options;
    std::string names;  // what the message says
  };
  const std::vector<Case> cases = {
      {"song",
       [&] {
         am::MixOptions o;
         o.music = music(song(dir_ / "gone song.wav"), 0.5, 1.0, false);
         return o;
       },
       "gone song.wav"},
      {"effect",
       [&] {
         am::MixOptions o;
         so::Placed p;
         p.sound = "nowhere";
         p.len = 10;
         o.sounds = am::Sounds{library(), {p}};
         return o;
       },
       "a placed sound is missing from the library"},
      {"take",
       [&] {
         am::MixOptions o;
         o.voiceover = vo::Mix{{take(dir_ / "gone take.wav")}};
         return o;
       },
       "gone take.wav"},
  };
  for (const Case& c : cases) {
    ex::AudioInput in = input();
    in.soundtrack = with(c.options());
    const fs::path out = dir_ / (c.name + ".wav");
    auto frames = ex::export_audio(in, out, SampleFormat::F32, {}, {});
    ASSERT_FALSE(frames) << c.name;
    EXPECT_NE(frames.error().find(c.names), std::string::npos) << frames.error();
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_FALSE(fs::exists(fs::path(out) += ".part")) << c.name;
  }
}

TEST_F(ExportSoundtrack, EditorsGetEachSoundAndTakeAsAFileOfItsOwn) {
  const so::Library lib = library();
  so::Placed a;
  a.sound = "pop";
  a.start = kRate;
  a.len = kRate / 10;
  so::Placed same = a;
  same.start = 2 * kRate;
  same.gain_db = 0.004;  // the same hundredth of a dB
  so::Placed other = a;
  other.skip = 100;
  const std::vector<so::Placed> placed = {a, same, other};
  const fs::path folder = dir_ / "out" / "Video sounds";
  auto files = so::write_files(tools_, lib, placed, kRate, folder);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0].first, folder / "Pop.wav");
  EXPECT_EQ((*files)[1].first, folder / "Pop.wav");
  EXPECT_EQ((*files)[1].second, same);
  EXPECT_EQ((*files)[2].first, folder / "Pop 2.wav");
  auto probed = vx_media::probe::probe(tools_, folder / "Pop.wav", nullptr);
  ASSERT_TRUE(probed) << probed.error().message();
  EXPECT_EQ(probed->audio.at(0).codec, "pcm_s24le");
  EXPECT_EQ(probed->audio[0].channels, 2u);
  EXPECT_EQ(fx::decode(folder / "Pop.wav", 48000).size(), static_cast<std::size_t>(kRate / 10));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  // A folder that is there already is never written into.
  auto again = so::write_files(tools_, lib, placed, kRate, folder);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().starts_with("creating " + folder.string() + ": ")) << again.error();

  // Takes on a 24 kHz timeline: their place and length on that clock.
  const vo::Mix takes{{take(tone("take.wav", "sine=f=440:r=48000:d=1"))}};
  auto written = vo::write_files(tools_, takes, 24000, dir_ / "Video voiceover");
  ASSERT_TRUE(written) << written.error();
  ASSERT_EQ(written->size(), 1u);
  EXPECT_EQ((*written)[0],
            (vo::Written{dir_ / "Video voiceover" / "Voiceover 1.wav", 3 * kRate, kRate / 4}));
  auto take_file = vx_media::probe::probe(tools_, std::get<0>((*written)[0]), nullptr);
  ASSERT_TRUE(take_file) << take_file.error().message();
  EXPECT_EQ(take_file->audio.at(0).codec, "pcm_s24le");
  EXPECT_EQ(take_file->audio[0].channels, 1u);
  EXPECT_EQ(fx::decode(std::get<0>((*written)[0]), 48000).size(),
            static_cast<std::size_t>(kRate / 2));
}

// Beside the timelines: the effects and takes in their own folders, at
// exact times on the plan's clock; a writer that fails leaves only its own
// folder out.
TEST_F(ExportSoundtrack, TimelinesGetTheirSoundFoldersAtExactTimes) {
  ex::AudioInput in = input();
  am::MixOptions chosen;
  so::Placed pop;
  pop.sound = "pop";
  pop.start = kRate + 1;
  pop.len = kRate / 10;
  pop.volume_db = -3;
  chosen.sounds = am::Sounds{library(), {pop}};
  chosen.voiceover = vo::Mix{{take(tone("take.wav", "sine=f=440:r=48000:d=1"))}};
  const ex::Naming naming{"Launch", std::nullopt, "{title}", ""};
  const fs::path out = dir_ / "out";
  fs::create_directories(out / "Launch sounds");  // taken: the next name is used
  auto made = ex::export_companions(tools_, naming, out, in.media.path, in.plan, chosen, nullptr);
  EXPECT_TRUE(made.failures.empty()) << made.failures.front();
  ASSERT_EQ(made.sounds.size(), 1u);
  EXPECT_EQ(made.sounds[0].path, (out / "Launch sounds (2)" / "Pop.wav").string());
  EXPECT_EQ(made.sounds[0].start, *vx_core::rational::Rational::make(kRate + 1, kRate));
  EXPECT_EQ(made.sounds[0].duration, *vx_core::rational::Rational::make(1, 10));
  EXPECT_EQ(made.sounds[0].gain_db, -3);
  ASSERT_EQ(made.voiceover.size(), 1u);
  EXPECT_EQ(made.voiceover[0].path, (out / "Launch voiceover" / "Voiceover 1.wav").string());
  EXPECT_EQ(made.voiceover[0].start, vx_core::rational::Rational::integer(3));
  EXPECT_TRUE(fs::is_regular_file(made.voiceover[0].path));

  chosen.sounds->placed[0].sound = "nowhere";
  auto partly = ex::export_companions(tools_, naming, out, in.media.path, in.plan, chosen, nullptr);
  EXPECT_EQ(partly.failures,
            std::vector<std::string>{"a placed sound is missing from the library"});
  EXPECT_TRUE(partly.sounds.empty());
  ASSERT_EQ(partly.voiceover.size(), 1u);
  EXPECT_EQ(partly.voiceover[0].path, (out / "Launch voiceover (2)" / "Voiceover 1.wav").string());
}

TEST(MusicDuckCurve, PausesRiseAndFallAroundSpeech) {
  const std::int64_t r = 48000;
  // Speech, a 0.4 s pause, speech, a 2 s pause, speech.
  const std::vector<mu::Span> spans = {{0, r}, {r + r * 4 / 10, 2 * r}, {4 * r, 5 * r}};
  const auto env = mu::duck_envelope(spans, 5 * r, 48000);
  ASSERT_EQ(env.size(), 501u);
  const auto at = [&](double s) { return env[static_cast<std::size_t>(s * 100)]; };
  EXPECT_EQ(at(1.2), 0.0f);          // the short pause stays down
  EXPECT_NEAR(at(2.2), 3.0f, 1e-5);  // half-way up 0.2 s into the pause
  EXPECT_EQ(at(3.0), 6.0f);
  EXPECT_NEAR(at(3.94), 2.4f, 1e-4);  // on the way down before the speech
  EXPECT_EQ(at(4.5), 0.0f);
  // No speech at all: up over 0.4 s and up to the end.
  const auto open = mu::duck_envelope({}, r, 48000);
  EXPECT_EQ(open.front(), 0.0f);
  EXPECT_EQ(open.back(), 6.0f);
}

TEST(MixSteps, TheVoiceDucksUnderTakesAndQuietPiecesComeUpAtMostSixDb) {
  const std::uint32_t r = 48000;
  // One second of voice-over in the middle of three: the voice sits 10 dB
  // lower under it and keeps its level where the pause is long.
  std::vector<float> voice(3 * r, 1.0f);
  am::duck(voice, 1, r, std::vector<am::Span>{{r, 2 * r}}, 3 * r, 10);
  EXPECT_NEAR(voice[r + r / 2], std::pow(10.0, -0.5), 1e-5);
  EXPECT_NEAR(voice[r / 2], 1.0, 1e-5);
  EXPECT_NEAR(voice[2 * r + r * 3 / 4], 1.0, 1e-5);
  std::vector<float> same(10, 0.5f);
  am::duck(same, 1, r, std::vector<am::Span>{{0, 10}}, 10, 0);
  EXPECT_EQ(same, std::vector<float>(10, 0.5f));

  // Three pieces of speech, the last 9 dB below the others: it is raised by
  // 6 dB, the others stay.
  const float loud = 0.5f;
  const auto quiet = static_cast<float>(loud * std::pow(10.0, -9.0 / 20));
  std::vector<float> pieces(3 * r, loud);
  std::fill(pieces.begin() + 2 * r, pieces.end(), quiet);
  const std::vector<std::int64_t> starts = {0, r, 2 * r};
  const auto gains = am::level_pieces(pieces, 1, r, starts, std::vector<am::Span>{{0, 3 * r}});
  ASSERT_EQ(gains.size(), 3u);
  EXPECT_NEAR(gains[0], 0, 1e-9);
  EXPECT_NEAR(gains[2], 6, 1e-9);
  EXPECT_NEAR(pieces[r / 2], loud, 1e-6);
  EXPECT_NEAR(pieces[2 * r + r / 2], quiet * std::pow(10.0, 6.0 / 20), 1e-5);
}

}  // namespace export_soundtrack_test
