#include <bit>
#include <cstring>

#include "vx_pipeline/review.hpp"

namespace vx_jobs::review {

namespace speech = vx_core::schema::speech;
using vx_core::json::Array;
using vx_core::json::Object;
using vx_core::json::Value;

std::vector<std::reference_wrapper<const speech::Region>> speech_regions(
    std::span<const speech::Region> regions) {
  std::vector<std::reference_wrapper<const speech::Region>> out;
  for (const auto& r : regions)
    if (r.kind == speech::RegionKind::Speech) out.emplace_back(r);
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> keep_pairs(
    std::span<const vx_core::schema::plan::Keep> keeps) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(keeps.size());
  for (const auto& k : keeps) out.emplace_back(k.a_in.value, k.a_out.value);
  return out;
}

Value words_json(std::span<const vx_core::schema::transcript::Word> words) {
  Array out;
  out.reserve(words.size());
  for (const auto& w : words) {
    Object o;
    o["text"] = Value(w.text);
    o["start"] = Value(w.start.value);
    o["end"] = Value(w.end.value);
    o["heard"] = Value(static_cast<std::uint64_t>(w.heard_by.size()));
    o["filler"] = Value(w.is_filler);
    o["unrefined"] = Value(w.unrefined);
    o["aligned"] = w.aligned_start && w.aligned_end
                       ? Value(Array{Value(w.aligned_start->value), Value(w.aligned_end->value)})
                       : Value();
    out.push_back(Value(std::move(o)));
  }
  return Value(std::move(out));
}

std::string samples_to_bytes(std::span<const float> samples) {
  std::string out(samples.size() * 4, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(samples[i]);
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return out;
}

}  // namespace vx_jobs::review
