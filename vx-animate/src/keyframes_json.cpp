#include "vx_animate/keyframes_json.hpp"

namespace vx_animate::keyframes {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<KeyEase>) {
  static const rec::Kind k =
      rec::enumeration<KeyEase>("KeyEase", {{"linear", KeyEase::Linear},
                                            {"ease_in", KeyEase::EaseIn},
                                            {"ease_out", KeyEase::EaseOut},
                                            {"ease_in_out", KeyEase::EaseInOut},
                                            {"hold", KeyEase::Hold}});
  return k;
}

const rec::Kind& describe(rec::Of<Key>) {
  using namespace rec;
  static const rec::Kind k = record<Key>("Key", unknown::skip,
                                         {required("at", &Key::at), required("value", &Key::value),
                                          defaulted("ease", &Key::ease, KeyEase::EaseInOut)});
  return k;
}

const rec::Kind& describe(rec::Of<Track>) {
  using namespace rec;
  static const rec::Kind k =
      record<Track>("Track", unknown::skip, {required("keys", &Track::keys)});
  return k;
}

}  // namespace vx_animate::keyframes
