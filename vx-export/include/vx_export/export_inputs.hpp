#pragma once
// What one export gathers for its render, editor timelines and drafts: the
// captions outside a rendered window, the captions of two sources in one
// time order, the pictures copied next to a timeline, keyframe times and the
// main clip's keyed amounts.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vx_captions/captions.hpp"
#include "vx_layers/layers_keyed.hpp"

namespace vx_jobs::export_ {

// Whether the caption's start (samples at `sample_rate`, raised to 1) lies
// in the window [start_s, end_s), a microsecond's rounding early included.
bool starts_inside(const captions::Caption& caption, std::uint32_t sample_rate, double start_s,
                   double end_s);

// The captions whose start (samples at `sample_rate`, raised to 1) lies
// outside the window [start_s, end_s): before its start by more than a
// microsecond's rounding, or at or after its end.
std::vector<captions::Caption> items_outside_window(const std::vector<captions::Caption>& captions,
                                                    std::uint32_t sample_rate, double start_s,
                                                    double end_s);

// The first list's captions then the second's, in order of start; captions
// that start together keep that order.
std::vector<captions::Caption> join_captions(const std::vector<captions::Caption>& first,
                                             const std::vector<captions::Caption>& second);

// The keyed states of the main clip (a key and an amount) that push at all,
// each at half its amount; zero, negative and undefined amounts are dropped.
std::vector<std::pair<std::int64_t, double>> half_positive_amounts(
    const std::vector<std::pair<std::int64_t, double>>& states);

// A rendered picture to place on a timeline: its name and its file.
struct PictureFile {
  std::string name;
  std::filesystem::path file;
};

// Each picture copied into `folder` as "{name}.mov", in order; the first
// copy that fails ends the walk with "copying the {name} picture: {why}".
std::expected<std::vector<std::filesystem::path>, std::string> copy_pictures(
    const std::vector<PictureFile>& pictures, const std::filesystem::path& folder);

}  // namespace vx_jobs::export_
