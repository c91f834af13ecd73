#pragma once
// What decides how a motion graphic of the layers document looks once drawn:
// its drawing properties, part of the name its drawn frames are kept under.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx_jobs::graphics {

// Written into a value tree with every key present: equal properties give
// equal JSON, and so the same frame folder.
struct GraphicProps {
  std::map<std::string, std::string> slots;
  std::optional<std::array<std::uint8_t, 4>> accent;  // red, green, blue, alpha; null when none
  std::vector<double> items_at;                       // a number that is not finite: null
  friend bool operator==(const GraphicProps&, const GraphicProps&) = default;
};

}  // namespace vx_jobs::graphics
