#pragma once
// The JSON forms of the settings records.
//
// Settings and Pacing refuse unknown keys (the message lists every key in
// declaration order); "pacing" and "local_only" are required. The writers
// leave out "theme" and the three token caps always and "features" when it
// is empty. SavedCaptionStyle, TextStyle and VideoOptions skip unknown keys.
// VideoOptions is written with every key except a "logo" that is none
// (options_argument_value adds it as null for the interface).

#include <expected>

#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_choices_json.hpp"
#include "vx_core/aspect_json.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/record.hpp"
#include "vx_sound/audio_mix_json.hpp"
#include "vx_export/export_json.hpp"
#include "vx_jobs/motion_json.hpp"
#include "vx_sound/voiceover_json.hpp"

namespace vx_app::settings {

const vx_core::record::Kind& describe(vx_core::record::Of<Pacing>);
const vx_core::record::Kind& describe(vx_core::record::Of<SavedCaptionStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<TextStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<Settings>);
// The stored forms: a missing version marker, `caption_digits` or
// `motion_strength` reads false, 0 or none.
const vx_core::record::Kind& describe(vx_core::record::Of<VideoOptions>);

// Options sent by the interface (`defaults` of set_new_video_defaults and
// clips_run): every missing key, object or array form, takes the value of
// `VideoOptions{}`.
std::expected<VideoOptions, vx_core::record::Error> options_from_argument(
    const vx_core::json::Value& value);
// Options returned to the interface: every one of the 46 keys, a missing
// logo as null.
vx_core::json::Value options_argument_value(const VideoOptions& options);

}  // namespace vx_app::settings
