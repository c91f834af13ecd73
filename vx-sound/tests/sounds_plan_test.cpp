// The sound plan: word spans on the edit, adopting automatic placements,
// placing sounds at samples of the edit, the automatic placements of a
// video's cues and its spoken money, the built-in library measured from
// real files, the voice level and the hook question asked of the loopback
// AI service with its answer cache.

#include <gtest/gtest.h>

#include "ai_service.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_acoustic/arrays.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_sound/sounds_plan.hpp"

namespace sounds_plan_test {

namespace fs = std::filesystem;
namespace json = vx_core::json;
namespace so = vx_jobs::sounds;
namespace plan = vx_core::schema::plan;
using vx_core::schema::transcript::Word;

constexpr std::uint32_t kRate = 1000;  // one sample per millisecond keeps the numbers readable

plan::EditPlan edit(std::vector<std::pair<std::int64_t, std::int64_t>> keeps) {
  plan::EditPlan p;
  p.source_rate = *vx_core::time::SampleRate::make(kRate);
  for (auto [a, b] : keeps) {
    plan::Keep k{};
    k.a_in = {a};
    k.a_out = {b};
    p.keeps.push_back(k);
  }
  return p;
}

Word word(std::uint32_t i, std::int64_t start, std::int64_t end, std::string text = "w") {
  Word w;
  w.i = i;
  w.text = std::move(text);
  w.start = {start};
  w.end = {end};
  return w;
}

so::Sound sound(std::string id, so::Role role, double duration_s = 1.0, double peak_s = 0.0,
                std::string category = "", std::string pack = "") {
  so::Sound s;
  s.id = std::move(id);
  s.name = s.id;
  s.role = role;
  s.builtin = true;
  s.duration_s = duration_s;
  s.peak_s = peak_s;
  s.level_db = -10;
  if (!category.empty()) s.category = category;
  if (!pack.empty()) s.pack = pack;
  return s;
}

so::Placement placement(std::string key, std::string sound_id, so::Role role, std::uint32_t w) {
  so::Placement p;
  p.key = std::move(key);
  p.sound = std::move(sound_id);
  p.role = role;
  p.word = w;
  return p;
}

TEST(SoundsPlan, WordsLieWhereTheEditKeepsThem) {
  // Keeps 0–1000 and 2000–3000: the second keep starts at output 1000.
  const auto p = edit({{0, 1000}, {2000, 3000}});
  Word aligned = word(4, 100, 200);
  aligned.aligned_start = vx_core::time::SampleTime{120};
  aligned.aligned_end = vx_core::time::SampleTime{180};
  const std::vector<Word> words = {
      aligned,
      word(1, 900, 1100),   // only 100 of 200 in the first keep: half survives
      word(2, 1400, 2100),  // 100 of 700 survives: left out
      word(3, 500, 2500),   // half in each keep: the later keep wins the tie
      word(5, 2500, 2500),  // no length: nothing of it is kept
  };
  const so::WordSpans spans = so::word_spans(p, words);
  const so::WordSpans want = {{1, {900, 1000}}, {3, {1000, 1500}}, {4, {120, 180}}};
  EXPECT_EQ(spans, want);
}

TEST(SoundsPlan, AutomaticSoundsAreAdoptedOnceAndNotTooClose) {
  const so::WordSpans spans = {
      {1, {1000, 1200}}, {2, {1300, 1400}}, {3, {1400, 1500}}, {4, {5000, 5100}}};
  so::Edits edits;
  const std::vector<so::Placement> autos = {
      placement("rise", "riser", so::Role::Riser, 4), placement("pop:1", "pop", so::Role::Pop, 1),
      placement("pop:2", "pop", so::Role::Pop, 2),  // 300 ms after pop:1
      placement("pop:3", "pop", so::Role::Pop, 3),  // 400 ms after pop:1
      placement("pop:9", "pop", so::Role::Pop, 9),  // cut out of the edit
  };
  auto [kept, adopted] = so::keep_autos(autos, edits, spans, kRate);
  EXPECT_TRUE(adopted);
  std::vector<std::string> keys;
  for (const auto& k : kept) keys.push_back(k.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rise", "pop:1", "pop:3"}));

  // A second build with the same edit adopts nothing, not even another
  // riser under another key.
  auto again = autos;
  again[0].key = "rise-2";
  auto [same, more] = so::keep_autos(again, edits, spans, kRate);
  EXPECT_FALSE(more);
  EXPECT_EQ(same, kept);
}

TEST(SoundsPlan, PlacedSoundsSitOnTheirWordsAndFitTheEdit) {
  so::Library lib;
  lib.sounds = {sound("pop", so::Role::Pop, 1.0, 0.05), sound("swoosh", so::Role::Swoosh, 0.5),
                sound("riser", so::Role::Riser, 2.0, 1.5)};
  const so::WordSpans spans = {{1, {20, 100}},    {2, {2000, 2100}}, {3, {2300, 2400}},
                               {4, {4000, 4100}}, {5, {4100, 4200}}, {6, {7000, 7500}}};
  so::Edits edits;
  std::vector<so::Placement> kept = {
      placement("pop:1", "pop", so::Role::Pop, 1),
      placement("swoosh:2", "swoosh", so::Role::Swoosh, 2),
      placement("swoosh:3", "swoosh", so::Role::Swoosh, 3),  // 300 ms after: thinned
      placement("swoosh:5", "swoosh", so::Role::Swoosh, 5),  // 100 ms from a pop: goes
      placement("pop:4", "pop", so::Role::Pop, 4),
      placement("gone", "missing-sound", so::Role::Pop, 6),
      placement("cut", "pop", so::Role::Pop, 99),
      placement("rise", "riser", so::Role::Riser, 6),
  };
  kept.back().anchor = so::Anchor::End;
  kept.back().hand.lane = 7;
  // The user's own swoosh on word 3 stays however close it is.
  so::Placement mine = placement("added:1", "swoosh", so::Role::Swoosh, 3);
  mine.hand.lane = 3;
  mine.offset_ms = 10;
  edits.added = {mine};

  const auto placed = so::resolve(lib, kept, edits, spans, 8000, kRate, -20, -18);
  std::vector<std::string> keys;
  for (const auto& p : placed) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"pop:1", "swoosh:2", "added:1", "pop:4", "rise"}));

  // Its peak 50 ms in, placed 20 ms into the video: it starts at once,
  // 30 ms of it skipped, on a 60 ms fade.
  EXPECT_EQ(placed[0].at, 20);
  EXPECT_EQ(placed[0].start, 0);
  EXPECT_EQ(placed[0].skip, 30);
  EXPECT_EQ(placed[0].fade_in, 60);
  EXPECT_EQ(placed[0].len, 970);
  EXPECT_DOUBLE_EQ(placed[0].gain_db, -28);
  EXPECT_TRUE(placed[0].auto_);
  EXPECT_EQ(placed[2].at, 2310);
  EXPECT_FALSE(placed[2].auto_);
  // The riser peaks on its word's end and runs to the edit's end.
  EXPECT_EQ(placed[4].at, 7500);
  EXPECT_EQ(placed[4].start, 6000);
  EXPECT_EQ(placed[4].len, 2000);
  // Lanes 0, 3 and 7 are shown as 0, 1 and 2.
  EXPECT_EQ(placed[2].lane, 1u);
  EXPECT_EQ(placed[4].lane, 2u);

  // A fixed point unlinks a sound from its word; a sound past the edit's end
  // is not placed.
  so::Edits fixed;
  fixed.changed["pop:4"].hand = {true, so::Hand{0, 200, 0, 6000, std::nullopt}};
  const auto moved = so::resolve(lib, std::vector{kept[4]}, fixed, spans, 8000, kRate, -20, -18);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].at, 6000);
  EXPECT_EQ(moved[0].len, 200);
  EXPECT_FALSE(moved[0].linked);
  EXPECT_FALSE(moved[0].auto_);
  EXPECT_TRUE(so::resolve(lib, std::vector{kept[4]}, fixed, spans, 5999, kRate, 0, 0).empty());

  const auto at = so::place_at(lib, "transition:1", "pop", 10, 8000, kRate, -20, -18);
  ASSERT_TRUE(at);
  EXPECT_EQ(std::tuple(at->start, at->skip, at->len, at->fade_in), std::tuple(0, 40, 960, 60));
  EXPECT_FALSE(so::place_at(lib, "transition:2", "pop", 8001, 8000, kRate, 0, 0));
}

