#include "vx_pipeline/combine_json.hpp"

#include "vx_core/schema/media_json.hpp"

namespace vx_jobs::combine {
using namespace vx_core::record;

const Kind& describe(Of<ClipRange>) {
  static const Kind k = record<ClipRange>("ClipRange", unknown::reject,
                                          {
                                              required("from_frame", &ClipRange::from_frame),
                                              required("frames", &ClipRange::frames),
                                              required("from_sample", &ClipRange::from_sample),
                                              required("samples", &ClipRange::samples),
                                          });
  return k;
}

const Kind& describe(Of<Part>) {
  static const Kind k = record<Part>("Part", unknown::reject,
                                     {
                                         required("source", &Part::source),
                                         required("at", &Part::at),
                                         required("src_at", &Part::src_at),
                                         required("src_rate", &Part::src_rate),
                                         defaulted("add", &Part::add).omit_none(),
                                     });
  return k;
}

const Kind& describe(Of<Canvas>) {
  static const Kind k = record<Canvas>("Canvas", unknown::reject,
                                       {
                                           required("width", &Canvas::width),
                                           required("height", &Canvas::height),
                                           required("fps", &Canvas::fps),
                                           required("sample_rate", &Canvas::sample_rate),
                                           required("channels", &Canvas::channels),
                                       });
  return k;
}

const Kind& describe(Of<BuiltClip>) {
  using B = BuiltClip;
  static const Kind k = record<B>("BuiltClip", unknown::reject,
                                  {
                                      required("path", &B::path),
                                      required("name", &B::name),
                                      required("media", &B::media),
                                      required("start_frame", &B::start_frame),
                                      required("frames", &B::frames),
                                      required("start_sample", &B::start_sample),
                                      required("samples", &B::samples),
                                      required("source_start_s", &B::source_start_s),
                                      defaulted("range", &B::range).omit_none(),
                                      defaulted("scale", &B::scale),
                                      defaulted("crop", &B::crop),
                                      defaulted("face", &B::face),
                                  });
  return k;
}

const Kind& describe(Of<Built>) {
  static const Kind k = record<Built>("Built", unknown::reject,
                                      {
                                          required("version", &Built::version),
                                          required("mode", &Built::mode),
                                          required("canvas", &Built::canvas),
                                          required("clips", &Built::clips),
                                      });
  return k;
}

const Kind& describe(Of<ClipEntry>) {
  static const Kind k = record<ClipEntry>("ClipEntry", unknown::reject,
                                          {
                                              required("path", &ClipEntry::path),
                                              required("name", &ClipEntry::name),
                                              defaulted("range", &ClipEntry::range).omit_none(),
                                          });
  return k;
}

const Kind& describe(Of<Manifest>) {
  static const Kind k = record<Manifest>("Manifest", unknown::reject,
                                         {
                                             required("name", &Manifest::name),
                                             required("clips", &Manifest::clips),
                                             defaulted("built", &Manifest::built),
                                             defaulted("canvas", &Manifest::canvas).omit_none(),
                                             defaulted("parts", &Manifest::parts).omit_empty(),
                                         });
  return k;
}

}  // namespace vx_jobs::combine
