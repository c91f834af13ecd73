#pragma once
// The visual style the user chose for a job ("style.json" in the user stage
// "review"): no style, portrait blur, the corner layout, the reel, the
// explainer slides or a named look, with the accent colours picked for it.
// A user file: a cache rebuild never touches it.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/files.hpp"
#include "vx_jobs/cache.hpp"

namespace vx_jobs::explainer {

struct StyleChoice {
  std::string style;  // empty: none chosen
  std::optional<std::string> accent;
  std::map<std::string, std::string> look_accents;  // look id → "#RRGGBB"
  friend bool operator==(const StyleChoice&, const StyleChoice&) = default;
};

// Never fails: a missing or unreadable file is the default choice; a damaged
// one is set aside first, so the next save cannot destroy what it holds.
StyleChoice load_style(const cache::JobDir& job);
// Pretty-printed, keys in record order, the accent written as null when
// unset and the look accents only when there are any; atomic.
std::expected<void, vx_core::files::FileError> save_style(const cache::JobDir& job,
                                                          const StyleChoice& choice);

// The stored form "#RRGGBB" of a colour the user typed ("#2bff6e",
// " ##2BFF6E "); none for anything else.
std::optional<std::string> parse_colour(std::string_view text);

}  // namespace vx_jobs::explainer