TEST(SoundsPlan, TheCuesGiveTheirSoundsInOrder) {
  so::Library lib;
  lib.sounds = {
      sound("riser", so::Role::Riser),
      sound("swoosh", so::Role::Swoosh),
      sound("ching", so::Role::Ching),
      sound("pop", so::Role::Pop),
      sound("glitch", so::Role::Pop, 0.5, 0, "Glitch", "Morvane"),
      sound("impact-a", so::Role::Pop, 0.5, 0, "Impact", "Other pack"),
      sound("impact-b", so::Role::Pop, 0.5, 0, "Impact", "Morvane SFX"),
  };
  lib.defaults[so::Role::Pop] = "impact-a";
  const std::vector<Word> words = {word(0, 0, 1), word(1, 1, 2, "it"), word(2, 2, 3, "costs"),
                                   word(3, 3, 4, "20"), word(4, 4, 5, "bucks")};
  so::Cues cues;
  cues.hook_word = 1;
  cues.hook_anchor = so::Anchor::End;
  cues.swoosh_words = {2, 2, 3};
  cues.pop_words = {1, 2, 3, 4};
  cues.tap_words = {4, 0, 0};
  cues.accent_categories = {{1, "Impact"}, {2, "Impact"}, {3, "Impact"}, {4, "Glitch"}};
  const auto got = so::automatic(lib, words, cues);
  std::vector<std::string> seen;
  for (const auto& p : got) seen.push_back(p.key + "=" + p.sound);
  EXPECT_EQ(seen, (std::vector<std::string>{"rise=riser", "swoosh:2=swoosh", "swoosh:3=swoosh",
                                            "pop:1=impact-b", "pop:2=impact-a", "pop:3=impact-b",
                                            "pop:4=impact-a", "tap:0=impact-a", "ching:3=ching"}));
  EXPECT_EQ(got[0].anchor, so::Anchor::End);
  EXPECT_EQ(got[7].volume_db, -8);

  // Without a riser or a hook there is no riser; nothing else is asked for.
  so::Library bare;
  bare.sounds = {sound("pop", so::Role::Pop)};
  EXPECT_TRUE(so::automatic(bare, words, so::Cues{}).empty());
}

