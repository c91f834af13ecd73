#include "vx_captions/fonts_json.hpp"

namespace vx_jobs::fonts {
using namespace vx_core::record;

const Kind& describe(Of<Face>) {
  static const Kind k =
      record<Face>("Face", unknown::reject,
                   {required("family", &Face::family), required("style", &Face::style),
                    required("weight", &Face::weight), required("italic", &Face::italic),
                    required("path", &Face::path), required("index", &Face::index),
                    required("embeddable", &Face::embeddable)});
  return k;
}

}  // namespace vx_jobs::fonts
