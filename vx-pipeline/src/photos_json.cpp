#include "vx_pipeline/photos_json.hpp"

#include "vx_pipeline/combine_json.hpp"

namespace vx_jobs::photos {
using namespace vx_core::record;

const Kind& describe(Of<Prepared>) {
  static const Kind k = record<Prepared>("Prepared", unknown::skip,
                                         {
                                             required("width", &Prepared::width),
                                             required("height", &Prepared::height),
                                             required("alpha", &Prepared::alpha),
                                             required("orientation", &Prepared::orientation),
                                             required("profile", &Prepared::profile),
                                             required("by", &Prepared::by),
                                         });
  return k;
}

const Kind& describe(Of<Still>) {
  static const Kind k = record<Still>("Still", unknown::skip,
                                      {
                                          required("version", &Still::version),
                                          required("original", &Still::original),
                                          required("original_size", &Still::original_size),
                                          optional("original_mtime_s", &Still::original_mtime_s),
                                          required("image", &Still::image),
                                          required("thumb", &Still::thumb),
                                          optional("prepared", &Still::prepared),
                                          required("canvas", &Still::canvas),
                                          required("shown_frames", &Still::shown_frames),
                                          required("frames", &Still::frames),
                                          defaulted("lead_frames", &Still::lead_frames),
                                      });
  return k;
}

}  // namespace vx_jobs::photos
