#pragma once
// Reading a written caption script back in tests.

#include <string>

namespace caption_script {

// The middle of the first line of `layer` ("Dialogue: {layer},") of a
// script, in seconds; -1 without one.
inline double first_line_middle(const std::string& script, int layer) {
  const std::string tag = "Dialogue: " + std::to_string(layer) + ",";
  const auto at = script.find(tag);
  if (at == std::string::npos) return -1;
  auto seconds = [&](std::size_t from) {
    return std::stod(script.substr(from, 1)) * 3600 + std::stod(script.substr(from + 2, 2)) * 60 +
           std::stod(script.substr(from + 5, 5));
  };
  const std::size_t start = at + tag.size();
  return (seconds(start) + seconds(script.find(',', start) + 1)) / 2;
}

}  // namespace caption_script
