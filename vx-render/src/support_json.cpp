#include "vx_render/support_json.hpp"

namespace vx_render::video {
using namespace vx_core::record;

const Kind& describe(Of<PStream>) {
  static const Kind k = record<PStream>("PStream", unknown::skip,
                                        {
                                            defaulted("codec_type", &PStream::codec_type),
                                            defaulted("codec_name", &PStream::codec_name),
                                            defaulted("nb_read_packets", &PStream::nb_read_packets),
                                            defaulted("duration_ts", &PStream::duration_ts),
                                            defaulted("time_base", &PStream::time_base),
                                            defaulted("sample_rate", &PStream::sample_rate),
                                            defaulted("color_primaries", &PStream::color_primaries),
                                            defaulted("color_transfer", &PStream::color_transfer),
                                            defaulted("color_space", &PStream::color_space),
                                            defaulted("color_range", &PStream::color_range),
                                            defaulted("pix_fmt", &PStream::pix_fmt),
                                            defaulted("width", &PStream::width),
                                            defaulted("height", &PStream::height),
                                            defaulted("side_data_list", &PStream::side_data_list),
                                        });
  return k;
}

const Kind& describe(Of<Probe>) {
  static const Kind k =
      record<Probe>("Probe", unknown::skip, {defaulted("streams", &Probe::streams)});
  return k;
}

}  // namespace vx_render::video
