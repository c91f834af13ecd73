// What an export takes from a stored layers document: the rows it reads,
// the items placed in the render's groups, the merged clips and the
// transitions between placed items; and the sounds of layer videos mixed
// into the edit's audio, decoded by the real ffmpeg from generated files
// and measured by ffmpeg's own level meter.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "job_files.hpp"
#include "layers_plan.hpp"
#include "speech_fixture.hpp"
#include "support.hpp"
#include "vx_layers/layers_export.hpp"
#include "vx_layers/layers_mix.hpp"

namespace layers_export_test {

namespace fs = std::filesystem;
namespace ly = vx_jobs::layers;
namespace fx = vx_acoustic::testing;
using vx_jobs::compound::Group;

using layers_plan::three_keeps;

ly::Item item(std::uint64_t id, ly::ItemKind kind, std::int64_t at, std::int64_t len) {
  ly::Item i;
  i.id = id;
  i.kind = kind;
  i.at = at;
  i.len = len;
  i.linked = false;
  if (kind == ly::ItemKind::Video || kind == ly::ItemKind::Image)
    i.source = ly::Source{"clip.mp4", 1000, 5, 1920, 1080, true, std::nullopt};
  return i;
}

ly::Layer row(std::uint64_t id, ly::Kind kind, std::vector<ly::Item> items, bool hidden = false) {
  return ly::Layer{id, kind, "row", hidden, false, false, std::move(items)};
}

ly::ItemTransition transition(std::uint64_t id, std::uint64_t a, std::uint64_t b,
                              std::uint32_t frames_a, std::uint32_t frames_b,
                              std::optional<std::string> color = std::nullopt) {
  return {id, a, b, vx_render::transitions::Kind::Dissolve, frames_a, frames_b, std::move(color)};
}

// Rows lowest first: two touching videos; the explainer; a hidden row; a
// text beside a merged clip of one member; the captions; a picture.
ly::Layers document() {
  using K = ly::ItemKind;
  ly::Layers doc;
  doc.layers = {
      row(1, ly::Kind::User,
          {item(10, K::Video, 0, 1000), item(11, K::Video, 1000, 1000),
           item(12, K::Video, 5000, 500)}),
      row(2, ly::Kind::Explainer, {}),
      row(3, ly::Kind::User, {item(20, K::Image, 0, 500), item(21, K::Image, 500, 500)}, true),
      row(4, ly::Kind::User,
          {item(30, K::Text, 0, 500), item(31, K::Image, 500, 500), item(40, K::Compound, 0, 1)}),
      row(5, ly::Kind::Captions, {}),
      row(6, ly::Kind::User, {item(50, K::Image, 100, 300)}),
      row(7, ly::Kind::GreenScreen, {}),
  };
  doc.layers[3].items[0].text = ly::Text{"Hello", "plain", "#ffffff"};
  doc.compounds = {
      ly::Compound{40, "Merged 1", {31}, {}, {}, {}, {}},
      ly::Compound{41, "Merged 2", {}, {{3000, 4000}}, {"s"}, {{2, 3}}, {}},
      ly::Compound{42, "Merged 3", {}, {{8000, 9000}}, {}, {}, {}},
  };
  doc.item_transitions = {transition(60, 10, 11, 2, 3, "#ff0000"), transition(61, 30, 40, 0, 1),
                          transition(62, 20, 21, 1, 1)};
  return doc;
}

class LayersExport : public job_files::TempDir {
 protected:
  // The document as the job's saved file gives it back.
  ly::Layers stored(const ly::Layers& doc) {
    EXPECT_TRUE(ly::save(dir_, doc));
    EXPECT_TRUE(fs::exists(ly::layers_path(dir_)));
    return ly::load(dir_);
  }
  ly::EditPlan plan = three_keeps();
};

std::vector<std::uint64_t> ids(const std::vector<ly::Layer>& rows) {
  std::vector<std::uint64_t> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

TEST_F(LayersExport, RowCopiesTakeUserRowsAndTheStyleRowsAskedFor) {
  const ly::Layers doc = stored(document());
  ASSERT_EQ(doc, document());
  struct Case {
    ly::Features features;
    std::vector<std::uint64_t> want;
  };
  const Case cases[] = {
      {{}, {1, 3, 4, 6}},
      {{true, false, false}, {1, 3, 4, 5, 6}},
      {{false, true, false}, {1, 2, 3, 4, 6}},
      {{false, false, true}, {1, 3, 4, 6, 7}},
      {{true, true, true}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    const auto rows = ly::row_copies(doc, c.features);
    EXPECT_EQ(ids(rows), c.want) << c.features.bits();
    // Copies whole, items and flags included.
    EXPECT_EQ(rows[0], doc.layers[0]);
  }
  // Without a captions row, the one asked for is only made up afterwards.
  ly::Layers bare = doc;
  std::erase_if(bare.layers, [](const ly::Layer& l) { return l.kind == ly::Kind::Captions; });
  EXPECT_EQ(ids(ly::row_copies(bare, {true, false, false})),
            (std::vector<std::uint64_t>{1, 3, 4, 6}));
  const auto rows = ly::ordered(bare, {true, false, false});
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front().kind, ly::Kind::Captions);
}

TEST_F(LayersExport, ItemsOfShownRowsStackInTheGroupsAroundTheStyleRows) {
  const ly::Layers doc = stored(document());
  const auto list = ly::for_export(doc, plan, {true, true, false});
  struct Want {
    std::uint64_t id;
    Group group;
    std::size_t index;
    std::uint64_t row;
    ly::Span span;
  };
  // Item 12 lies past the output's end, row 3 is hidden, item 31 plays
  // inside merged clip 40, whose item takes the member's span.
  const Want want[] = {
      {10, Group::UnderStyle, 0, 1, {0, 1000}},   {11, Group::UnderStyle, 1, 1, {1000, 2000}},
      {30, Group::UnderCaptions, 0, 4, {0, 500}}, {40, Group::UnderCaptions, 1, 4, {500, 1000}},
      {50, Group::OnTop, 0, 6, {100, 400}},
  };
  ASSERT_EQ(list.items.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const auto& got = list.items[i];
    EXPECT_EQ(got.item.id, want[i].id);
    EXPECT_EQ(got.group, want[i].group) << want[i].id;
    EXPECT_EQ(got.index, want[i].index) << want[i].id;
    EXPECT_EQ(got.row, want[i].row) << want[i].id;
    EXPECT_EQ(got.span, want[i].span) << want[i].id;
  }
  EXPECT_EQ(list.items[2].item.text->content, "Hello");
  // Without the style rows every shown row stacks in the lowest group.
  for (const auto& e : ly::for_export(doc, plan, {}).items)
    EXPECT_EQ(e.group, Group::UnderStyle) << e.item.id;
}

TEST_F(LayersExport, MergedClipsWithASpanComeOutInStoredOrder) {
  const ly::Layers doc = stored(document());
  const auto list = ly::for_export(doc, plan, {true, true, false});
  // Merged 3 covers nothing the plan keeps: it has no span and is left out.
  ASSERT_EQ(list.merged.size(), 2u);
  EXPECT_EQ(list.merged[0], (ly::MergedExport{40, {500, 1000}, {}, {}, {}, {}, std::nullopt}));
  EXPECT_EQ(list.merged[1],
            (ly::MergedExport{41, {1000, 2000}, {{3000, 4000}}, {{2, 3}}, {}, {}, std::nullopt}));
  // The collector alone gives the same, whatever is placed.
  const ly::ExportContext none{doc, plan, {}};
  EXPECT_EQ(ly::compound_exports(doc.compounds, doc, none), list.merged);
}

TEST_F(LayersExport, TransitionsBetweenPlacedItemsTakeTheirWindows) {
  const ly::Layers doc = stored(document());
  const auto list = ly::for_export(doc, plan, {true, true, false});
  // 62 joins two items of the hidden row: neither is placed.
  ASSERT_EQ(list.transitions.size(), 2u);
  const auto& first = list.transitions[0];
  EXPECT_EQ(first.transition.id, 60u);
  EXPECT_EQ(first.a, (ly::ItemRef{Group::UnderStyle, 0}));
  EXPECT_EQ(first.b, (ly::ItemRef{Group::UnderStyle, 1}));
  // Two frames before the join at 1000 and three after, at 100 samples a frame.
  EXPECT_EQ(first.window, (ly::Span{800, 1300}));
  const auto& second = list.transitions[1];
  EXPECT_EQ(second.transition.id, 61u);
  EXPECT_EQ(second.b, (ly::ItemRef{Group::UnderCaptions, 1}));
  // A side of no frames is drawn with one.
  EXPECT_EQ(second.transition.frames_a, 1u);
  EXPECT_EQ(second.window, (ly::Span{400, 600}));

  // With only the first video placed, no transition has both its items.
  const ly::ExportContext one{doc, plan, std::span(list.items).first(1)};
  EXPECT_TRUE(ly::transition_exports(ly::transitions_drawn(doc, plan), one, plan).empty());

  const auto red = ly::render_transition(first);
  EXPECT_EQ(red.kind, vx_render::transitions::Kind::Dissolve);
  EXPECT_EQ(red.frames_a, 2u);
  EXPECT_EQ(red.frames_b, 3u);
  EXPECT_EQ(red.color, (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(ly::render_transition(second).color, vx_render::transitions::Transition::kDefaultColor);
}

// ---------------------------------------------------------------------------
// Mixing the sounds of layer videos

constexpr std::uint32_t kRate = 48000;

class LayerMix : public job_files::TempDir {
 protected:
  vx_media::sidecar::Sidecar tools = support::media_tools();

  // Three seconds of sound from ffmpeg's expression source, one expression
  // per channel, stored as 32-bit floats.
  fs::path sound(std::string_view name, std::string_view exprs) {
    const fs::path file = dir_ / name;
    fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  fmt::format("aevalsrc=exprs={}:s={}:d=3", exprs, kRate), "-c:a", "pcm_f32le",
                  file.string()});
    return file;
  }
  static vx_render::audio::FinalAudio silence(std::uint32_t channels, double seconds) {
    vx_render::audio::FinalAudio mix;
    mix.channels = channels;
    mix.rate = kRate;
    mix.samples.assign(static_cast<std::size_t>(seconds * kRate) * channels, 0.0f);
    return mix;
  }
  static ly::LayerSound at(const fs::path& file, double start_s, double len_s,
                           double volume_db = 0) {
    return ly::LayerSound{file,
                          std::nullopt,
                          0,
                          static_cast<std::int64_t>(start_s * kRate),
                          static_cast<std::int64_t>(len_s * kRate),
                          volume_db};
  }
  // ffmpeg's loudest sample of each channel of the mix between two times,
  // in dB, as its meter reads the mix written the way an export writes it.
  std::vector<double> peaks_db(const vx_render::audio::FinalAudio& mix, double from_s,
                               double to_s) {
    const fs::path file = dir_ / "mix.wav";
    EXPECT_TRUE(vx_render::audio::write_wav(file, mix, vx_render::audio::SampleFormat::F32));
    auto ran = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                         {"-hide_banner", "-nostats", "-i", file.string(), "-af",
                          fmt::format("atrim=start={}:end={},astats=measure_perchannel=Peak_level:"
                                      "measure_overall=none",
                                      from_s, to_s),
                          "-f", "null", "-"},
                         {});
    EXPECT_TRUE(ran) << (ran ? "" : ran.error().message());
    std::vector<double> out;
    if (!ran) return out;
    constexpr std::string_view kKey = "Peak level dB: ";
    const std::string& text = ran->stderr_tail;
    for (auto at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1))
      out.push_back(std::stod(text.substr(at + kKey.size())));
    return out;
  }
};

