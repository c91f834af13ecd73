#include "vx_jobs/costs_json.hpp"

namespace vx_jobs::costs {
using namespace vx_core::record;

const Kind& describe(Of<CallLine>) {
  static const Kind k = record<CallLine>(
      "CallLine", unknown::skip,
      {defaulted("at_ms", &CallLine::at_ms), defaulted("video", &CallLine::video),
       defaulted("step", &CallLine::step), defaulted("run", &CallLine::run).omit_empty(),
       defaulted("service", &CallLine::service), defaulted("model", &CallLine::model).omit_empty(),
       defaulted("input_tokens", &CallLine::input_tokens),
       defaulted("output_tokens", &CallLine::output_tokens),
       defaulted("cache_write_tokens", &CallLine::cache_write_tokens),
       defaulted("cache_write_1h_tokens", &CallLine::cache_write_1h_tokens).omit_zero(),
       defaulted("cache_read_tokens", &CallLine::cache_read_tokens),
       defaulted("audio_s", &CallLine::audio_s), defaulted("ok", &CallLine::ok),
       defaulted("batch", &CallLine::batch).omit_false(),
       defaulted("dev", &CallLine::dev).omit_false(), defaulted("usd", &CallLine::usd)});
  return k;
}

const Kind& describe(Of<AllowLine>) {
  static const Kind k = record<AllowLine>(
      "AllowLine", unknown::skip,
      {defaulted("at_ms", &AllowLine::at_ms), defaulted("video", &AllowLine::video),
       defaulted("allow", &AllowLine::allow)});
  return k;
}

const Kind& describe(Of<Level>) {
  static const Kind k = enumeration<Level>(
      "Level", {{"ok", Level::Ok}, {"warn", Level::Warn}, {"over", Level::Over}});
  return k;
}

const Kind& describe(Of<Allowance>) {
  static const Kind k = record<Allowance>(
      "Allowance", unknown::skip,
      {required("used", &Allowance::used), required("allowance", &Allowance::allowance),
       required("remaining", &Allowance::remaining), required("percent", &Allowance::percent),
       required("level", &Allowance::level), optional("message", &Allowance::message)});
  return k;
}

}  // namespace vx_jobs::costs
