#pragma once
// Per-frame numbers of the speaker layer: the shoulder line under the face,
// carried over frames without a face and smoothed without crossing a visual
// cut; the edge-softening kernel; the last step of the matte's temporal
// smoothing; and the tent-filter weights that scale the cut-out into its box.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vx_jobs::corner::layer {

// (line, band) in frame pixels.
using ShoulderValue = std::pair<double, double>;
using ShoulderValues = std::vector<std::optional<ShoulderValue>>;

// Every frame without a value takes the value of the nearest frame of its
// segment that has one, the earlier at equal distance. `cuts` is ascending;
// a cut at frame c starts a new segment at c.
ShoulderValues fill_line_gaps(std::span<const std::optional<ShoulderValue>> values,
                              std::span<const std::int64_t> cuts);
// Each present value becomes the mean of the present values of up to 15
// frames centred on it, within its segment.
ShoulderValues smooth_lines(std::span<const std::optional<ShoulderValue>> values,
                            std::span<const std::int64_t> cuts);
// The present values of frames first .. end − 1 in the segment of `centre`.
std::vector<ShoulderValue> window_line_values(std::span<const std::optional<ShoulderValue>> values,
                                              std::span<const std::int64_t> cuts,
                                              std::size_t centre, std::size_t first,
                                              std::size_t end);

// exp(−i² ÷ 2σ²) for each i of first ..= last, not normalised.
std::vector<double> gauss_kernel(double sigma, std::int64_t first, std::int64_t last);
// Pixels first .. end − 1: the rounded mean of the weighted sums, never above
// the pixel's own matte value.
std::vector<std::uint8_t> finish_smoothed_matte(std::span<const std::uint32_t> sums,
                                                std::uint32_t weight,
                                                std::span<const std::uint8_t> matte,
                                                std::size_t first, std::size_t end);

struct WeightEntry {
  std::size_t first = 0;  // the first source index the weights apply to
  std::vector<float> weights;
  friend bool operator==(const WeightEntry&, const WeightEntry&) = default;
};
// `scale` is output length ÷ source length; one entry per output index
// out_first .. out_end − 1. Shrinking widens the tent to 1 ÷ scale source
// pixels so that every source pixel contributes.
std::vector<WeightEntry> resample_weights(double scale, std::size_t source_len,
                                          std::size_t out_first, std::size_t out_end);
// max(1 − |(j − centre) ÷ support|, 0) for each j of first ..= last.
std::vector<float> tent_taps(double centre, double support, std::int64_t first, std::int64_t last);

}  // namespace vx_jobs::corner::layer
