#include "vx_retake/client_json.hpp"

#include "vx_retake/result_json.hpp"

namespace vx_retake::client {
using namespace vx_core::record;

const Kind& describe(Of<Usage>) {
  static const Kind k = record<Usage>(
      "Usage", unknown::skip,
      {
          required("calls", &Usage::calls),
          required("input_tokens", &Usage::input_tokens),
          required("output_tokens", &Usage::output_tokens),
          required("cache_read_input_tokens", &Usage::cache_read_input_tokens),
          required("cache_creation_input_tokens", &Usage::cache_creation_input_tokens),
      });
  return k;
}

const Kind& describe(Of<Cached>) {
  static const Kind k = record<Cached>("Cached", unknown::skip,
                                       {
                                           required("ranges", &Cached::ranges),
                                           required("lines", &Cached::lines),
                                           required("model", &Cached::model),
                                           required("warnings", &Cached::warnings),
                                       });
  return k;
}

}  // namespace vx_retake::client
