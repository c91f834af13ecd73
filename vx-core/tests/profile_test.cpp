#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vx_core/profile.hpp"

namespace profile_test {

using namespace vx_core::profile;

// ---- editing the built-in text ------------------------------------------

std::string builtin() {
  return std::string(default_toml());
}

std::size_t section_start(const std::string& doc, std::string_view section) {
  auto at = doc.find("[" + std::string(section) + "]\n");
  EXPECT_NE(at, std::string::npos) << section;
  return at;
}

// The start of `key`'s line inside `[section]`.
std::size_t key_line(const std::string& doc, std::string_view section, std::string_view key) {
  auto s = section_start(doc, section);
  auto k = doc.find("\n" + std::string(key) + " =", s);
  EXPECT_NE(k, std::string::npos) << key;
  EXPECT_LT(k, doc.find("\n[", s + 1)) << key << " is not in " << section;
  return k + 1;
}

// The document with `key = value` in place of the key's line in `[section]`.
std::string set_value(std::string doc, std::string_view section, std::string_view key,
                      std::string_view value) {
  auto k = key_line(doc, section, key);
  doc.replace(k, doc.find('\n', k) - k, std::string(key) + " = " + std::string(value));
  return doc;
}

std::string remove_key(std::string doc, std::string_view section, std::string_view key) {
  auto k = key_line(doc, section, key);
  doc.erase(k, doc.find('\n', k) + 1 - k);
  return doc;
}

std::string add_line(std::string doc, std::string_view section, std::string_view line) {
  auto s = section_start(doc, section);
  doc.insert(doc.find('\n', s) + 1, std::string(line) + "\n");
  return doc;
}

// The document without `[section]` and with `section = value` at its top,
// where a key belongs to the document itself.
std::string with_section(std::string doc, std::string_view section, std::string_view value) {
  auto s = section_start(doc, section);
  auto end = doc.find("\n\n", s);
  doc.erase(s, end == std::string::npos ? std::string::npos : end + 2 - s);
  return std::string(section) + " = " + std::string(value) + "\n" + doc;
}

Profile read_ok(std::string_view doc) {
  auto p = Profile::from_toml(doc);
  EXPECT_TRUE(p) << p.error().message();
  return p ? *p : Profile{};
}

std::string read_err(std::string_view doc) {
  auto p = Profile::from_toml(doc);
  EXPECT_FALSE(p) << doc;
  return p ? std::string() : p.error().message();
}

// The reason is the report's last line; the lines above locate it.
std::string reason_of(std::string_view doc) {
  auto m = read_err(doc);
  return m.substr(m.rfind('\n') + 1);
}

// The member text of `"key":` in the hash text, up to the next ',' or '}'.
std::string json_member(const std::string& json, std::string_view key) {
  auto at = json.find("\"" + std::string(key) + "\":");
  EXPECT_NE(at, std::string::npos) << key;
  at += key.size() + 3;
  auto end = json[at] == '[' ? json.find(']', at) + 1 : json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

// The expected built-in values, written out independently of the text.
Profile expected_defaults() {
  Profile p;
  p.vad = {0.5f, 0.35f, 1};
  p.envelope = {80, 10, 1, {4000, 12000}, {3000, 7500}, 1024, 4};
  p.noise_floor = {0.2f, 10.0, 2000, 5.0, {-90.0, -30.0}};
  p.thresholds = {12.0, -60.0, 6.0, 15.0, 8.0, -70.0, 6.0, 3.0};
  p.speech = {150, 40, 30};
  p.music_bed = {0.25f, -70.0, 3000, 0.30, 150, 300, 10, false};
  p.breath = {150, 700, 0.30f, 6.0, 20, BreathMode::Remove, -12};
  p.click = {15};
  p.onset = {80, 15, 6.0, 80, -0.25};
  p.verifier = {25, 400, 30, 35, 5, 3.0, 8};
  p.planner = {
      20,  60,  60,  60,  90,  80,  200, 35,  20,  96,   20, 3.0, 20.0, CuttingMode::Transcript,
      150, 200, 150, 150, 150, 250, 100, 120, 3.0, false};
  p.audio = {8, 2, 0.7, 3};
  p.transcribe = {250,
                  200,
                  150,
                  200,
                  150,
                  0.5,
                  120,
                  250,
                  20,
                  150,
                  20,
                  120,
                  3,
                  8,
                  false,
                  true,
                  WhisperxModel::LargeV3Turbo,
                  300};
  p.retake = {"medium", true, false, RetakePrompt::Stack, false, false, false, false};
  p.vision = {false, 5,    0.5,  0.5,  0.01, 1000, 45.0, 35.0, 0.5, 2,    0.25,  600,  0.12, 40.0,
              0.6,   30.0, 0.06, 2000, 400,  0.3,  0.5,  0.5,  4.0, 1000, 10000, 0.35, 2000, 60};
  return p;
}

constexpr std::string_view kDefaultHash =
    "1863fdfe91fadac944535c57d0603e5484fc1d535d3759a069d22d871ee97994";

// ---- the built-in text and its values ------------------------------------

TEST(ProfileText, HeaderAndSize) {
  auto t = default_toml();
  EXPECT_TRUE(t.starts_with(
      "# Vantrel default profile. Every value here is hashed into `params_hash` (§6).\n"
      "# Times are integer milliseconds; levels are dB; probabilities are 0..1.\n\n[vad]\n"));
  EXPECT_EQ(t.size(), 10627u);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 179);
  EXPECT_TRUE(t.ends_with("\n"));
}

TEST(ProfileText, ReadsToTheDefaults) {
  auto p = Profile::default_profile();
  EXPECT_EQ(p, expected_defaults());
  EXPECT_EQ(p.vision.away_yaw_deg, 45.0);  // written as the integer 45
  EXPECT_EQ(p, read_ok(default_toml()));
}

TEST(ProfileText, EveryCallReadsAnIndependentValue) {
  auto a = Profile::default_profile();
  auto b = Profile::default_profile();
  a.retake.effort = "high";
  EXPECT_EQ(b.retake.effort, "medium");
}

// ---- the hash text and the fingerprint ----------------------------------

TEST(ParamsHash, DefaultTextByteForByte) {
  auto p = Profile::default_profile();
  auto json = p.params_json();
  EXPECT_EQ(json.size(), 3171u);
  EXPECT_TRUE(json.starts_with(
      R"({"vad":{"on":0.5,"off":0.35,"dilate_frames":1},"envelope":{"hpf_hz":80,"win_ms":10,"hop_ms":1,"hf_band_hz":[4000,12000],"hf_band_low_rate_hz":[3000,7500],"flux_nfft_at_48k":1024,"flux_hop_ms":4},"noise_floor":{"vad_quiet_p":0.2,"percentile":10.0,"min_noise_ms":2000,"fallback_percentile":5.0,"clamp_db":[-90.0,-30.0]},)"));
  EXPECT_TRUE(json.ends_with(
      R"("camera_motion_cells":0.35,"inattention_min_ms":2000,"inattention_pad_ms":60}})"));
  for (
      std::string_view part : {
          R"("speech":{"near_hi_ms":150,"merge_gap_ms":40,"min_island_ms":30})",
          R"("music_bed":{"max_tonality":0.25,"min_level_db":-70.0,"min_tonal_ms":3000,"min_tonal_fraction":0.3,"conservative_pad_ms":150,"conservative_min_cut_ms":300,"conservative_xfade_ms":10,"conservative":false})",
          R"("breath":{"min_ms":150,"max_ms":700,"min_flatness":0.3,"max_above_hi_db":6.0,"merge_gap_ms":20,"mode":"remove","attenuate_db":-12})",
          R"("click":{"max_ms":15})",
          R"("onset":{"soft_onset_lookback_ms":80,"soft_onset_min_lead_ms":15,"soft_onset_hf_above_floor_db":6.0,"soft_offset_window_ms":80,"soft_offset_slope_db_per_ms":-0.25})",
          R"("retake":{"effort":"medium","server_fallback":true,"trim_opening_okay":false,"prompt":"stack","policy":false,"guard":false,"tiers":false,"considered":false})",
          R"("whisperx":true,"whisperx_model":"large_v3_turbo","merge_overlap_ms":300})",
          R"("away_yaw_deg":45.0,)",
      })
    EXPECT_NE(json.find(part), std::string::npos) << part;
  EXPECT_EQ(p.params_hash(), kDefaultHash);
}

TEST(ParamsHash, FloatAndTextLayout) {
  struct Case {
    void (*edit)(Profile&);
    std::string_view key;
    std::string_view text;
  } cases[] = {
      {[](Profile& p) { p.vision.away_yaw_deg = 1e16; }, "away_yaw_deg", "1e+16"},
      {[](Profile& p) { p.vision.away_yaw_deg = 1e15; }, "away_yaw_deg", "1000000000000000.0"},
      {[](Profile& p) { p.vision.away_yaw_deg = 1.5e15; }, "away_yaw_deg", "1500000000000000.0"},
      {[](Profile& p) { p.vision.away_yaw_deg = -90.0; }, "away_yaw_deg", "-90.0"},
      {[](Profile& p) { p.vision.away_yaw_deg = 123.456; }, "away_yaw_deg", "123.456"},
      {[](Profile& p) { p.vision.away_yaw_deg = 0.00001; }, "away_yaw_deg", "0.00001"},
      {[](Profile& p) { p.vision.away_yaw_deg = 0.000001; }, "away_yaw_deg", "1e-6"},
      {[](Profile& p) { p.vision.away_yaw_deg = 2.5e-7; }, "away_yaw_deg", "2.5e-7"},
      {[](Profile& p) { p.vision.away_yaw_deg = -1.25e300; }, "away_yaw_deg", "-1.25e+300"},
      {[](Profile& p) { p.vision.away_yaw_deg = 0.0; }, "away_yaw_deg", "0.0"},
      {[](Profile& p) { p.vision.away_yaw_deg = -0.0; }, "away_yaw_deg", "-0.0"},
      {[](Profile& p) { p.vision.away_yaw_deg = std::nan(""); }, "away_yaw_deg", "null"},
      {[](Profile& p) { p.vision.away_yaw_deg = -HUGE_VAL; }, "away_yaw_deg", "null"},
      {[](Profile& p) { p.vad.on = 0.1f; }, "on", "0.1"},
      {[](Profile& p) { p.vad.on = 0.000001f; }, "on", "0.000001"},
      {[](Profile& p) { p.vad.on = 1e-7f; }, "on", "1e-7"},
      {[](Profile& p) { p.vad.on = 1e12f; }, "on", "1000000000000.0"},
      {[](Profile& p) { p.vad.on = 1e13f; }, "on", "1e+13"},
      {[](Profile& p) { p.vad.on = 16777216.0f; }, "on", "16777216.0"},
      {[](Profile& p) { p.vad.on = std::numeric_limits<float>::infinity(); }, "on", "null"},
      {[](Profile& p) { p.breath.attenuate_db = -2147483647 - 1; }, "attenuate_db", "-2147483648"},
      {[](Profile& p) { p.breath.max_ms = 4294967295u; }, "max_ms", "4294967295"},
      {[](Profile& p) {
         p.noise_floor.clamp_db = {-0.5, 1e20};
       },
       "clamp_db", "[-0.5,1e+20]"},
      {[](Profile& p) { p.retake.effort = "a\"b\\c/\x01\x1f\b\t\n\f\r\x7f\xc3\xa9"; }, "effort",
       R"("a\"b\\c/\u0001\u001f\b\t\n\f\r)"
       "\x7f\xc3\xa9\""},
      {[](Profile& p) { p.planner.cutting_mode = CuttingMode::Sound; }, "cutting_mode",
       R"("sound")"},
      {[](Profile& p) { p.transcribe.whisperx_model = WhisperxModel::LargeV3; }, "whisperx_model",
       R"("large_v3")"},
      {[](Profile& p) { p.retake.prompt = RetakePrompt::EditingRules; }, "prompt",
       R"("editing_rules")"},
  };
  for (const auto& c : cases) {
    auto p = expected_defaults();
    c.edit(p);
    EXPECT_EQ(json_member(p.params_json(), c.key), c.text) << c.text;
  }
}

TEST(ParamsHash, SameValuesWrittenDifferentlyHashAlike) {
  // The built-in text rewritten: no comments, sections and keys in reverse
  // order, odd spacing, whole floats with a decimal point, and three
  // sections in the other accepted forms.
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::istringstream in{builtin()};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    line = line.substr(0, line.find('#'));
    line.erase(line.find_last_not_of(' ') + 1);
    auto eq = line.find(" = ");
    sections.back().second.push_back(line.substr(0, eq) + "   =\t" + line.substr(eq + 3));
  }
  std::string doc =
      "vad = [0.5, 0.35, 1, \"ignored\"]\n"
      "click = { max_ms = 15 }\n"
      "audio.linear_corr = 0.70\naudio.edge_fade_ms = 3\naudio.xfade_min_ms = 2\n"
      "audio.xfade_ms = 8\n";
  for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
    if (s->first == "vad" || s->first == "click" || s->first == "audio") continue;
    doc += "\n  [ " + s->first + " ]  # a comment\n";
    for (auto k = s->second.rbegin(); k != s->second.rend(); ++k) doc += *k + "\n";
  }
  for (std::string_view key : {"away_yaw_deg", "away_pitch_deg", "settle_luma"}) {
    auto at = doc.find(std::string(key) + "   =\t");
    ASSERT_NE(at, std::string::npos);
    doc.insert(doc.find('\n', at), ".0");
  }
  auto p = read_ok(doc);
  EXPECT_EQ(p, expected_defaults());
  EXPECT_EQ(p.params_hash(), kDefaultHash);
}