// What the meter reads for digital silence.
constexpr double kSilent = -std::numeric_limits<double>::infinity();

void expect_db(const std::vector<double>& got, const std::vector<double>& want,
               const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t c = 0; c < want.size(); ++c) {
    if (std::isinf(want[c]))
      EXPECT_EQ(got[c], want[c]) << what << " channel " << c;
    else
      EXPECT_NEAR(got[c], want[c], 0.01) << what << " channel " << c;
  }
}

TEST_F(LayerMix, ChannelsLevelsAndKeysAsTheMeterReadsThem) {
  const fs::path left = sound("left.wav", "0.5*sin(2*PI*440*t)|0");
  const fs::path mono = sound("mono.wav", "0.5*sin(2*PI*440*t)");
  ly::LayerSound keyed = at(mono, 0, 2, 6);
  keyed.volume = vx_animate::keyframes::Track{{{0, -20, vx_animate::keyframes::KeyEase::Hold}}};
  struct Case {
    std::string name;
    std::uint32_t channels;
    std::vector<ly::LayerSound> sounds;
    std::vector<double> want_db;  // per channel, in [0.5 s, 1.5 s)
  };
  const Case cases[] = {
      {"stereo into mono is the mean", 1, {at(left, 0, 2)}, {-12.04}},
      {"mono into stereo on both", 2, {at(mono, 0, 2)}, {-6.02, -6.02}},
      {"stereo into six fills with silence",
       6,
       {at(left, 0, 2)},
       {-6.02, kSilent, kSilent, kSilent, kSilent, kSilent}},
      {"the level", 2, {at(mono, 0, 2, -6)}, {-12.02, -12.02}},
      {"a level past the limit", 1, {at(mono, 0, 2, -80)}, {-66.02}},
      {"keys take the level's place", 1, {keyed}, {-26.02}},
      {"two sounds add up", 1, {at(mono, 0, 2, -6), at(mono, 0, 2, -6)}, {-6.0}},
  };
  for (const auto& c : cases) {
    auto mix = silence(c.channels, 2);
    ASSERT_TRUE(ly::mix_sounds(tools, mix, c.sounds, kRate, 3, nullptr)) << c.name;
    expect_db(peaks_db(mix, 0.5, 1.5), c.want_db, c.name);
  }
}

