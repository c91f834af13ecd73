// The job-folder loaders of this component: one row per owner and policy.

#include <string>
#include <vector>

#include "vx_sound/audio_mix_json.hpp"
#include "vx_sound/loaders.hpp"
#include "vx_sound/music_json.hpp"
#include "vx_sound/sounds_json.hpp"

namespace vx_jobs::loaders {

namespace rows {
const Row music_edits{"Edits",
                      "review/music.json in the user-stage folder",
                      "music::load_edits",
                      Policy::empty,
                      false,
                      kind<music::Edits>};
// A damaged library is set aside: the next library change writes the file
// again and must not replace the songs it still lists.
const Row music_library{"LibraryFile",
                        "library.json in the music folder",
                        "music::library",
                        Policy::empty,
                        false,
                        kind<music::LibraryFile>};
const Row sound_edits{"Edits",
                      "review/sounds.json in the user-stage folder",
                      "sounds::load_edits",
                      Policy::empty,
                      false,
                      kind<sounds::Edits>};
// The user's sounds are saved again by the next library edit, so a damaged
// file is set aside first; the shipped index is only read, and a broken one
// is an empty pack.
const Row user_sounds{"UserLibrary",
                      "library.json in the user's sound folder",
                      "sounds::load_user_library",
                      Policy::empty,
                      false,
                      kind<sounds::UserLibrary>};
const Row sound_index{"list of IndexEntry",
                      "index.json in the sound pack's library folder",
                      "sounds::pack_sounds",
                      Policy::absent,
                      false,
                      kind<std::vector<sounds::IndexEntry>>};
// A detection of another version is made again; a report that does not read
// counts as a preview not built.
const Row mix_detection{"DetectionFile",
                        "mix/detect.json",
                        "audio_mix::load_detection",
                        Policy::absent,
                        true,
                        kind<audio_mix::DetectionFile>};
const Row mix_report{"Report", "mix/preview_{key}.json", "audio_mix::load_report", Policy::absent,
                     false,    kind<audio_mix::Report>};
}  // namespace rows

}  // namespace vx_jobs::loaders

namespace vx_sound::loaders {

std::span<const vx_jobs::loaders::Row* const> table() {
  namespace rows = vx_jobs::loaders::rows;
  static const vx_jobs::loaders::Row* const all[] = {
      &rows::music_edits, &rows::music_library, &rows::sound_edits, &rows::user_sounds,
      &rows::sound_index, &rows::mix_detection, &rows::mix_report,
  };
  return all;
}

}  // namespace vx_sound::loaders