TEST(ParamsHash, EverySingleChangeChangesIt) {
  struct Edit {
    std::string_view section, key, value;
  } edits[] = {
      {"vision", "enabled", "true"},
      {"music_bed", "conservative", "true"},
      {"planner", "protect_voiced_islands", "true"},
      {"envelope", "hop_ms", "2"},
      {"vision", "inattention_pad_ms", "61"},
      {"vad", "off", "0.36"},
      {"vad", "on", "0.5000001"},  // the next 32-bit value above 0.5
      {"noise_floor", "clamp_db", "[-90.0, -29.0]"},
      {"envelope", "hf_band_hz", "[4001, 12000]"},
      {"breath", "attenuate_db", "-11"},
      {"breath", "mode", "\"keep\""},
      {"retake", "effort", "\"high\""},
      {"retake", "prompt", "\"editing_rules\""},
      {"transcribe", "whisperx_model", "\"large_v3\""},
      {"audio", "linear_corr", "0.7000000000000001"},
  };
  std::set<std::string> hashes{std::string(kDefaultHash)};
  for (const auto& e : edits) {
    auto p = read_ok(set_value(builtin(), e.section, e.key, e.value));
    auto h = p.params_hash();
    EXPECT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(hashes.insert(h).second) << e.section << "." << e.key;
  }
}