TEST(SoundsPlan, SpokenMoneyIsFound) {
  struct Case {
    const char* text;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"I made $5,000 last month", {2}},
      {"it costs 20 bucks", {2}},
      {"a couple hundred dollars", {0}},
      {"we raised 2 million", {2}},
      {"we made 2 million views", {}},
      {"5 people", {}},
      {"twenty-five dollars", {0}},
      {"50 grand", {0}},
      {"we earned 10k", {2}},
  };
  for (const auto& c : cases) {
    std::vector<Word> words;
    std::string_view text = c.text;
    std::uint32_t i = 0;
    while (!text.empty()) {
      const auto space = text.find(' ');
      words.push_back(word(i++, 0, 1, std::string(text.substr(0, space))));
      text = space == std::string_view::npos ? "" : text.substr(space + 1);
    }
    EXPECT_EQ(so::money_words(words), c.want) << c.text;
  }
}

class SoundsLibrary : public support::TempDir {};

// The built-in sounds are measured from their files: 0.2 s of tone, then
// 0.3 s of silence.
TEST_F(SoundsLibrary, BuiltInSoundsAreMeasuredAndThePersonsDefaultsChecked) {
  const fs::path builtin = dir_ / "sounds";
  fs::create_directories(builtin / "library");
  for (const char* name : {"riser", "swoosh", "ching", "pop", "hit", "glitch"})
    vx_acoustic::testing::must_run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                    "sine=f=440:r=48000:d=0.2,volume=0.5", "-af",
                                    "apad=pad_dur=0.3",
                                    (builtin / (std::string(name) + ".wav")).string()});
  support::write(builtin / "library" / "index.json",
                 R"([{"id":"boom","pack":"Morvane SFX","file":"boom.wav","category":"Impact",
                      "name":"Boom","duration_s":1,"peak_s":0.1,"level_db":-12}])");
  const fs::path user = dir_ / "data" / "sounds";
  so::UserLibrary mine;
  mine.defaults = {{so::Role::Pop, "boom"}, {so::Role::Riser, "pop"}};
  ASSERT_TRUE(so::save_user_library(user, mine));
  so::set_builtin_dir(builtin);

  const auto tools = support::media_tools();
  auto lib = so::library(tools, user);
  ASSERT_TRUE(lib) << lib.error();
  ASSERT_EQ(lib->sounds.size(), 7u);
  const so::Sound& riser = lib->sounds[0];
  EXPECT_EQ(riser.file, builtin / "riser.wav");
  EXPECT_EQ(riser.pack, "Morvane");
  EXPECT_NEAR(riser.duration_s, 0.5, 0.001);
  EXPECT_LT(riser.peak_s, 0.2);
  // The generator's sine has an amplitude of 1/8, halved here: a mean
  // square of 1/512, and the loudest 300 ms hold 200 ms of it.
  EXPECT_NEAR(riser.level_db, 10 * std::log10(1.0 / 512 * 2 / 3), 0.3);
  EXPECT_EQ(lib->sounds[6].id, "boom");
  // "pop" is no riser: only the pack's pop default stays.
  EXPECT_EQ(lib->defaults, (std::map<so::Role, std::string>{{so::Role::Pop, "boom"}}));

  auto silent = so::measure(tools, dir_ / "missing.wav");
  EXPECT_FALSE(silent);
}

