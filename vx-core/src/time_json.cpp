#include "vx_core/time_json.hpp"

#include <expected>
#include <string>

namespace vx_core::rational {
using namespace record;

const Kind& describe(Of<Rational>) {
  static const Kind k = converted<Rational, std::string>(
      [](const Rational& r) { return r.to_string(); },
      [](std::string text) -> std::expected<Rational, std::string> {
        auto r = Rational::parse(text);
        if (!r) return std::unexpected(r.error().message());
        return *r;
      });
  return k;
}

}  // namespace vx_core::rational

namespace vx_core::time {
using namespace record;

namespace {
// A rate made from its rational text by the rate's own checked constructor.
template <class Rate>
std::expected<Rate, std::string> rate_from_text(std::string text) {
  auto r = Rational::parse(text);
  if (!r) return std::unexpected(r.error().message());
  auto rate = Rate::make(*r);
  if (!rate) return std::unexpected(rate.error().message());
  return *rate;
}
}  // namespace

const Kind& describe(Of<SampleRate>) {
  static const Kind k = converted<SampleRate, std::uint32_t>(
      [](const SampleRate& r) { return r.get(); },
      [](std::uint32_t hz) -> std::expected<SampleRate, std::string> {
        auto r = SampleRate::make(hz);
        if (!r) return std::unexpected(r.error().message());
        return *r;
      });
  return k;
}

const Kind& describe(Of<TimeBase>) {
  static const Kind k = converted<TimeBase, std::string>(
      [](const TimeBase& t) { return t.get().to_string(); }, &rate_from_text<TimeBase>);
  return k;
}

const Kind& describe(Of<FrameRate>) {
  static const Kind k = converted<FrameRate, std::string>(
      [](const FrameRate& f) { return f.get().to_string(); }, &rate_from_text<FrameRate>);
  return k;
}

const Kind& describe(Of<Pts>) {
  static const Kind k = newtype<Pts>(&Pts::value);
  return k;
}

const Kind& describe(Of<SampleTime>) {
  static const Kind k = newtype<SampleTime>(&SampleTime::value);
  return k;
}

}  // namespace vx_core::time
