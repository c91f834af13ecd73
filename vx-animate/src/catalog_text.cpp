#include "catalog_rows.hpp"

namespace vx_animate::catalog::rows {

// A row names only what differs from a preset's defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Word and letter animations, entrances first.
std::vector<Preset> text_presets() {
  return {
      With::text(Preset{.id = "typewriter",
                        .name = "Typewriter",
                        .aliases = {"Typewriter", "Color Typewriter"},
                        .bakeable = true,
                        .dur = 1,
                        .tracks = {track(Prop::Reveal, {key(0, 0), key(1, 1)})},
                        .what = "Types on a character at a time."},
                 std::nullopt),
      With::text(
          Preset{.id = "word_rise",
                 .name = "Word Rise",
                 .aliases = {"Ascend", "by Word"},
                 .bakeable = true,
                 .dur = 0.6,
                 .tracks = {track(Prop::Opacity,
                                  {key(0, 0, bz(0.33, 1, 0.68, 1)), key(1, 1), key(1, 1)}),
                            track(Prop::Along, {key(0, -0.3, bz(0.33, 1, 0.68, 1)), key(1, 0)})},
                 .what = "Each word rises into place in turn."},
          0.05),
      With::text(Preset{.id = "letter_pop",
                        .name = "Letter Pop",
                        .aliases = {"Burst", "Bounce"},
                        .bakeable = true,
                        .dur = 0.6,
                        .tracks = {track(Prop::Scale, {key(0, 0, out_back(1.70158)), key(1, 1)}),
                                   track(Prop::Opacity, {key(0, 0), key(0.3, 1), key(1, 1)})},
                        .back_s = std::array{1.0, 1.70158, 2.5},
                        .what = "Each letter pops up in turn."},
                 0.03),
      With::text(
          Preset{.id = "block",
                 .name = "Block",
                 .aliases = {"Block"},
                 .dur = 0.6,
                 .tracks = {track(Prop::Block, {key(0, 0, bz(0.33, 1, 0.68, 1)),
                                                key(0.5, 1, bz(0.32, 0, 0.67, 0)), key(1, 0)})},
                 .what = "A bar in the text's colour sweeps across and leaves the text."},
          std::nullopt),
      With::text(Preset{.id = "wave",
                        .kind = Kind::Loop,
                        .name = "Wave",
                        .aliases = {"Wave"},
                        .bakeable = true,
                        .params = {Param::Strength, Param::Period},
                        .dur = 1.5,
                        .special = special::Sine{.prop = Prop::Ty, .amp = Amount{4, 8, 14}},
                        .what = "The letters ripple up and down in a wave."},
                 std::nullopt),
      With::text(Preset{.id = "color_wave",
                        .kind = Kind::Loop,
                        .name = "Color Wave",
                        .aliases = {"Color Shuffle", "Color Wave"},
                        .params = {Param::Period},
                        .dur = 2,
                        .tracks = {track(Prop::Hue, {key(0, 0), key(1, 360)})},
                        .what = "A colour shift runs across the letters."},
                 std::nullopt),
      With::text(
          Preset{.id = "credits",
                 .kind = Kind::Loop,
                 .name = "Credits",
                 .aliases = {"Credits"},
                 .bakeable = true,
                 .params = {Param::Period},
                 .dur = 6,
                 .tracks = {track(Prop::Along, Unit::Off, {key(0, -1), key(1, 1)})},
                 .what = "Rolls up the frame like film credits (comes in below, leaves above)."},
          std::nullopt),
      With::text(Preset{.id = "crawl",
                        .kind = Kind::Loop,
                        .name = "Crawl",
                        .aliases = {"Crawl"},
                        .bakeable = true,
                        .params = {Param::Period},
                        .dur = 6,
                        .tracks = {track(Prop::Along, Unit::Off, {key(0, -1), key(1, 1)})},
                        .default_dir = Dir::Left,
                        .what = "Crawls across the frame like a ticker."},
                 std::nullopt)};
}

#pragma GCC diagnostic pop

}  // namespace vx_animate::catalog::rows