TEST_F(LayerMix, SoundsPlayFromTheirStartForTheirLengthOnly) {
  const fs::path mono = sound("mono.wav", "0.5*sin(2*PI*440*t)");
  auto mix = silence(1, 4);
  ly::LayerSound late = at(mono, 1, 1);
  late.src_in_s = 0.5;
  // The second runs past the mix's end and is cut there.
  const ly::LayerSound sounds[] = {late, at(mono, 3.5, 2)};
  ASSERT_TRUE(ly::mix_sounds(tools, mix, sounds, kRate, 3, nullptr));
  expect_db(peaks_db(mix, 0, 0.99), {kSilent}, "before");
  expect_db(peaks_db(mix, 1.01, 1.99), {-6.02}, "while it plays");
  expect_db(peaks_db(mix, 2.01, 3.49), {kSilent}, "after");
  expect_db(peaks_db(mix, 3.51, 4), {-6.02}, "up to the end");
}

TEST_F(LayerMix, BothEndsFadeAndTheSoundAddsOntoTheEdit) {
  // Silent for a quarter second, then a steady 0.5: played from its source
  // offset there, the sound starts on the first sample of the step.
  const fs::path step = sound("step.wav", "if(gte(t\\,0.25)\\,0.5\\,0)");
  auto mix = silence(1, 1);
  std::fill(mix.samples.begin(), mix.samples.end(), 0.25f);
  const std::int64_t start = kRate / 10;
  const ly::LayerSound sounds[] = {{step, std::nullopt, 0.25, start, kRate / 2, 0}};
  ASSERT_TRUE(ly::mix_sounds(tools, mix, sounds, kRate, 3, nullptr));
  const std::int64_t ramp = 3 * kRate / 1000;  // 144 frames
  const std::int64_t end = start + kRate / 2;
  struct Probe {
    std::int64_t frame;
    double want;
  };
  for (const Probe& p : {Probe{start - 1, 0.25}, Probe{start, 0.25 + 0.5 * 0.5 / double(ramp)},
                         Probe{start + ramp / 2, 0.25 + 0.5 * (double(ramp / 2) + 0.5) / ramp},
                         Probe{start + ramp, 0.75}, Probe{end - ramp - 1, 0.75},
                         Probe{end - 1, 0.25 + 0.5 * 0.5 / double(ramp)}, Probe{end, 0.25}})
    EXPECT_NEAR(mix.samples[static_cast<std::size_t>(p.frame)], p.want, 1e-6) << p.frame;
}