// BLAKE3 of a text by the b3sum program, for an independent check.
std::string b3sum_of(const std::string& text) {
  auto dir =
      std::filesystem::temp_directory_path() / ("vantrel-profile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "params.json";
  std::ofstream(file, std::ios::binary) << text;
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string path = file.string();
  char* argv[] = {const_cast<char*>("b3sum"), const_cast<char*>("--no-names"), path.data(),
                  nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "b3sum", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);
  return out.substr(0, out.find('\n'));
}

TEST(ParamsHash, AgreesWithB3sum) {
  auto p = Profile::default_profile();
  EXPECT_EQ(b3sum_of(p.params_json()), kDefaultHash);
  p.retake.effort = "é\n";
  p.vision.away_yaw_deg = 1e-9;
  EXPECT_EQ(b3sum_of(p.params_json()), p.params_hash());
}

// ---- reading: accepted forms ----------------------------------------------

TEST(ProfileRead, AcceptedFormsAndConversions) {
  auto defaults = expected_defaults();
  struct Case {
    std::string doc;
    void (*expect)(Profile&);  // turns the defaults into the expected profile
  } cases[] = {
      {with_section(builtin(), "vad", "{ on = 0.5, off = 0.35, dilate_frames = 1 }"),
       [](Profile&) {}},
      {with_section(builtin(), "vad", "[0.5, 0.35, 1]"), [](Profile&) {}},
      {with_section(builtin(), "vad", "[0.5, 0.35, 1, 7, \"x\"]"), [](Profile&) {}},
      {set_value(builtin(), "vad", "on", "1"), [](Profile& p) { p.vad.on = 1.0f; }},
      {set_value(builtin(), "vad", "on", "1e39"),
       [](Profile& p) { p.vad.on = std::numeric_limits<float>::infinity(); }},
      {set_value(builtin(), "noise_floor", "percentile", "10"), [](Profile&) {}},
      {set_value(builtin(), "noise_floor", "clamp_db", "[-90, -30]"), [](Profile&) {}},
      {set_value(builtin(), "noise_floor", "clamp_db", "[-1.5, 2.5, \"x\"]"),
       [](Profile& p) {
         p.noise_floor.clamp_db = {-1.5, 2.5};
       }},
      {set_value(builtin(), "envelope", "hf_band_hz", "[1, 2, 3]"),
       [](Profile& p) {
         p.envelope.hf_band_hz = {1, 2};
       }},
      {set_value(builtin(), "envelope", "hop_ms", "0"), [](Profile& p) { p.envelope.hop_ms = 0; }},
      {set_value(builtin(), "click", "max_ms", "4294967295"),
       [](Profile& p) { p.click.max_ms = 4294967295u; }},
      {set_value(builtin(), "breath", "attenuate_db", "-2147483648"),
       [](Profile& p) { p.breath.attenuate_db = -2147483647 - 1; }},
      {set_value(builtin(), "breath", "mode", "{ keep = {} }"),
       [](Profile& p) { p.breath.mode = BreathMode::Keep; }},
      {set_value(builtin(), "breath", "mode", "{ attenuate = [] }"),
       [](Profile& p) { p.breath.mode = BreathMode::Attenuate; }},
      {set_value(builtin(), "planner", "cutting_mode", "{ sound = {} }"),
       [](Profile& p) { p.planner.cutting_mode = CuttingMode::Sound; }},
      {set_value(builtin(), "retake", "effort", "\"\""), [](Profile& p) { p.retake.effort = ""; }},
      {set_value(builtin(), "vision", "face_min_area", "1"),
       [](Profile& p) { p.vision.face_min_area = 1.0; }},
      {set_value(builtin(), "vision", "sample_hz", "0"),
       [](Profile& p) { p.vision.sample_hz = 0; }},
      // Keys a section may leave out.
      {remove_key(builtin(), "music_bed", "conservative"), [](Profile&) {}},
      {remove_key(remove_key(builtin(), "planner", "cutting_mode"), "planner",
                  "protect_voiced_islands"),
       [](Profile&) {}},
      {remove_key(builtin(), "transcribe", "refine_words"), [](Profile&) {}},
      {with_section(builtin(), "retake", "{ effort = \"medium\", server_fallback = true }"),
       [](Profile&) {}},
      {with_section(builtin(), "retake", "[\"low\", false]"),
       [](Profile& p) {
         p.retake = {"low", false, false, RetakePrompt::Stack, false, false, false, false};
       }},
      {with_section(builtin(), "music_bed", "[0.25, -70, 3000, 0.3, 150, 300, 10]"),
       [](Profile&) {}},
      {with_section(
           builtin(), "planner",
           "[20, 60, 60, 60, 90, 80, 200, 35, 20, 96, 20, 3, 20, \"sound\", 150, 200, 150, "
           "150, 150, 250, 100, 120, 3]"),
       [](Profile& p) { p.planner.cutting_mode = CuttingMode::Sound; }},
      {with_section(builtin(), "audio", "[8, 2, 0.7, 3]"), [](Profile&) {}},
  };
  for (auto& c : cases) {
    auto want = defaults;
    c.expect(want);
    EXPECT_EQ(read_ok(c.doc), want) << c.doc.substr(0, 200);
  }
}

TEST(RetakeParams, WithSettings) {
  auto built_in = expected_defaults().retake;
  auto on = built_in.with_settings(true);
  EXPECT_TRUE(on.trim_opening_okay);
  EXPECT_TRUE(on.policy);
  on.trim_opening_okay = on.policy = false;
  EXPECT_EQ(on, built_in);
  EXPECT_EQ(built_in.with_settings(false), built_in);

  auto policy = built_in;
  policy.policy = true;
  EXPECT_TRUE(policy.with_settings(false).policy);
  EXPECT_FALSE(policy.with_settings(false).trim_opening_okay);

  auto trim = built_in;
  trim.trim_opening_okay = true;
  EXPECT_FALSE(trim.with_settings(false).trim_opening_okay);
  EXPECT_FALSE(trim.with_settings(false).policy);
}

// ---- reading: every reason in its exact words ----------------------------

TEST(ProfileRead, Reasons) {
  const std::string sections =
      "one of `vad`, `envelope`, `noise_floor`, `thresholds`, `speech`, `music_bed`, `breath`, "
      "`click`, `onset`, `verifier`, `planner`, `audio`, `transcribe`, `retake`, `vision`";
  const std::string vad_only = "[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1\n";
  struct Case {
    std::string doc;
    std::string reason;
  } cases[] = {
      // The document and its sections.
      {"", "missing field `vad`"},
      {vad_only, "missing field `envelope`"},
      {builtin() + "\n[extra]\n", "unknown field `extra`, expected " + sections},
      {"extra = 1\n" + builtin(), "unknown field `extra`, expected " + sections},
      {with_section(builtin(), "vad", "\"abc\""),
       "invalid type: string \"abc\", expected struct VadParams"},
      {with_section(builtin(), "vad", "5"), "invalid type: integer `5`, expected struct VadParams"},
      {with_section(builtin(), "vad", "1.5"),
       "invalid type: floating point `1.5`, expected struct VadParams"},
      {with_section(builtin(), "verifier", "true"),
       "invalid type: boolean `true`, expected struct VerifierParams"},
      {with_section(builtin(), "audio", "1979-05-27"),
       "invalid type: datetime, expected struct AudioParams"},
      {with_section(builtin(), "vad", "[0.5]"),
       "invalid length 1, expected struct VadParams with 3 elements"},
      {with_section(builtin(), "click", "[]"),
       "invalid length 0, expected struct ClickParams with 1 element"},
      {with_section(builtin(), "onset", "[80, 15, 6, 80]"),
       "invalid length 4, expected struct OnsetParams with 5 elements"},
      {with_section(builtin(), "speech", "[150]"),
       "invalid length 1, expected struct SpeechParams with 3 elements"},
      {with_section(builtin(), "music_bed", "[0.25, -70, 3000, 0.3, 150, 300]"),
       "invalid length 6, expected struct MusicBedParams with 8 elements"},
      {with_section(builtin(), "breath", "[150, 700, 0.3, 6, 20, \"remove\"]"),
       "invalid length 6, expected struct BreathParams with 7 elements"},
      {with_section(builtin(), "verifier", "[25, 400, 30, 35, 5, 3.0]"),
       "invalid length 6, expected struct VerifierParams with 7 elements"},
      {with_section(builtin(), "planner",
                    "[20, 60, 60, 60, 90, 80, 200, 35, 20, 96, 20, 3.0, 20.0]"),
       "invalid length 14, expected struct PlannerParams with 24 elements"},
      {with_section(builtin(), "audio", "[8, 2, 0.7]"),
       "invalid length 3, expected struct AudioParams with 4 elements"},
      {with_section(builtin(), "transcribe",
                    "[250, 200, 150, 200, 150, 0.5, 120, 250, 20, 150, 20, 120, 3, 8]"),
       "invalid length 15, expected struct TranscribeParams with 18 elements"},
      {with_section(builtin(), "retake", "[\"medium\"]"),
       "invalid length 1, expected struct RetakeParams with 8 elements"},
      // Keys inside a section.
      {add_line(builtin(), "click", "foo = 1"), "unknown field `foo`, expected `max_ms`"},
      {add_line(builtin(), "speech", "near_high_ms = 150"),
       "unknown field `near_high_ms`, expected one of `near_hi_ms`, `merge_gap_ms`, "
       "`min_island_ms`"},
      {add_line(builtin(), "breath", "x = 1"),
       "unknown field `x`, expected one of `min_ms`, `max_ms`, `min_flatness`, `max_above_hi_db`, "
       "`merge_gap_ms`, `mode`, `attenuate_db`"},
      {add_line(builtin(), "onset", "x = 1"),
       "unknown field `x`, expected one of `soft_onset_lookback_ms`, `soft_onset_min_lead_ms`, "
       "`soft_onset_hf_above_floor_db`, `soft_offset_window_ms`, `soft_offset_slope_db_per_ms`"},
      {add_line(builtin(), "audio", "x = 1"),
       "unknown field `x`, expected one of `xfade_ms`, `xfade_min_ms`, `linear_corr`, "
       "`edge_fade_ms`"},
      {add_line(builtin(), "planner", "x = 1"),
       "unknown field `x`, expected one of `pause_slack_ms`, `tail_pad_ms`, `tail_pad_soft_ms`, "
       "`head_pad_ms`, `head_pad_soft_ms`, `min_cut_ms`, `min_keep_ms`, `min_pad_ms`, "
       "`protect_margin_ms`, `vad_protect_min_run_ms`, `vad_protect_min_loud_ms`, "
       "`vad_protect_above_floor_db`, `murmur_below_speech_db`, `cutting_mode`, "
       "`word_snap_before_ms`, `word_snap_after_ms`, `word_head_ms`, `word_tail_ms`, "
       "`word_gap_ms`, `word_late_onset_ms`, `word_release_gap_ms`, `word_release_max_ms`, "
       "`word_release_above_floor_db`, `protect_voiced_islands`"},
      {add_line(builtin(), "retake", "x = 1"),
       "unknown field `x`, expected one of `effort`, `server_fallback`, `trim_opening_okay`, "
       "`prompt`, `policy`, `guard`, `tiers`, `considered`"},
      {remove_key(builtin(), "click", "max_ms"), "missing field `max_ms`"},
      {remove_key(builtin(), "verifier", "after_ms"), "missing field `after_ms`"},
      {remove_key(remove_key(builtin(), "verifier", "after_ms"), "verifier", "hold_ms"),
       "missing field `hold_ms`"},
      {remove_key(remove_key(builtin(), "planner", "min_keep_ms"), "planner", "tail_pad_ms"),
       "missing field `tail_pad_ms`"},
      {remove_key(remove_key(builtin(), "transcribe", "whisperx"), "transcribe",
                  "deepgram_retries"),
       "missing field `deepgram_retries`"},
      {remove_key(builtin(), "retake", "server_fallback"), "missing field `server_fallback`"},
      {remove_key(remove_key(builtin(), "retake", "server_fallback"), "retake", "effort"),
       "missing field `effort`"},
      {remove_key(builtin(), "breath", "mode"), "missing field `mode`"},
      {remove_key(builtin(), "vision", "enabled"), "missing field `enabled`"},
      {remove_key(builtin(), "vision", "inattention_pad_ms"), "missing field `inattention_pad_ms`"},
      {remove_key(builtin(), "audio", "edge_fade_ms"), "missing field `edge_fade_ms`"},
      // Integers.
      {set_value(builtin(), "envelope", "hpf_hz", "-1"),
       "invalid value: integer `-1`, expected u32"},
      {set_value(builtin(), "envelope", "hpf_hz", "4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {set_value(builtin(), "envelope", "hpf_hz", "1.5"),
       "invalid type: floating point `1.5`, expected u32"},
      {set_value(builtin(), "envelope", "hpf_hz", "80.0"),
       "invalid type: floating point `80.0`, expected u32"},
      {set_value(builtin(), "planner", "pause_slack_ms", "\"20\""),
       "invalid type: string \"20\", expected u32"},
      {set_value(builtin(), "vision", "sample_hz", "true"),
       "invalid type: boolean `true`, expected u32"},
      {set_value(builtin(), "breath", "attenuate_db", "-12.0"),
       "invalid type: floating point `-12.0`, expected i32"},
      {set_value(builtin(), "breath", "attenuate_db", "2147483648"),
       "invalid value: integer `2147483648`, expected i32"},
      {set_value(builtin(), "envelope", "hop_ms", "9223372036854775808"),
       "integer number overflowed"},
      {set_value(builtin(), "envelope", "hop_ms", "-0x1"), ""},  // not TOML: reason is the parser's
      // Floats, flags, text.
      {set_value(builtin(), "vad", "on", "\"x\""), "invalid type: string \"x\", expected f32"},
      {set_value(builtin(), "vad", "on", "[1]"), "invalid type: sequence, expected f32"},
      {set_value(builtin(), "noise_floor", "percentile", "true"),
       "invalid type: boolean `true`, expected f64"},
      {set_value(builtin(), "noise_floor", "percentile", "{}"), "invalid type: map, expected f64"},
      {set_value(builtin(), "noise_floor", "percentile", "1e400"),
       "floating-point number overflowed"},
      {set_value(builtin(), "music_bed", "conservative", "1"),
       "invalid type: integer `1`, expected a boolean"},
      {set_value(builtin(), "retake", "effort", "1"),
       "invalid type: integer `1`, expected a string"},
      // Pairs.
      {set_value(builtin(), "envelope", "hf_band_hz", "[4000]"),
       "invalid length 1, expected an array of length 2"},
      {set_value(builtin(), "envelope", "hf_band_hz", "[]"),
       "invalid length 0, expected an array of length 2"},
      {set_value(builtin(), "envelope", "hf_band_hz", "5"),
       "invalid type: integer `5`, expected an array of length 2"},
      {set_value(builtin(), "envelope", "hf_band_hz", "[1.5, 2]"),
       "invalid type: floating point `1.5`, expected u32"},
      {set_value(builtin(), "envelope", "hf_band_low_rate_hz", "[1, -2]"),
       "invalid value: integer `-2`, expected u32"},
      {set_value(builtin(), "noise_floor", "clamp_db", "[-90.0]"),
       "invalid length 1, expected an array of length 2"},
      {set_value(builtin(), "noise_floor", "clamp_db", "[\"a\", 1]"),
       "invalid type: string \"a\", expected f64"},
      {set_value(builtin(), "noise_floor", "clamp_db", "{ lo = 1 }"),
       "invalid type: map, expected an array of length 2"},
      // Choices.
      {set_value(builtin(), "breath", "mode", "\"Remove\""),
       "unknown variant `Remove`, expected one of `remove`, `attenuate`, `keep`"},
      {set_value(builtin(), "breath", "mode", "{ Keep = {} }"),
       "unknown variant `Keep`, expected one of `remove`, `attenuate`, `keep`"},
      {set_value(builtin(), "breath", "mode", "{}"), "wanted exactly 1 element, found 0 elements"},
      {set_value(builtin(), "breath", "mode", "{ keep = {}, remove = {} }"),
       "wanted exactly 1 element, more than 1 element"},
      {set_value(builtin(), "breath", "mode", "3"), "wanted string or table"},
      {set_value(builtin(), "breath", "mode", "[\"keep\"]"), "wanted string or table"},
      {set_value(builtin(), "breath", "mode", "{ keep = { a = 1 } }"), "expected empty table"},
      {set_value(builtin(), "breath", "mode", "{ keep = [1] }"), "expected empty array"},
      {set_value(builtin(), "breath", "mode", "{ keep = 1 }"), "expected table, found integer"},
      {set_value(builtin(), "breath", "mode", "{ keep = \"\" }"), "expected table, found string"},
      {set_value(builtin(), "planner", "cutting_mode", "\"Sound\""),
       "unknown variant `Sound`, expected `transcript` or `sound`"},
      {set_value(builtin(), "transcribe", "whisperx_model", "\"large-v3\""),
       "unknown variant `large-v3`, expected `large_v3` or `large_v3_turbo`"},
      {set_value(builtin(), "transcribe", "whisperx_model", "\"Large_v3\""),
       "unknown variant `Large_v3`, expected `large_v3` or `large_v3_turbo`"},
      {set_value(builtin(), "retake", "prompt", "\"editing-rules\""),
       "unknown variant `editing-rules`, expected `stack` or `editing_rules`"},
  };
  for (const auto& c : cases) {
    auto m = read_err(c.doc);
    if (c.reason.empty()) {
      EXPECT_TRUE(m.starts_with("TOML parse error at line ")) << m;
    } else {
      EXPECT_EQ(m.substr(m.rfind('\n') + 1), c.reason) << m;
    }
  }
}

TEST(ProfileRead, TheFirstProblemInTheTextIsReported) {
  // An unknown key before a bad value, and the other way round.
  auto a = add_line(set_value(builtin(), "speech", "min_island_ms", "-1"), "speech", "x = 1");
  EXPECT_EQ(reason_of(a).substr(0, 17), "unknown field `x`");
  auto b = set_value(add_line(builtin(), "vision", "x = 1"), "vad", "on", "\"x\"");
  EXPECT_EQ(reason_of(b), "invalid type: string \"x\", expected f32");
  // A bad section is reported before the sections missing after it.
  EXPECT_EQ(reason_of("click = 1\n"), "invalid type: integer `1`, expected struct ClickParams");
  // A duplicate key never reaches the mapping.
  auto dup = add_line(builtin(), "click", "max_ms = 15");
  EXPECT_TRUE(read_err(dup).ends_with("cannot redefine existing integer 'max_ms'"))
      << read_err(dup);
}

TEST(ProfileRead, ReportsLocateTheProblem) {
  struct Case {
    std::string doc;
    std::string report;
  } cases[] = {
      // The document as a whole has no position of its own.
      {"", "missing field `vad`"},
      {"[vad]\non = \"x\"\n",
       "TOML parse error at line 2, column 6\n  |\n2 | on = \"x\"\n  |      ^\n"
       "invalid type: string \"x\", expected f32"},
      {"[click]\nmax_ms = 15\nfoo = 1\n",
       "TOML parse error at line 3, column 7\n  |\n3 | foo = 1\n  |       ^\n"
       "unknown field `foo`, expected `max_ms`"},
      {"[click]\n",
       "TOML parse error at line 1, column 1\n  |\n1 | [click]\n  | ^\nmissing field `max_ms`"},
      {"vad = [0.5,\n  0.35]\n",
       "TOML parse error at line 1, column 7\n  |\n1 | vad = [0.5,\n  |       ^\n"
       "invalid length 2, expected struct VadParams with 3 elements"},
      {"\n\n\n\n\n\n\n\n\n[breath]\nmode = { keep = 1 }\n",
       "TOML parse error at line 11, column 17\n   |\n11 | mode = { keep = 1 }\n"
       "   |                 ^\nexpected table, found integer"},
      {"x = 99999999999999999999\n",
       "TOML parse error at line 1, column 25\n  |\n"
       "1 | x = 99999999999999999999\n  |                         ^\n"
       "integer number overflowed"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_err(c.doc), c.report);
}

TEST(ProfileError, DebugForm) {
  EXPECT_EQ(ProfileError("missing field `vad`").debug_form(),
            "ProfileError(\"missing field `vad`\")");
  EXPECT_EQ(ProfileError("a\"b\\c\nd").debug_form(), R"(ProfileError("a\"b\\c\nd"))");
}

}  // namespace profile_test
