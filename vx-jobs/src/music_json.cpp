#include "vx_jobs/music_json.hpp"

namespace vx_jobs::music {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Clip>) {
  static const rec::Kind k =
      rec::record<Clip>("Clip", rec::unknown::skip,
                        {rec::required("id", &Clip::id), rec::required("song", &Clip::song),
                         rec::required("at", &Clip::at), rec::required("len", &Clip::len),
                         rec::required("song_in_s", &Clip::song_in_s),
                         rec::defaulted("fade_in_ms", &Clip::fade_in_ms).omit_none(),
                         rec::defaulted("fade_out_ms", &Clip::fade_out_ms).omit_none()});
  return k;
}

}  // namespace vx_jobs::music