TEST_F(SoundsLibrary, TheVoiceLevelIsTakenWhereSpeechIsKept) {
  vx_acoustic::arrays::ArrayFile rms;
  rms.rate = kRate;
  rms.period = {100, 1};  // a frame per 100 samples
  rms.values = {-10, -10, -90, -30, -30, -30, -30, -30, -30, -30};
  const fs::path file = dir_ / "rms.vxf";
  ASSERT_TRUE(vx_core::files::write_atomic(file, vx_acoustic::arrays::to_bytes(rms)));
  vx_core::schema::speech::SpeechTrack speech;
  speech.regions = {{{0}, {300}, vx_core::schema::speech::RegionKind::Speech},
                    {{300}, {1000}, vx_core::schema::speech::RegionKind::Noise}};
  // Two frames at -10 dB; the frame at -90 dB does not count.
  EXPECT_NEAR(so::voice_db(file, speech, edit({{0, 1000}})), -10, 1e-9);
  // Speech that the edit cut out, or no frames at all.
  EXPECT_EQ(so::voice_db(file, speech, edit({{400, 1000}})), -20);
  EXPECT_EQ(so::voice_db(dir_ / "none.vxf", speech, edit({{0, 1000}})), -20);
}

TEST_F(SoundsLibrary, TheHookIsAskedOnceAndKept) {
  ai_service::AiService service;
  vx_retake::client::DirectJson transport{service.authorities()};
  vx_retake::client::AiContext ai;
  ai.api_key = "k";
  ai.model = "claude-loopback";
  ai.url = service.url("/v1/messages");
  ai.transport = &transport;
  ai.sleep = [](vx_retake::client::Duration) {};

  using ai_service::message_body;
  service.script({{200, message_body(R"({"has_hook":true,"hook_end_word":7})")},
                  {200, message_body(R"({"has_hook":true,"hook_end_word":40})")},
                  {200, message_body(R"({"has_hook":"yes","hook_end_word":3})")},
                  {200, message_body(R"({"has_hook":true,"hook_end_word":2.0})")},
                  {200, message_body("no json here")},
                  {200, message_body("{}", "refusal")}});
  auto first = so::ask_hook(ai, "<words>", 40);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (so::HookAnswer{true, 7}));
  EXPECT_EQ(*so::ask_hook(ai, "<words>", 40), (so::HookAnswer{false, 40}));
  EXPECT_EQ(*so::ask_hook(ai, "<words>", 40), (so::HookAnswer{false, 3}));
  EXPECT_EQ(*so::ask_hook(ai, "<words>", 40), (so::HookAnswer{true, 0}));
  auto prose = so::ask_hook(ai, "<words>", 40);
  ASSERT_FALSE(prose);
  EXPECT_TRUE(prose.error().starts_with("the hook answer didn't parse: ")) << prose.error();
  EXPECT_EQ(so::ask_hook(ai, "<words>", 40).error(), "The AI edit declined");

  const auto seen = service.seen();
  ASSERT_FALSE(seen.empty());
  const auto body = *json::parse(seen[0].body);
  EXPECT_EQ(body, so::hook_body("claude-loopback", "<words>"));
  EXPECT_EQ(body.find("max_tokens")->as_pos_int(), 2000u);
  const auto& task = body.find("system")->as_array()[0].find("text")->as_string();
  EXPECT_EQ(task.size(), 511u);
  EXPECT_EQ(*body.find("output_config")->find("format")->find("schema"), so::hook_schema());

  // The answer is kept under its key; null keeps "no hook".
  const std::string key = so::hook_key("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(so::load_hook(dir_, key), so::CachedHook{});
  ASSERT_TRUE(so::save_hook(dir_, key, 7u));
  EXPECT_EQ(so::load_hook(dir_, key), (so::CachedHook{true, true, 7}));
  EXPECT_EQ(support::read(dir_ / "sounds" / ("hook_" + key + ".json")), R"({"hook_end_word":7})");
  ASSERT_TRUE(so::save_hook(dir_, key, std::nullopt));
  EXPECT_EQ(so::load_hook(dir_, key), (so::CachedHook{true, false, 0}));
  support::write(dir_ / "sounds" / ("hook_" + key + ".json"), "{broken");
  EXPECT_EQ(so::load_hook(dir_, key), so::CachedHook{});
}

}  // namespace sounds_plan_test
