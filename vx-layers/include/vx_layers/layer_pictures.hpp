#pragma once
// The cached pictures of a job's layer items: each picture's key and path,
// and the comment text boxes that are drawn as plain still pictures, which
// the export for other editors takes out of its layer pictures.

#include <filesystem>
#include <optional>
#include <string>

#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

// A text item whose box style ("zad1:" and a JSON object) has a "comment"
// member that is not null.
bool is_comment(const Item& item);

// The first 20 hexadecimal digits of the BLAKE3 of the compact JSON of
// {"animation"?, "h", "kind", "text", "w"}: the size rounded to whole
// pixels, the animation only when the item has one.
std::string png_key(const Item& item);

// job folder / "review" / "layer_png" / key + ".png"; touches nothing.
std::filesystem::path png_path(const analyze::Analysis& job, std::string_view key);

// The cached picture of a comment box placed as a still: no animation, no
// mask, no colour change, keys only on position, scale, volume, opacity or
// rotation, and its picture file present.
std::optional<std::filesystem::path> comment_png(const analyze::Analysis& job, const Item& item);

}  // namespace vx_jobs::layers