TEST_F(LayerMix, ASoundThatCannotBeReadLeavesTheMixAsItWas) {
  const fs::path mono = sound("mono.wav", "0.5*sin(2*PI*440*t)");
  const fs::path picture = dir_ / "picture.mp4";
  fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "color=c=black:s=64x64:d=1", "-c:v", "libx264", picture.string()});
  struct Case {
    fs::path file;
    std::string want;
  };
  const Case cases[] = {
      {picture, "A layer video's sound couldn't be read: the file has no sound"},
      {dir_ / "gone.mp4", "A layer video's sound couldn't be read: "},
  };
  for (const auto& c : cases) {
    auto mix = silence(2, 1);
    const auto before = mix.samples;
    const ly::LayerSound sounds[] = {at(mono, 0, 1), at(c.file, 0, 1)};
    const auto mixed = ly::mix_sounds(tools, mix, sounds, kRate, 3, nullptr);
    ASSERT_FALSE(mixed) << c.file;
    EXPECT_TRUE(mixed.error().starts_with(c.want)) << mixed.error();
    EXPECT_EQ(mix.samples, before);
  }
  // A stopped export is not blamed on the file.
  vx_media::sidecar::CancelToken cancel;
  cancel.cancel();
  auto mix = silence(2, 1);
  const ly::LayerSound sounds[] = {at(mono, 0, 1)};
  const auto stopped = ly::mix_sounds(tools, mix, sounds, kRate, 3, &cancel);
  ASSERT_FALSE(stopped);
  EXPECT_FALSE(stopped.error().starts_with("A layer video's sound")) << stopped.error();
  EXPECT_EQ(mix.samples, silence(2, 1).samples);
}

}  // namespace layers_export_test
