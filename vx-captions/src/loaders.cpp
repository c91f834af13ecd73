// The job-folder loaders of this component: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_captions/caption_bank_json.hpp"
#include "vx_captions/caption_fixes_json.hpp"
#include "vx_captions/caption_frames_json.hpp"
#include "vx_captions/caption_presets_json.hpp"
#include "vx_captions/loaders.hpp"

namespace vx_jobs::loaders {

namespace rows {
const Row drawn{"Drawn",
                "segs/{segment key}.json of a caption-frames folder",
                "caption_frames::load_drawn",
                Policy::absent,
                false,
                kind<caption_frames::Drawn>};
// Hand fixes of captions, keyword toggles and the word bank are set aside
// when damaged: the next change saves the file again and must not take what
// the damaged file still holds from the user.
const Row caption_fixes{"CaptionFixes",
                        "review/captions.json in the user-stage folder",
                        "caption_fixes::load_file",
                        Policy::empty,
                        false,
                        kind<caption_fixes::CaptionFixes>};
const Row caption_toggles{"Toggles",
                          "review/caption_keywords.json in the user-stage folder",
                          "caption_presets::load_toggles",
                          Policy::empty,
                          false,
                          kind<caption_presets::Toggles>};
const Row caption_bank{"BankFile",
                       "caption_word_bank.json beside the data folder",
                       "caption_bank::load",
                       Policy::empty,
                       false,
                       kind<caption_bank::BankFile>};
}  // namespace rows

}  // namespace vx_jobs::loaders

namespace vx_captions::loaders {

std::span<const vx_jobs::loaders::Row* const> table() {
  namespace rows = vx_jobs::loaders::rows;
  static const vx_jobs::loaders::Row* const all[] = {
      &rows::drawn,
      &rows::caption_fixes,
      &rows::caption_toggles,
      &rows::caption_bank,
  };
  return all;
}

}  // namespace vx_captions::loaders
